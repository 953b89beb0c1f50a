#pragma once

// The tic loop: builds one tic command per elapsed tic into a ring and runs the game one tic
// per stored command; when no tic is due it waits by moving the virtual clock forward. Also
// the single local player's game settings, settled at start-up.

#include "doom/engine/game/d_ticcmd.h"
#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int TIC_RING_SIZE = 128;
inline constexpr int TIC_RING_PLAYERS = 8;

struct TicSlot {
    TicCommand commands[TIC_RING_PLAYERS];
    int32_t in_game[TIC_RING_PLAYERS];
};

// The four operations the start-up hands over, in this order.
struct LoopTable {
    void (*process_events)();
    void (*build_command)(TicCommand* command, int64_t make_tic);
    void (*run_tic)(TicCommand* commands, int32_t* in_game);
    void (*run_menu)();
};

extern TicSlot tic_ring[TIC_RING_SIZE];
extern int64_t make_tic;
extern int32_t tic_dup;
extern bool single_tics;
// 0x40000000 with "-left", 0xC0000000 with "-right": added to the view angle.
extern Angle view_angle_offset;

int32_t D_BuildTic();
void D_BuildDueTics();
void TryRunTics();
void D_StartTicTiming();
void D_SetLoopTable(LoopTable const& table);
void D_NetSetup();
void D_CheckNetGame();

}
