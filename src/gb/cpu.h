#pragma once

// The SM83 processor. It talks to GbHardware directly: every machine cycle, including the
// opcode fetch and internal cycles, calls hw.tick() once, and a cycle with a memory access
// performs it right after its tick.

#include "core/state.h"

#include <array>
#include <cstdint>

namespace vorla::gb {

class GbHardware;

class GbCpu {
public:
    // Register slots; F sits where (HL) would in the opcode's register field.
    enum Reg : uint8_t { B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, F = 6, A = 7 };

    static constexpr uint8_t flag_z = 0x80;
    static constexpr uint8_t flag_n = 0x40;
    static constexpr uint8_t flag_h = 0x20;
    static constexpr uint8_t flag_c = 0x10;

    // The registers the start-up program leaves; header_checksum is ROM byte 0x14D.
    void post_boot(bool cgb, uint8_t header_checksum);

    // One instruction, one interrupt dispatch or one idle step.
    void step(GbHardware& hw);
    // Steps until the frame is done (GbHardware::frame_done), testing before each step.
    void run_frame(GbHardware& hw);

    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);

    uint16_t bc() const { return uint16_t(r[B] << 8 | r[C]); }
    uint16_t de() const { return uint16_t(r[D] << 8 | r[E]); }
    uint16_t hl() const { return uint16_t(r[H] << 8 | r[L]); }
    uint16_t af() const { return uint16_t(r[A] << 8 | r[F]); }

    std::array<uint8_t, 8> r {};
    uint16_t sp { 0xFFFE };
    uint16_t pc { 0x0100 };
    // EI countdown: 2 after EI; ime becomes true when it runs out.
    uint8_t ei_delay { 0 };
    bool ime { false };
    bool halted { false };
    bool stopped { false };
    // The next opcode fetch does not advance pc.
    bool halt_bug { false };
    // Hung on an undefined opcode until a reset or a state load.
    bool locked { false };

private:
    void next(GbHardware& hw);
    void execute(GbHardware& hw, uint8_t opcode);
    void execute_cb(GbHardware& hw);
    void dispatch_interrupt(GbHardware& hw);
    void daa();
};

}
