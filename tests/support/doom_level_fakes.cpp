/*
 * Defines the engine functions that level setup calls outside the modules under test so that each
 * only records into `calls`: spawned things and deathmatch players are copied, flat and texture
 * names get numbers by first use, and the other calls are counted.
 */
#include "support/doom_level_fakes.h"

#include "doom/engine/g_game.h"
#include "doom/engine/p_mobj.h"
#include "doom/engine/p_spec.h"
#include "doom/engine/r_data.h"
#include "doom/engine/s_sound.h"

namespace vorla::test::doom_fakes {

Calls calls;

namespace {

// A stable number per distinct name, in order of first use.
int32_t number_of(std::vector<std::string>& seen, char const* name)
{
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] == name)
            return int32_t(i);
    }
    seen.emplace_back(name);
    return int32_t(seen.size() - 1);
}

}

}

namespace vorla::doom::engine {

using vorla::test::doom_fakes::calls;

void P_ThinkerListClear() { ++calls.thinker_clears; }
void P_SpawnMapThing(MapThing const* thing) { calls.spawned.push_back(*thing); }
void P_SpecialsLevelStart() { ++calls.specials; }
void G_SpawnDeathmatchPlayer(int32_t player) { calls.deathmatch_spawns.push_back(player); }
void S_StartLevelSound() { ++calls.level_sounds; }
int32_t R_FlatNumForName(char const* name) { return vorla::test::doom_fakes::number_of(calls.flats, name); }
int32_t R_TextureNumForName(char const* name)
{
    // '-' is texture 0; other names count from 1, so the first distinct name gets 1.
    return name[0] == '-' ? 0 : 1 + vorla::test::doom_fakes::number_of(calls.textures, name);
}
void R_PreloadLevelGraphics() { ++calls.preloads; }

}
