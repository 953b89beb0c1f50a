/*
 * Checks the SN76489 model against its rules: the 2 dB volume table, how latch and data bytes set
 * periods, volumes and noise control, the square and noise waveforms, stereo routing, and saved
 * state, including refusal of broken or short sections. Each run turns every 16 input clocks into
 * one left/right pair and carries the leftover clocks in clock_rem. The last test drives the chip
 * with pseudo-random writes and run lengths. It compares output and saved state with
 * reference_step, which applies the rules one sample at a time to a second chip's fields.
 */
#include "sn76489/lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vorla;
using vorla::core::StateError;
using vorla::sn76489::Sn76489;
using vorla::sn76489::VOLUME;

namespace {

// Returns only what this run appended: a fresh vector each call, two floats per 16 clocks.
std::vector<float> run(Sn76489& psg, uint32_t clocks)
{
    std::vector<float> out;
    psg.run(clocks, out);
    return out;
}

// Serialises the chip's full state; tests compare these bytes to check that two chips hold the
// same fields.
std::vector<uint8_t> saved(Sn76489 const& psg)
{
    std::vector<uint8_t> out;
    core::StateWriter writer(out);
    psg.save_state(writer);
    return out;
}

// Latches volume 15, which VOLUME maps to 0.0, on each tone channel, so noise is the only sound
// left.
void silence_tones(Sn76489& psg)
{
    for (uint8_t latch : { 0x9F, 0xBF, 0xDF })
        psg.write(latch);
}

}

TEST(Sn76489, VolumeTableSteps2Db)
{
    // The loudest level is 0.25, so four channels at full level sum to at most 1.0 per side in the
    // mix.
    EXPECT_EQ(VOLUME[0], 0.25f);
    EXPECT_FLOAT_EQ(VOLUME[1], 0.19858205f);
    EXPECT_FLOAT_EQ(VOLUME[2], 0.15773934f);
    // Volume 15 is exact silence, not one more 2 dB step, which is why the ratio loop stops before
    // it.
    EXPECT_EQ(VOLUME[15], 0.0f);
    // 0.79432823 is 10^(-2/20), so each step down is 2 dB quieter than the last.
    for (int k = 1; k < 15; ++k)
        EXPECT_NEAR(VOLUME[k] / VOLUME[k - 1], 0.79432823, 1e-6) << k;
}

TEST(Sn76489, RunCarriesClocksBelowASample)
{
    Sn76489 psg;
    // 15 clocks fall short of the 16 that make one pair, so nothing is output and all 15 are kept.
    EXPECT_TRUE(run(psg, 15).empty());
    EXPECT_EQ(psg.clock_rem, 15u);
    // One more clock completes 16: one pair (two floats), and the remainder goes back to 0.
    EXPECT_EQ(run(psg, 1).size(), 2u);
    EXPECT_EQ(psg.clock_rem, 0u);
    // 1607 clocks give 100 pairs (200 floats) with 7 clocks left over.
    EXPECT_EQ(run(psg, 16 * 100 + 7).size(), 200u);
    EXPECT_EQ(psg.clock_rem, 7u);
}

TEST(Sn76489, LatchAndDataBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t period0;
        uint8_t volume1;
        uint8_t noise_ctrl;
    };
    // In the first case the latch's low nibble and the data byte combine as 0x3F << 4 | 0xA =
    // 0x3FA, a 10-bit period.
    Case const cases[] = {
        // Latch tone 0's period low nibble, then the data byte's six high bits.
        { { 0x8A, 0x3F }, 0x3FA, 15, 0 },
        // A data byte after a volume latch sets that volume.
        { { 0xB5, 0x03 }, 0, 3, 0 },
        // Noise control by latch and by data.
        { { 0xE5 }, 0, 15, 5 },
        { { 0xE0, 0x06 }, 0, 15, 6 },
        // A latch with the volume bit writes no period.
        { { 0x8A, 0x90 }, 0x00A, 15, 0 },
    };
    for (auto const& test : cases) {
        Sn76489 psg;
        // A non-zero start shows whether a write reset lfsr; only noise-control writes set it to
        // 0x8000.
        psg.lfsr = 0x1234;
        for (uint8_t byte : test.bytes)
            psg.write(byte);
        EXPECT_EQ(psg.period[0], test.period0);
        EXPECT_EQ(psg.volume[1], test.volume1);
        EXPECT_EQ(psg.noise_ctrl, test.noise_ctrl);
        // Writing the noise control restarts the shift register.
        EXPECT_EQ(psg.lfsr, test.noise_ctrl ? 0x8000 : 0x1234);
    }
}

TEST(Sn76489, ToneWaveformAndLevels)
{
    // Period 1 at volume 0: a constant +0.25 on both sides.
    Sn76489 psg;
    psg.write(0x81);
    psg.write(0x00);
    psg.write(0x90);
    psg.write(0xFF); // noise silent
    // A period below 2 holds the tone high (see reference_step), so all 8 pairs read +0.25 on both
    // sides.
    auto out = run(psg, 16 * 8);
    for (float sample : out)
        EXPECT_EQ(sample, 0.25f);

    // Period 4: the level flips every 4 samples, starting high.
    Sn76489 square;
    square.write(0x84);
    square.write(0x00);
    square.write(0x90);
    square.write(0xFF);
    // 256 clocks give 16 pairs; only left floats (even i) are checked, and pair i/2 flips every 4
    // pairs, hence (i/8) % 2.
    out = run(square, 16 * 16);
    for (size_t i = 0; i < out.size(); i += 2)
        EXPECT_EQ(out[i], (i / 8) % 2 ? -0.25f : 0.25f) << i;
}

TEST(Sn76489, SilentWhenEveryVolumeIs15AndStereoMaskRoutes)
{
    Sn76489 psg;
    // A chip straight from construction outputs only exact 0.0, here for 50 pairs.
    for (float sample : run(psg, 16 * 50))
        EXPECT_EQ(sample, 0.0f);

    // Tone 0 (period 1, loud) on the left only, noise silent.
    Sn76489 routed;
    routed.write(0x81);
    routed.write(0x90);
    routed.write(0xFF);
    // 0x10 sets only the left bit of channel 0 (left is 0x10 << channel, right is 1 << channel),
    // so the right side hears nothing.
    routed.stereo = 0x10;
    auto out = run(routed, 32);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(Sn76489, WhiteNoiseShiftsOnceEvery32Samples)
{
    Sn76489 psg;
    silence_tones(psg);
    psg.write(0xE4); // white, rate 0
    psg.write(0xF0);
    // Rate 0 reloads the noise counter with 16, and the register shifts only on every second
    // reload, so 96 samples should show 3 shifts.
    uint16_t before = psg.lfsr;
    std::vector<uint16_t> registers;
    // Reads lfsr after each single sample, so every shift is counted on its own.
    for (int i = 0; i < 96; ++i) {
        run(psg, 16);
        registers.push_back(psg.lfsr);
    }
    int shifts = 0;
    for (size_t i = 0; i < registers.size(); ++i)
        shifts += registers[i] != (i ? registers[i - 1] : before);
    EXPECT_EQ(shifts, 3);
    // Periodic noise feeds bit 0 alone back: 0x8000 comes round after 16 shifts.
    Sn76489 periodic;
    periodic.write(0xE0);
    // 16 * 32 * 16 clocks is 512 samples, or 16 shifts at rate 0; with bit 0 fed back alone the
    // register rotates, so the 0x8000 set by the write comes back.
    run(periodic, 16 * 32 * 16);
    EXPECT_EQ(periodic.lfsr, 0x8000);
}

TEST(Sn76489, StateRoundTripAndInvalidRegisters)
{
    Sn76489 psg;
    psg.write(0x8A), psg.write(0x3F), psg.write(0xB3), psg.write(0xE6);
    // 37 pairs plus 5 clocks leave counters and clock_rem partway through, so the state holds
    // non-trivial values.
    run(psg, 16 * 37 + 5);
    psg.stereo = 0x5A;
    auto bytes = saved(psg);
    // The section is a fixed 37 bytes; the offsets below index into it.
    ASSERT_EQ(bytes.size(), 37u);
    Sn76489 loaded;
    core::StateReader reader(bytes);
    ASSERT_TRUE(loaded.load_state(reader).ok());
    EXPECT_EQ(saved(loaded), bytes);
    // Equal bytes and then equal output show that nothing outside the state affects the chip.
    EXPECT_EQ(run(loaded, 16 * 40), run(psg, 16 * 40));

    struct Case {
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Period 0 high byte, volume 2, clock remainder.
    Case const cases[] = { { 7, { 0x04 } }, { 14, { 16 } }, { 33, { 0xF0, 0xFF, 0xFF, 0xFF } } };
    // Each case overwrites one field at its offset with a value out of range, and the target is
    // changed first, so any part of a partial load would show in its saved bytes.
    for (auto const& test : cases) {
        auto broken = bytes;
        std::copy(test.bytes.begin(), test.bytes.end(), broken.begin() + ptrdiff_t(test.offset));
        Sn76489 target;
        target.write(0x91);
        auto before = saved(target);
        core::StateReader bad(broken);
        auto status = target.load_state(bad);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), StateError::invalid("PSG register"));
        EXPECT_EQ(saved(target), before) << "nothing of the broken section is stored";
    }
    // Cuts at 3, 10 and 36 bytes, the last just one short of 37, must all report Truncated.
    for (size_t length : { size_t(3), size_t(10), size_t(36) }) {
        Sn76489 target;
        core::StateReader short_reader(std::span<uint8_t const>(bytes).first(length));
        EXPECT_EQ(target.load_state(short_reader).error().kind(), StateError::Kind::Truncated) << length;
    }
}

namespace {

// One step of 16 clocks straight from the rules, on a copy of the chip's fields.
void reference_step(Sn76489& psg, std::vector<float>& out)
{
    // A tone counter counts down once per sample; at 1 or 0 it reloads from the period and the
    // output flips, except that periods 0 and 1 force it high.
    for (int channel = 0; channel < 3; ++channel) {
        if (psg.counter[channel] > 1) {
            --psg.counter[channel];
        } else {
            psg.tone_out[channel] = psg.period[channel] < 2 ? true : !psg.tone_out[channel];
            psg.counter[channel] = psg.period[channel];
        }
    }
    // Noise reload: rates 0 to 2 give 16, 32 or 64 samples; rate 3 follows tone 2's period, with 0
    // read as 1.
    if (psg.counter[3] < 2) {
        unsigned rate = psg.noise_ctrl & 3;
        psg.counter[3] = rate == 3 ? (psg.period[2] ? psg.period[2] : 1) : uint16_t(16 << rate);
        psg.noise_flip = !psg.noise_flip;
        // Shifts only on every second reload; white mode (noise_ctrl bit 2) feeds bit 0 XOR bit 3
        // into bit 15, periodic mode feeds bit 0 alone.
        if (psg.noise_flip)
            psg.lfsr = uint16_t((((psg.lfsr ^ ((psg.noise_ctrl & 4) ? psg.lfsr >> 3 : 0)) & 1) << 15) | psg.lfsr >> 1);
    } else {
        --psg.counter[3];
    }
    float left = 0.0f, right = 0.0f;
    // Each channel adds plus or minus its VOLUME level to each side its stereo bit enables; noise
    // follows lfsr bit 0.
    for (int channel = 0; channel < 4; ++channel) {
        bool high = channel < 3 ? psg.tone_out[size_t(channel)] : (psg.lfsr & 1) != 0;
        float level = high ? VOLUME[psg.volume[size_t(channel)]] : -VOLUME[psg.volume[size_t(channel)]];
        if (psg.stereo & (0x10 << channel))
            left += level;
        if (psg.stereo & (1 << channel))
            right += level;
    }
    out.push_back(left);
    out.push_back(right);
}

}

TEST(Sn76489, RunsOfAnyLengthFollowTheStepRules)
{
    // A fixed seed makes failures repeat; the >> 8 drops the low bits, which repeat with short
    // periods in a power-of-two LCG.
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    Sn76489 psg;
    Sn76489 reference;
    for (int round = 0; round < 3000; ++round) {
        // Periods long and short (0 and 1 hold a level), volumes, noise modes, stereo masks.
        std::vector<uint8_t> writes { uint8_t(next()) };
        // One round in four latches a period of 0, 1 or 2 on tone 0, 1 or 2 (the edge cases); the
        // others write one random byte.
        if (next() % 4 == 0) // a period of 0, 1 or 2 on a tone channel
            writes = { uint8_t(0x80 | (next() % 3) << 5 | (next() % 3)), 0x00 };
        for (uint8_t value : writes) {
            psg.write(value);
            reference.write(value);
        }
        if (round % 97 == 0)
            psg.stereo = reference.stereo = uint8_t(next());
        // Most runs are under 64 clocks and often end partway through a sample; one in four runs
        // up to 40000 clocks.
        uint32_t clocks = next() % 4 == 0 ? next() % 40000 : next() % 64;
        std::vector<float> expected;
        // The reference carries clocks itself: clock_rem 7 plus 30 clocks gives 37, which is 2
        // steps with 5 left.
        uint32_t total = reference.clock_rem + clocks;
        reference.clock_rem = total & 15;
        for (uint32_t step = 0; step < total >> 4; ++step)
            reference_step(reference, expected);
        ASSERT_EQ(run(psg, clocks), expected) << "round " << round;
        // Saved states also compare hidden fields such as counters, noise_flip and clock_rem after
        // every round.
        ASSERT_EQ(saved(psg), saved(reference)) << "round " << round;
    }
}
