#pragma once

// The DOOM engine's files as the player keeps them, read by their published layouts and
// nothing of the engine: the save blob ("VDS1") and the savegames inside it. A test checks
// with them that what the player wrote is whole and where the saved game stood.

#include "core/result.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vorla::test {

// The files of a save blob by name, or what is wrong with it: a blob is whole when its
// records run exactly to its end.
Result<std::map<std::string, std::vector<uint8_t>>, std::string> read_save_blob(std::span<uint8_t const> bytes);

struct SavedThing {
    int32_t x, y, z;
    int32_t vel_x, vel_y;
    uint32_t angle;
    int32_t type;
    int32_t health;
    int32_t player; // player number + 1; 0 for things that are no player's body
};

struct SavedGame {
    std::string description;
    int skill, episode, map;
    int32_t level_time;
    std::vector<SavedThing> things;

    // The console player's body; none when the savegame has none.
    SavedThing const* player() const;
};

// A savegame read section by section to its end marker, which must be its last byte; the
// world section's size comes from the map the header names in `iwad`. What is wrong with the
// file otherwise.
Result<SavedGame, std::string> read_savegame(std::span<uint8_t const> bytes, std::span<uint8_t const> iwad);

// Where the map's first player starts, in map units.
struct MapSpot {
    int32_t x, y;
};
Result<MapSpot, std::string> player_start(std::span<uint8_t const> iwad, std::string const& map);

}
