#pragma once

// The machine that runs a tiny NROM image of hand-assembled 6502 code.

#include "nes/bus.h"
#include "nes/nes_core.h"
#include "support/nes_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorla::test {

inline std::unique_ptr<nes::NesCore> make_machine(Program const& program)
{
    auto loaded = nes::NesCore::load(program_image(program));
    if (!loaded) {
        ADD_FAILURE() << loaded.error().text();
        return nullptr;
    }
    return std::move(loaded.value());
}

// A program that only loops: JMP $C000.
inline Program idle_program() { return { .reset = { 0x4C, 0x00, 0xC0 } }; }

inline void run_frames(nes::NesCore& core, unsigned frames, core::CoreInput const& input = {})
{
    std::vector<float> audio;
    for (unsigned i = 0; i < frames; ++i) {
        audio.clear();
        core.run_frame(input, audio);
    }
}

}
