#pragma once

// The game flow: tic commands, game actions, new games, levels and their completion. Owned
// by the game-flow module; only what the foundation calls is declared so far. The game's
// process-wide values are in g_state.h.

#include "doom/engine/d_event.h"
#include "doom/engine/d_ticcmd.h"

#include <cstdint>

namespace vorla::doom::engine {

// Fills `command` for the console player for the tic numbered `tic` of the tic loop.
void G_MakeTicCommand(TicCommand* command, int32_t tic);
// True when the game took the event.
bool G_HandleEvent(EngineEvent const& event);
// One tic: `commands` and `in_game` point at the four players' entries of the tic's slot.
void G_RunTic(TicCommand* commands, int32_t* in_game);
// Starts a new game at once.
void G_BeginGame(int32_t skill, int32_t episode, int32_t map);
void G_RequestLoad(char const* file_name);
// Places player `player` at a random deathmatch start.
void G_SpawnDeathmatchPlayer(int32_t player);

}
