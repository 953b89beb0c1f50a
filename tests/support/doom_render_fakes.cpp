/*
 * Defines the engine functions the renderer's tests reach outside the modules under test as empty
 * bodies, except that spawning copies each map thing into `spawned`.
 */
#include "support/doom_render_fakes.h"

#include "doom/engine/game/g_game.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/sound/s_sound.h"

namespace vorla::test::doom_render_fakes {

std::vector<doom::engine::MapThing> spawned;

}

namespace vorla::doom::engine {

void D_BuildDueTics();

// Clearing the thinker list also empties `spawned`, so it holds only things spawned since the last
// clear.
void P_ThinkerListClear() { vorla::test::doom_render_fakes::spawned.clear(); }
void P_SpawnMapThing(MapThing const* thing) { vorla::test::doom_render_fakes::spawned.push_back(*thing); }
void P_SpecialsLevelStart() { }
void G_SpawnDeathmatchPlayer(int32_t) { }
void S_StartLevelSound() { }
void D_BuildDueTics() { }

}
