#pragma once

// The game flow: tic commands, game actions, new games, levels and their completion. Owned
// by the game-flow module; only what the foundation calls is declared so far. The game's
// process-wide values are in g_state.h.

#include <cstdint>

namespace vorla::doom::engine {

// Places player `player` at a random deathmatch start.
void G_SpawnDeathmatchPlayer(int32_t player);
// Resets a player for a new life: keeps frags and the level's counts, clears the rest.
void G_ResetPlayer(int32_t player);
// Requests the end of the level (the action runs at the start of the next tic).
void G_LeaveLevel();
void G_LeaveLevelSecret();

}
