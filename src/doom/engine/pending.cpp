// TEMPORARY: stand-ins for engine functions and values whose modules are not written yet, so
// the engine links. Each function stops the engine with a clear message if it is ever
// reached. They are weak: the real definition (or a test's) replaces them. Whoever
// implements one deletes its stand-in here; when this file is empty, delete it.

#include "doom/engine/am_map.h"
#include "doom/engine/f_finale.h"
#include "doom/engine/g_demo.h"
#include "doom/engine/g_game.h"
#include "doom/engine/hu_messages.h"
#include "doom/engine/i_sound.h"
#include "doom/engine/i_system.h"
#include "doom/engine/m_menu.h"
#include "doom/engine/p_mobj.h"
#include "doom/engine/p_saveg.h"
#include "doom/engine/p_spec.h"
#include "doom/engine/r_data.h"
#include "doom/engine/r_draw.h"
#include "doom/engine/r_main.h"
#include "doom/engine/r_things.h"
#include "doom/engine/s_sound.h"
#include "doom/engine/st_bar.h"
#include "doom/engine/v_video.h"
#include "doom/engine/wi_intermission.h"

namespace vorla::doom::engine {

namespace {

[[noreturn]] void not_built(char const* name) { I_FatalError("%s is not built yet", name); }

}

// Play simulation: thinkers and map objects (p_mobj.h).
[[gnu::weak]] int32_t level_time = 0;
[[gnu::weak]] int32_t item_respawn_head = 0;
[[gnu::weak]] int32_t item_respawn_tail = 0;
[[gnu::weak]] void P_ThinkerListClear() { not_built("P_ThinkerListClear"); }
[[gnu::weak]] void P_SpawnMapThing(MapThing const*) { not_built("P_SpawnMapThing"); }

// Play simulation: specials (p_spec.h).
[[gnu::weak]] void P_SpecialsLevelStart() { not_built("P_SpecialsLevelStart"); }

// Game flow (g_game.h).
[[gnu::weak]] void G_MakeTicCommand(TicCommand*, int32_t) { not_built("G_MakeTicCommand"); }
[[gnu::weak]] bool G_HandleEvent(EngineEvent const&) { not_built("G_HandleEvent"); }
[[gnu::weak]] void G_RunTic(TicCommand*, int32_t*) { not_built("G_RunTic"); }
[[gnu::weak]] void G_BeginGame(int32_t, int32_t, int32_t) { not_built("G_BeginGame"); }
[[gnu::weak]] void G_RequestLoad(char const*) { not_built("G_RequestLoad"); }
[[gnu::weak]] void G_SpawnDeathmatchPlayer(int32_t) { not_built("G_SpawnDeathmatchPlayer"); }

// Demos (g_demo.h).
[[gnu::weak]] bool demo_no_draw = false;
[[gnu::weak]] void G_PrepareDemoRecording(char const*) { not_built("G_PrepareDemoRecording"); }
[[gnu::weak]] void G_WriteDemoHeader() { not_built("G_WriteDemoHeader"); }
[[gnu::weak]] void G_RequestDemo(char const*) { not_built("G_RequestDemo"); }
[[gnu::weak]] void G_RequestTimedDemo(char const*) { not_built("G_RequestTimedDemo"); }

// Savegames (p_saveg.h).
[[gnu::weak]] char const* P_SlotSaveName(int32_t) { not_built("P_SlotSaveName"); }

// Sound front end (s_sound.h) and mixer (i_sound.h).
[[gnu::weak]] void I_ChooseSoundModules(int32_t) { not_built("I_ChooseSoundModules"); }
[[gnu::weak]] void I_StartMusicModule() { not_built("I_StartMusicModule"); }
[[gnu::weak]] void S_Init(int32_t, int32_t) { not_built("S_Init"); }
[[gnu::weak]] void S_StartLevelSound() { not_built("S_StartLevelSound"); }
[[gnu::weak]] void S_RefreshChannels(MapObject*) { not_built("S_RefreshChannels"); }
[[gnu::weak]] void S_PlayTrackOnce(int32_t) { not_built("S_PlayTrackOnce"); }
[[gnu::weak]] void I_SndMix(float*, uint64_t) { not_built("I_SndMix"); }

// Menus (m_menu.h).
[[gnu::weak]] bool menu_active = false;
[[gnu::weak]] bool help_screen_active = false;
[[gnu::weak]] void M_Init() { not_built("M_Init"); }
[[gnu::weak]] bool M_HandleEvent(EngineEvent const&) { not_built("M_HandleEvent"); }
[[gnu::weak]] void M_Tick() { not_built("M_Tick"); }
[[gnu::weak]] void M_DrawMenu() { not_built("M_DrawMenu"); }

// Renderer (r_main.h, r_draw.h, r_things.h, r_data.h).
[[gnu::weak]] bool size_pending = false;
[[gnu::weak]] int32_t scaled_view_width = 0;
[[gnu::weak]] int32_t view_height = 0;
[[gnu::weak]] int32_t view_window_x = 0;
[[gnu::weak]] int32_t view_window_y = 0;
[[gnu::weak]] void R_Init() { not_built("R_Init"); }
[[gnu::weak]] void R_ApplyViewSize() { not_built("R_ApplyViewSize"); }
[[gnu::weak]] void R_DrawPlayerView(Player*) { not_built("R_DrawPlayerView"); }
[[gnu::weak]] void R_FillBackground() { not_built("R_FillBackground"); }
[[gnu::weak]] void R_DrawBorderEdges() { not_built("R_DrawBorderEdges"); }
[[gnu::weak]] void P_Init() { not_built("P_Init"); }
[[gnu::weak]] int32_t R_TextureNumForName(char const*) { not_built("R_TextureNumForName"); }
[[gnu::weak]] int32_t R_FlatNumForName(char const*) { not_built("R_FlatNumForName"); }
[[gnu::weak]] void R_PreloadLevelGraphics() { not_built("R_PreloadLevelGraphics"); }

// Video and wipes (v_video.h).
[[gnu::weak]] void V_DrawPatch(int32_t, int32_t, Patch const*) { not_built("V_DrawPatch"); }
[[gnu::weak]] void V_ResetTarget() { not_built("V_ResetTarget"); }
[[gnu::weak]] void V_DrawMouseGauge(int32_t) { not_built("V_DrawMouseGauge"); }
[[gnu::weak]] void Wipe_CaptureStart(int32_t, int32_t, int32_t, int32_t) { not_built("Wipe_CaptureStart"); }
[[gnu::weak]] void Wipe_CaptureEnd(int32_t, int32_t, int32_t, int32_t) { not_built("Wipe_CaptureEnd"); }
[[gnu::weak]] int32_t Wipe_Step(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { not_built("Wipe_Step"); }

// Heads-up display, status bar, automap, intermission, finale.
[[gnu::weak]] void HU_Init() { not_built("HU_Init"); }
[[gnu::weak]] void HU_EraseAll() { not_built("HU_EraseAll"); }
[[gnu::weak]] void HU_DrawAll() { not_built("HU_DrawAll"); }
[[gnu::weak]] void ST_Init() { not_built("ST_Init"); }
[[gnu::weak]] void ST_DrawBar(bool, bool) { not_built("ST_DrawBar"); }
[[gnu::weak]] bool automap_active = false;
[[gnu::weak]] void AM_Draw() { not_built("AM_Draw"); }
[[gnu::weak]] void WI_Draw() { not_built("WI_Draw"); }
[[gnu::weak]] void F_Draw() { not_built("F_Draw"); }

}
