#pragma once

// Engine time. The host owns a virtual millisecond clock (it starts at 1, is set each host
// frame to the start of that frame's tic and only moves forward); the engine never reads
// real time. Tics are 1/35 second counted from the first reading of the clock. Clock and
// tic counts are 64-bit so that they run on for the life of the process.

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int32_t TICRATE = 35;

uint64_t I_ClockMs();
// Moves the clock forward by n ms (by 1 when n is 0).
void I_AdvanceClock(uint32_t n);
// The host's step: the clock is raised to `target`, never lowered.
void I_RaiseClock(uint64_t target);

int64_t I_TicCount();
int64_t I_MsSinceStart();
void I_SleepMs(uint32_t ms);

}
