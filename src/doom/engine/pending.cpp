// TEMPORARY: stand-ins for engine functions whose modules are not written yet, so the
// engine links. Each stops the engine with a clear message if it is ever reached. They are
// weak: the real definition (or a test's) replaces them. Whoever implements a function
// deletes its stand-in here; when this file is empty, delete it.

#include "doom/engine/g_game.h"
#include "doom/engine/i_system.h"
#include "doom/engine/p_mobj.h"
#include "doom/engine/p_spec.h"
#include "doom/engine/r_main.h"
#include "doom/engine/s_sound.h"
#include "doom/engine/v_video.h"

namespace vorla::doom::engine {

namespace {

[[noreturn]] void not_built(char const* name) { I_FatalError("%s is not built yet", name); }

}

// Play simulation: thinkers and map objects.
[[gnu::weak]] int32_t level_time = 0;
[[gnu::weak]] int32_t item_respawn_head = 0;
[[gnu::weak]] int32_t item_respawn_tail = 0;
[[gnu::weak]] void P_ThinkerListClear() { not_built("P_ThinkerListClear"); }
[[gnu::weak]] void P_SpawnMapThing(MapThing const*) { not_built("P_SpawnMapThing"); }

// Play simulation: specials.
[[gnu::weak]] void P_SpecialsLevelStart() { not_built("P_SpecialsLevelStart"); }

// Game flow.
[[gnu::weak]] void G_SpawnDeathmatchPlayer(int32_t) { not_built("G_SpawnDeathmatchPlayer"); }

// Sound front end.
[[gnu::weak]] void S_StartLevelSound() { not_built("S_StartLevelSound"); }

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

// Play simulation: the visit counter.
[[gnu::weak]] int32_t valid_count = 0;

}
