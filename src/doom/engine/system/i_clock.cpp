#include "doom/engine/system/i_clock.h"

namespace vorla::doom::engine {

namespace {

uint32_t clock_ms = 1;
// Fixed at the first reading that sees a non-zero clock.
uint32_t clock_base = 0;

uint32_t elapsed()
{
    uint32_t now = I_ClockMs();
    if (clock_base == 0 && now != 0)
        clock_base = now;
    return now - clock_base;
}

}

uint32_t I_ClockMs() { return clock_ms; }

void I_AdvanceClock(uint32_t n) { clock_ms += n ? n : 1; }

void I_RaiseClock(uint32_t target)
{
    if (clock_ms < target)
        clock_ms = target;
}

int32_t I_TicCount() { return int32_t((elapsed() * uint32_t(TICRATE)) / 1000); }

int32_t I_MsSinceStart() { return int32_t(elapsed()); }

void I_SleepMs(uint32_t ms) { I_AdvanceClock(ms); }

}
