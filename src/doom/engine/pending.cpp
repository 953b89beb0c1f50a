// TEMPORARY: stand-ins for engine functions whose modules are not written yet, so the
// engine links. Each stops the engine with a clear message if it is ever reached. They are
// weak: the real definition (or a test's) replaces them. Whoever implements a function
// deletes its stand-in here; when this file is empty, delete it.

#include "doom/engine/am_map.h"
#include "doom/engine/d_main.h"
#include "doom/engine/g_game.h"
#include "doom/engine/hu_messages.h"
#include "doom/engine/m_menu.h"
#include "doom/engine/i_system.h"
#include "doom/engine/p_mobj.h"
#include "doom/engine/r_main.h"
#include "doom/engine/s_sound.h"
#include "doom/engine/st_bar.h"
#include "doom/engine/v_video.h"

namespace vorla::doom::engine {

namespace {

[[noreturn]] void not_built(char const* name) { I_FatalError("%s is not built yet", name); }

}

// Game flow.
[[gnu::weak]] void G_SpawnDeathmatchPlayer(int32_t) { not_built("G_SpawnDeathmatchPlayer"); }
[[gnu::weak]] void G_ResetPlayer(int32_t) { not_built("G_ResetPlayer"); }
[[gnu::weak]] void G_LeaveLevel() { not_built("G_LeaveLevel"); }
[[gnu::weak]] void G_LeaveLevelSecret() { not_built("G_LeaveLevelSecret"); }
[[gnu::weak]] int32_t time_limit = 0;

// Status bar, heads-up messages, automap and menus.
[[gnu::weak]] void ST_StartLevel() { not_built("ST_StartLevel"); }
[[gnu::weak]] void HU_StartLevel() { not_built("HU_StartLevel"); }
[[gnu::weak]] void AM_Close() { not_built("AM_Close"); }
[[gnu::weak]] bool automap_active = false;
[[gnu::weak]] bool menu_active = false;

// Sound front end.
[[gnu::weak]] void S_StartLevelSound() { not_built("S_StartLevelSound"); }
[[gnu::weak]] void S_PlayEffect(SoundOrigin*, int32_t) { not_built("S_PlayEffect"); }
[[gnu::weak]] void S_StopOriginSound(SoundOrigin*) { not_built("S_StopOriginSound"); }

// Platform layer: screen 0.
[[gnu::weak]] uint8_t* screen0 = nullptr;

// Configuration: the screen size and detail the renderer starts with.
[[gnu::weak]] int32_t screenblocks = 10;
[[gnu::weak]] int32_t detaillevel = 0;

// Tic loop: the view angle offset of "-left" / "-right", and the update the renderer lets
// run between its stages.
[[gnu::weak]] Angle view_angle_offset = 0;
void D_BuildDueTics();
[[gnu::weak]] void D_BuildDueTics() { not_built("D_BuildDueTics"); }

}
