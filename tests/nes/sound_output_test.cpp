// The machine's sound as the session receives it: 48 kHz pairs with left = right, silent until
// a game touches the APU, as many pairs as the APU clock has passed 48 kHz sample ticks.

#include "machine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorla;
using namespace vorla::test;

namespace {

// Pulse 1 at period 253 (1789773 / (16 x 254) = 440.4 Hz), constant volume 15, length halted.
Program tone_program()
{
    return { .reset = { 0xA9, 0x01, 0x8D, 0x15, 0x40, 0xA9, 0xBF, 0x8D, 0x00, 0x40, 0xA9, 0xFD, 0x8D, 0x02, 0x40, 0xA9,
                 0x08, 0x8D, 0x03, 0x40, 0x4C, 0x14, 0xC0 } };
}

// Rendering and NMI on, an OAM DMA and pad reads every frame, but no APU register touched.
Program busy_silent_program()
{
    return {
        .reset = { 0xA9, 0x80, 0x8D, 0x00, 0x20, 0xA9, 0x1E, 0x8D, 0x01, 0x20, 0x4C, 0x0A, 0xC0 },
        .nmi = { 0xA9, 0x01, 0x8D, 0x16, 0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40, 0xAD, 0x16, 0x40, 0xA9, 0x02, 0x8D, 0x14,
            0x40, 0x40 },
    };
}

uint64_t sample_ticks(uint64_t apu_cycles) { return apu_cycles * 352 / 13125; }

// Runs frames and returns the left channel, checking on the way that right equals left.
std::vector<float> run_left(nes::NesCore& core, unsigned frames)
{
    std::vector<float> left;
    std::vector<float> audio;
    for (unsigned frame = 0; frame < frames; ++frame) {
        audio.clear();
        core.run_frame({}, audio);
        EXPECT_EQ(audio.size() % 2, 0u);
        for (size_t i = 0; i + 1 < audio.size(); i += 2) {
            EXPECT_EQ(audio[i], audio[i + 1]) << "frame " << frame;
            left.push_back(audio[i]);
        }
    }
    return left;
}

}

TEST(SoundOutput, ExactSilenceUntilTheApuIsWritten)
{
    auto core = make_machine(busy_silent_program());
    ASSERT_TRUE(core);
    for (int pass = 0; pass < 2; ++pass) {
        auto left = run_left(*core, 120);
        ASSERT_GT(left.size(), 90000u);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], 0.0f) << "sample " << i << (pass ? " after a power cycle" : "");
        core->reset(core::ResetKind::Hard);
    }
}

TEST(SoundOutput, A440PulseMeasures440Hertz)
{
    auto core = make_machine(tone_program());
    ASSERT_TRUE(core);
    run_left(*core, 30); // the high-passes settle
    auto left = run_left(*core, 240);
    float peak = 0;
    for (float sample : left)
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 0.5f);
    // Rising edges with hysteresis: the band-limited steps ripple around zero at each edge.
    float const threshold = peak / 3;
    size_t first = 0, last = 0, rises = 0;
    bool low = false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] < -threshold) {
            low = true;
        } else if (low && left[i] > threshold) {
            low = false;
            if (rises++ == 0)
                first = i;
            last = i;
        }
    }
    ASSERT_GT(rises, 100u);
    double hertz = double(rises - 1) * 48000.0 / double(last - first);
    EXPECT_NEAR(hertz, 440.4, 0.5);
}

TEST(SoundOutput, PairCountFollowsTheApuClockWithoutDrift)
{
    auto core = make_machine(tone_program());
    ASSERT_TRUE(core);
    run_left(*core, 1); // the first frame starts at power-on, not at a vertical blank
    uint64_t start_ticks = sample_ticks(core->apu.cycles);
    ASSERT_EQ(core->apu.sample_pos, start_ticks);
    uint64_t pairs = 0;
    std::vector<float> audio;
    for (int frame = 0; frame < 600; ++frame) {
        audio.clear();
        core->run_frame({}, audio);
        pairs += audio.size() / 2;
        ASSERT_EQ(pairs, sample_ticks(core->apu.cycles) - start_ticks) << "frame " << frame;
    }
    // Rendering off: every frame is 89342 dots, a third of that in CPU cycles.
    EXPECT_NEAR(double(pairs), 600 * 89342 / 3.0 * 48000 * 11 / 19687500, 1.0);
}
