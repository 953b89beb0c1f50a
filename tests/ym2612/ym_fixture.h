#pragma once

// Drives a Ym2612 the way the machine does: register writes through the two port pairs and
// catch-up by 68000 clocks (144 a sample).

#include "ym2612/lib.h"

#include <vector>

namespace vorla::test {

inline constexpr uint64_t clocks_per_sample = 144;
inline constexpr uint64_t clocks_per_step = 6;

struct YmFixture {
    ym2612::Ym2612 chip;
    std::vector<float> out;

    // A register write as a driver that honours the busy flag makes it: the next address
    // write would cancel a write that has not reached its slot yet.
    void reg(unsigned part, uint8_t address, uint8_t value)
    {
        write_now(part, address, value);
        steps(32);
    }
    void write_now(unsigned part, uint8_t address, uint8_t value)
    {
        chip.write(part * 2, address);
        chip.write(part * 2 + 1, value);
    }
    void samples(uint64_t count) { chip.advance(count * clocks_per_sample, out); }
    void steps(uint64_t count) { chip.advance(count * clocks_per_step, out); }
    // Long enough for every queued write to reach its slot.
    void settle() { samples(6); }

    // Channel 0 as a single sine: operator 4 alone under algorithm 7, the others silent.
    void sine_on_channel_0(uint16_t fnum, uint8_t block)
    {
        reg(0, 0xB0, 0x07);
        for (uint8_t op : { 0x40, 0x44, 0x48 })
            reg(0, op, 0x7F);
        reg(0, 0x4C, 0x00);
        reg(0, 0x3C, 0x01);
        reg(0, 0x5C, 0x1F);
        reg(0, 0xA4, uint8_t(block << 3 | fnum >> 8));
        reg(0, 0xA0, uint8_t(fnum));
        reg(0, 0x28, 0x80);
        settle();
    }

    float last_left() const { return out[out.size() - 2]; }
};

// The integer mix value of an output float.
inline int mix_value(float sample) { return int(sample / 0.00021367522f + (sample < 0 ? -0.5f : 0.5f)); }

}
