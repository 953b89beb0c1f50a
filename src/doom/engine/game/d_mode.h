#pragma once

// The game identity settled at start-up: which game (mission), which IWAD shape (mode) and
// which executable's behaviour is emulated (version).

#include <cstdint>

namespace vorla::doom::engine {

enum class GameMission : int32_t { Doom, Doom2, Tnt, Plutonia, Chex, Hacx, Heretic, Hexen, Strife, None };

// Shareware: one episode; Registered: three; Commercial: one 32-map episode; Retail: four.
enum class GameMode : int32_t { Shareware, Registered, Commercial, Retail, Unknown };

enum class GameVersion : int32_t {
    V1_666 = 1,
    V1_7,
    V1_8,
    V1_9,
    Hacx,
    Ultimate,
    Final,
    Final2,
    Chex,
};

extern GameMission game_mission;
extern GameMode game_mode;
extern GameVersion game_version;

}
