#include "doom/engine/system/i_clock.h"

namespace vorla::doom::engine {

namespace {

uint64_t clock_ms = 1;
// Fixed at the first reading that sees a non-zero clock.
uint64_t clock_base = 0;

uint64_t elapsed()
{
    uint64_t now = I_ClockMs();
    if (clock_base == 0 && now != 0)
        clock_base = now;
    return now - clock_base;
}

}

uint64_t I_ClockMs() { return clock_ms; }

void I_AdvanceClock(uint32_t n) { clock_ms += n ? n : 1; }

void I_RaiseClock(uint64_t target)
{
    if (clock_ms < target)
        clock_ms = target;
}

// In 64 bits the product cannot wrap in the life of any process; in 32 it wrapped after 34
// hours and the tic stood still.
int64_t I_TicCount() { return int64_t(elapsed() * uint64_t(TICRATE) / 1000); }

int64_t I_MsSinceStart() { return int64_t(elapsed()); }

void I_SleepMs(uint32_t ms) { I_AdvanceClock(ms); }

}
