#pragma once

// The SN76489 programmable sound generator as wired in the Mega Drive: three square-wave
// tones and a noise channel (16-bit shift register, taps on bits 0 and 3) with 4-bit
// attenuation, clocked by the Z80 clock and producing one stereo sample every 16 of those.
//
// The machine never steps it in its inner loop but catches it up lazily: before every write
// and at the end of each frame it runs the chip for the Z80 clocks elapsed since the last
// catch-up (the remainder below a whole sample is carried inside the chip):
//   psg.run(z80_clocks, samples);   appends interleaved left, right floats
//   psg.write(byte);                 the latch/data port
//   psg.reset();                     hard reset only

#include "core/state.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorla::sn76489 {

// Amplitude of each attenuation step, 2 dB apart: 0.25 x 10^(-k / 10) in single precision;
// 15 is silence.
inline constexpr std::array<float, 16> VOLUME = {
    0.25f, 0.198582053f, 0.157739341f, 0.125296801f, 0.0995267928f, 0.079056941f, 0.062797159f, 0.0498815589f,
    0.0396223292f, 0.0314731337f, 0.0250000004f, 0.0198582057f, 0.0157739334f, 0.0125296805f, 0.00995267928f, 0.0f,
};

struct Sn76489 {
    std::array<bool, 3> tone_out {};
    bool noise_flip { false };
    // Attenuation 0 (loudest) to 15 (silent): tones 0-2, noise.
    std::array<uint8_t, 4> volume { 15, 15, 15, 15 };
    // Down-counters: tones 0-2, noise.
    std::array<uint16_t, 4> counter {};
    // Z80 clocks not yet making a whole sample (0-15).
    uint32_t clock_rem { 0 };
    // 10-bit tone periods.
    std::array<uint16_t, 3> period {};
    uint16_t lfsr { 0x8000 };
    // Bits 0-1 rate, bit 2 white noise.
    uint8_t noise_ctrl { 0 };
    // The register chosen by the last latch byte: even = a period (6 = noise control), odd = a
    // volume.
    uint8_t latch { 0 };
    // Bits 0-3 send tones 0-2 and noise to the right, bits 4-7 to the left. No port writes it.
    uint8_t stereo { 0xFF };

    void reset() { *this = Sn76489 {}; }
    // Appends one stereo pair per whole 16 clocks.
    void run(uint32_t clocks, std::vector<float>& out);
    void write(uint8_t value);

    void save_state(core::StateWriter& writer) const;
    // All or nothing: an out-of-range period, volume or clock remainder fails with "PSG
    // register" and leaves the chip as it was.
    core::StateStatus load_state(core::StateReader& reader);
};

}
