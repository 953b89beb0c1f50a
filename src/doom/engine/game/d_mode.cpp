/*
 * Holds the game identity; it starts as no mission, unknown mode and Final2.
 */
#include "doom/engine/game/d_mode.h"

namespace vorla::doom::engine {

GameMission game_mission = GameMission::None;
GameMode game_mode = GameMode::Unknown;
GameVersion game_version = GameVersion::Final2;

}
