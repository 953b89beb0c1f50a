#pragma once

// Finding the IWAD and the extra WADs by name, and naming the games.

#include "doom/engine/game/d_mode.h"

#include <cstdint>

namespace vorla::doom::engine {

struct IwadInfo {
    char const* name;
    GameMission mission;
    GameMode mode;
    char const* description;
};

inline constexpr int IWAD_COUNT = 14;
extern IwadInfo const iwads[IWAD_COUNT];

// The IWAD path (host_malloc'd) and its mission, or null; `mask` has bit (1 << mission) set
// for each mission allowed. Fatal when "-iwad" names a file that does not exist.
char* D_LocateIwad(int32_t mask, GameMission* mission);
// The path under which a file of that name exists (host_malloc'd), or null.
char* D_SearchWadFile(char const* name);
// As D_SearchWadFile, or a copy of the name itself when nothing is found.
char* D_SearchWadFileOrName(char const* name);
// Adds the WADs after "-file"; 1 when the option is present.
int32_t D_AddExtraFiles();
char const* D_MissionShortName(GameMission mission);
char const* D_MissionIwadName(GameMission mission);
char const* D_DescribeGame(GameMission mission, GameMode mode);

}
