#pragma once

// The console's NMOS 6502 (no decimal arithmetic), stepped one instruction at a time against
// the machine directly: every bus access is one full machine cycle.

#include "core/state.h"

#include <cstdint>

namespace vorla::nes {

class NesCore;

struct Cpu {
    uint16_t pc { 0 };
    uint8_t a { 0 };
    uint8_t x { 0 };
    uint8_t y { 0 };
    uint8_t s { 0 };
    bool carry { false };
    bool zero { false };
    bool irq_disable { true };
    bool decimal { false };
    bool overflow { false };
    bool negative { false };
    // Interrupt pipeline: the edge detector, what was seen, and what the end-of-instruction
    // poll sees (the state one cycle earlier).
    bool nmi_prev { false };
    bool nmi_pending { false };
    bool nmi_poll { false };
    bool irq_now { false };
    bool irq_poll { false };
    bool halted { false };

    void power_on() { *this = Cpu {}; }
    // One instruction (or one idle cycle while halted), then any interrupt that is due.
    void step(NesCore&);
    // The 7-cycle reset sequence: reads page 1 three times, writes nothing.
    void reset(NesCore&);

    // P as pushed: bit 5 always set, B as given.
    uint8_t status(bool b_flag) const;
    void set_status(uint8_t p);

    void save_state(core::StateWriter&) const;
    core::StateStatus load_state(core::StateReader&);
};

}
