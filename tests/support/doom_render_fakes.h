#pragma once

// Stand-ins for the engine functions the renderer's tests reach in modules not under test:
// the play simulation's spawning (which records the map's things so a test can place its own
// map objects), specials, sound and the tic loop's update. Linked only into the renderer's
// tests.

#include "doom/engine/level/p_level.h"

#include <vector>

namespace vorla::test::doom_render_fakes {

// The things of the last map loaded, in the map's order.
extern std::vector<doom::engine::MapThing> spawned;

}
