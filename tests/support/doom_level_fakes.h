#pragma once

// Stand-ins for the engine functions that level setup calls in modules not under test
// (spawning, specials, sound, renderer data). Linked only into the level-setup tests; they
// record what they were asked.

#include "doom/engine/p_level.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::test::doom_fakes {

struct Calls {
    std::vector<doom::engine::MapThing> spawned;
    std::vector<int32_t> deathmatch_spawns;
    std::vector<std::string> flats;
    std::vector<std::string> textures;
    int level_sounds = 0;
    int thinker_clears = 0;
    int specials = 0;
    int preloads = 0;
};

// Cleared by the tests before each load.
extern Calls calls;

}
