#pragma once

// A silent stand-in for the sound unit until the real one is wired in: it accepts register
// writes, never interrupts, never fetches DMC bytes and appends silence at 48 kHz.

#include "core/state.h"

#include <cstdint>
#include <vector>

namespace vorla::nes {

struct Apu {
    struct Dmc {
        bool dma_request { false };
        uint16_t addr { 0xC000 };
    };

    uint64_t cycles { 0 };
    uint64_t sample_pos { 0 };
    Dmc dmc;

    // One CPU cycle, before the cycle's bus access.
    void step() { ++cycles; }
    void write_register(uint16_t, uint8_t) {}
    // $4015: bit 5 comes from the CPU's open bus.
    uint8_t read_status(uint8_t open_bus) { return open_bus & 0x20; }
    bool irq() const { return false; }
    void dmc_fill(uint8_t) { dmc.dma_request = false; }

    void power_on() { cycles = sample_pos = 0; }
    void soft_reset() {}

    // Appends the frame's samples (left = right) to audio.
    void finish_frame(std::vector<float>& audio)
    {
        uint64_t end = cycles * 352 / 13125;
        if (end > sample_pos)
            audio.insert(audio.end(), (end - sample_pos) * 2, 0.0f);
        sample_pos = end;
    }

    void save_state(core::StateWriter& out) const
    {
        out.write_u64(cycles);
        out.write_u64(sample_pos);
    }
    core::StateStatus load_state(core::StateReader& in)
    {
        VORLA_TRY(in.read_u64(cycles));
        return in.read_u64(sample_pos);
    }
};

}
