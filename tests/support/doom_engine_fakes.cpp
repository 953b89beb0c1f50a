/*
 * Defines the engine functions and globals that start-up, the main loop and level setup reach
 * outside the modules under test, each doing nothing but counting or recording its call into the
 * shared `calls`. Names get small numbers by first use, player starts give the player a body, and
 * the menu's answer to events follows `menu_takes_events`, so a test sets those fields first and
 * reads `calls` afterwards. Module start-ups append their own names to `calls.started`, which
 * keeps their order checkable.
 */
#include "support/doom_engine_fakes.h"

#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/screens/wi_intermission.h"
#include "doom/engine/sound/i_sound.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/w_wad.h"

namespace vorla::test::doom_fakes {

// Shared by every function below and never reset here, so a test that needs fresh counts clears it
// itself.
Calls calls;
// Returned by M_HandleEvent for every event offered; false unless a test sets it.
bool menu_takes_events = false;

// A stable number per distinct name, in order of first use.
int32_t number_of(std::vector<std::string>& seen, char const* name)
{
    // Linear search, so the number is the index of the first equal entry: "FLOOR", "CEIL", "FLOOR"
    // get 0, 1, 0.
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] == name)
            return int32_t(i);
    }
    // An unseen name goes to the end and takes the next index.
    seen.emplace_back(name);
    return int32_t(seen.size() - 1);
}

}

namespace vorla::doom::engine {

using vorla::test::doom_fakes::calls;
using vorla::test::doom_fakes::number_of;

int32_t level_time = 0;
int32_t item_respawn_head = 0;
int32_t item_respawn_tail = 0;
void P_ThinkerListClear() { ++calls.thinker_clears; }
// A player in the game gets a body at its start, as from the real spawn; nothing reads it.
MapObject fake_body;
// Copies the thing, then treats types 1 to MAX_PLAYERS as player number plus one: type 2 gives
// players[1] the shared body, but only when that player is in the game and deathmatch is off.
void P_SpawnMapThing(MapThing const* thing)
{
    calls.spawned.push_back(*thing);
    if (thing->type >= 1 && thing->type <= MAX_PLAYERS && player_in_game[thing->type - 1] && !deathmatch_mode)
        players[thing->type - 1].thing = &fake_body;
}
void P_SpecialsLevelStart() { ++calls.specials; }
void P_CollectSpawnTargets() { }

void G_MakeTicCommand(TicCommand*, int64_t) { ++calls.commands_built; }
// Records every event and claims each one.
bool G_HandleEvent(EngineEvent const& event)
{
    calls.game_events.push_back(event);
    return true;
}
void G_RunTic(TicCommand*, int32_t*) { ++calls.tics_run; }
void G_BeginGame(int32_t, int32_t, int32_t) { calls.started.emplace_back("G_BeginGame"); }
void G_RequestLoad(char const*) { calls.started.emplace_back("G_RequestLoad"); }
void G_ClearBodyQueue() { }
// Deathmatch spawns get the same shared body, so a player has a `thing` in either mode.
void G_SpawnDeathmatchPlayer(int32_t player)
{
    calls.deathmatch_spawns.push_back(player);
    players[player].thing = &fake_body;
}

bool demo_no_draw = false;
void G_PrepareDemoRecording(char const*) { calls.started.emplace_back("G_PrepareDemoRecording"); }
void G_WriteDemoHeader() {}
void G_RequestDemo(char const* name) { calls.demos.emplace_back(name); }
void G_RequestTimedDemo(char const* name) { calls.demos.emplace_back(name); }

// Every slot gets the same file name.
char const* P_SlotSaveName(int32_t) { return "doomsav0.dsg"; }

void I_ChooseSoundModules(int32_t) { calls.started.emplace_back("I_ChooseSoundModules"); }
void I_StartMusicModule() { calls.started.emplace_back("I_StartMusicModule"); }
void S_Init(int32_t, int32_t) { calls.started.emplace_back("S_Init"); }
void S_StartLevelSound() { ++calls.level_sounds; }
void S_RefreshChannels(MapObject*) {}
void S_PlayTrackOnce(int32_t) {}
// Adds up the frames asked for without writing to the buffer, so a test can compare the total with
// the frames it ran.
void I_SndMix(float*, uint64_t frames) { calls.frames_mixed += frames; }

bool menu_active = false;
bool help_screen_active = false;
void M_Init() { calls.started.emplace_back("M_Init"); }
bool M_HandleEvent(EngineEvent const& event)
{
    calls.menu_events.push_back(event);
    return vorla::test::doom_fakes::menu_takes_events;
}
void M_Tick() { ++calls.menu_tics; }
void M_DrawMenu() {}

bool size_pending = false;
int32_t scaled_view_width = 320;
int32_t view_height = 168;
int32_t view_window_x = 0;
int32_t view_window_y = 0;
void R_Init() { calls.started.emplace_back("R_Init"); }
void R_ApplyViewSize() {}
void R_DrawPlayerView(Player*) {}
void R_FillBackground() {}
void R_DrawBorderEdges() {}
void P_Init() { calls.started.emplace_back("P_Init"); }
int32_t R_FlatNumForName(char const* name) { return number_of(calls.flats, name); }
// A name starting with '-' is 0 and never enters `calls.textures`; others count from 1 by first
// use, so the first real texture is 1.
int32_t R_TextureNumForName(char const* name) { return name[0] == '-' ? 0 : 1 + number_of(calls.textures, name); }
void R_PreloadLevelGraphics() { ++calls.preloads; }

// The fake drawer never reads the picture, so it is fetched unchecked.
Patch const* V_CachePatchByName(char const* name, int32_t tag) { return static_cast<Patch const*>(W_CacheLumpByName(name, tag)); }
// Each patch drawn counts once in `frames_drawn`.
void V_DrawPatch(int32_t, int32_t, Patch const*) { ++calls.frames_drawn; }
void V_ResetTarget() {}
void V_DrawMouseGauge(int32_t) {}
void Wipe_CaptureStart(int32_t, int32_t, int32_t, int32_t) {}
void Wipe_CaptureEnd(int32_t, int32_t, int32_t, int32_t) {}
int32_t Wipe_Step(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }

void HU_Init() { calls.started.emplace_back("HU_Init"); }
void HU_EraseAll() {}
void HU_DrawAll() {}
void ST_Init() { calls.started.emplace_back("ST_Init"); }
void ST_DrawBar(bool, bool) {}
bool automap_active = false;
void AM_Draw() {}
void WI_Draw() {}
void F_Draw() {}

}
