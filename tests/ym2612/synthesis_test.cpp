// Tables, phase increments, envelopes, operator output and the output mix.
#include "ym_fixture.h"

#include "ym2612/tables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorla;
using namespace vorla::ym2612;
using vorla::test::YmFixture;

namespace {

long round_half_away(double value) { return long(std::floor(std::abs(value) + 0.5)) * (value < 0 ? -1 : 1); }

}

TEST(YmTables, LogSineAndExponentFollowTheirFormulas)
{
    for (int i = 0; i < 256; ++i) {
        double log_sine = -std::log2(std::sin((2 * i + 1) * M_PI / 1024)) * 256;
        EXPECT_EQ(LOG_SINE[i], std::clamp(round_half_away(log_sine), 0L, 65535L)) << i;
        double exponent = (std::pow(2.0, (i ^ 255) / 256.0) - 1) * 1024;
        EXPECT_EQ(EXPONENT[i], round_half_away(exponent) << 2 | 0x1000) << i;
    }
    EXPECT_EQ(LOG_SINE[0], 2137);
    EXPECT_EQ(LOG_SINE[255], 0);
    EXPECT_EQ(EXPONENT[0], 8168);
    EXPECT_EQ(EXPONENT[255], 4096);
}

TEST(Ym2612, PhaseIncrement)
{
    struct Case {
        unsigned fnum, block, dt, mul, pms, pm;
        uint32_t increment;
    };
    // fnum 1000, block 4: key code 17, base (2000 << 4) >> 2 = 8000.
    Case const cases[] = {
        { 1000, 4, 0, 1, 0, 0, 8000 },
        { 1000, 4, 0, 0, 0, 0, 4000 },   // MUL 0 halves
        { 1000, 4, 0, 3, 0, 0, 24000 },
        { 1000, 4, 1, 1, 0, 0, 8003 },   // detune +3 at key code 17
        { 1000, 4, 5, 1, 0, 0, 7997 },   // DT bit 2 negates
        { 1024, 0, 0, 1, 7, 7, 536 },    // PMS 7, deepest: (2048 + 96) >> 2
        { 1024, 0, 0, 1, 7, 8, 536 },    // positions mirror
        { 1024, 0, 0, 1, 7, 23, 488 },   // bit 4 negates
        { 1024, 0, 0, 1, 5, 7, 518 },
        { 1024, 0, 0, 1, 6, 7, 524 },
        { 1024, 0, 0, 1, 3, 0, 512 },    // position 0 has no depth
        { 0x7FF, 7, 0, 15, 0, 0, 0xFFFFF & (((0xFFE << 7) >> 2 & 0x1FFFF) * 30 >> 1) },
    };
    for (auto const& test : cases) {
        unsigned key_code = test.block << 2 | KEY_CODE[(test.fnum >> 7) & 15];
        EXPECT_EQ(Ym2612::phase_increment(test.fnum, test.block, key_code, test.dt, test.mul, test.pms, test.pm),
            test.increment)
            << test.fnum << " " << test.dt << " " << test.mul << " " << test.pms << " " << test.pm;
    }
}

TEST(Ym2612, SineHasTheFrequencyOfItsIncrement)
{
    YmFixture ym;
    ym.sine_on_channel_0(1000, 4);
    EXPECT_EQ(ym.chip.operators[18].increment, 8000u);
    // 8000 / 2^20 of a turn per sample: 406.4 cycles in 53267 samples.
    int crossings = 0;
    int32_t previous = ym.chip.channels[0].output;
    int32_t peak = 0;
    for (int i = 0; i < 53267; ++i) {
        ym.samples(1);
        int32_t output = ym.chip.channels[0].output;
        crossings += (previous < 0) != (output < 0);
        peak = std::max(peak, output);
        previous = output;
    }
    EXPECT_NEAR(crossings / 2.0, 406.4, 1.0);
    EXPECT_EQ(peak, 8168 >> 5);
    int value = test::mix_value(ym.last_left());
    int output = ym.chip.channels[0].output;
    EXPECT_EQ(value, (output >= 0 ? 3 * output + 12 : 3 * output - 9) + 5 * 12);
}

TEST(Ym2612, KeyOnWithFastAttackRestartsPhaseAndLevel)
{
    YmFixture ym;
    // Frequency 0: the phase only changes by a restart.
    ym.reg(0, 0x50, 0x1F); // AR 31
    ym.reg(0, 0x60, 0x00);
    ym.settle();
    ym.chip.operators[0].phase = 0x12345;
    ym.settle();
    EXPECT_EQ(ym.chip.operators[0].phase, 0x12345u);
    ym.reg(0, 0x28, 0x10);
    ym.settle();
    EXPECT_EQ(ym.chip.operators[0].phase, 0u);
    EXPECT_EQ(ym.chip.operators[0].level, 0);
    // Attack ends at level 0; with SL 0 decay is over at once.
    EXPECT_EQ(ym.chip.operators[0].eg_state, Sustain);
}

TEST(Ym2612, DecayStopsAtSustainLevelAndEndsAt0x3F0)
{
    struct Case {
        uint8_t sustain_rate;
        uint8_t state;
        bool at_sustain_level;
    };
    // SL 15 stands for 31: decay stops when level >> 4 reaches 62; a running sustain rate then
    // carries the level past 0x3F0, where it jumps to 1023 and the operator releases.
    Case const cases[] = { { 0, Sustain, true }, { 31, Release, false } };
    for (auto const& test : cases) {
        YmFixture ym;
        ym.reg(0, 0x50, 0x1F);
        ym.reg(0, 0x60, 0x1F);
        ym.reg(0, 0x70, test.sustain_rate);
        ym.reg(0, 0x80, 0xF0);
        ym.reg(0, 0x28, 0x10);
        ym.samples(2000);
        auto const& op = ym.chip.operators[0];
        EXPECT_EQ(op.eg_state, test.state);
        if (test.at_sustain_level)
            EXPECT_EQ(op.level >> 4, 62);
        else
            EXPECT_EQ(op.level, 1023);
        EXPECT_TRUE(op.key);
    }
}

TEST(Ym2612, ReleaseAndIdleOperators)
{
    YmFixture ym;
    ym.sine_on_channel_0(1000, 4);
    ym.reg(0, 0x8C, 0x0F); // RR 15
    ym.reg(0, 0x28, 0x00);
    // Even the fastest release takes some 380 passes from full level.
    ym.samples(400);
    auto const& op = ym.chip.operators[18];
    EXPECT_EQ(op.eg_state, Release);
    EXPECT_EQ(op.level, 1023);
    // Idle: silent while the phase still runs.
    uint32_t phase = op.phase;
    ym.samples(1);
    EXPECT_EQ(ym.chip.channels[0].output, 0);
    EXPECT_EQ(op.phase, (phase + 8000) & 0xFFFFF);
}

TEST(Ym2612, TotalLevelAbove831Silences)
{
    for (uint8_t tl : { 0x20, 0x68, 0x7F }) {
        YmFixture ym;
        ym.sine_on_channel_0(1000, 4);
        ym.reg(0, 0x4C, tl);
        ym.settle();
        int32_t peak = 0;
        for (int i = 0; i < 200; ++i) {
            ym.samples(1);
            peak = std::max(peak, std::abs(ym.chip.channels[0].output));
        }
        // 0x68 x 8 = 832 is past the cut.
        EXPECT_EQ(peak > 0, tl == 0x20) << int(tl);
    }
}

TEST(Ym2612, FeedbackModulatesOperator1)
{
    // Operator 1 alone at frequency 0: without feedback its output is a constant.
    for (uint8_t feedback : { 0, 7 }) {
        YmFixture ym;
        ym.reg(0, 0xB0, uint8_t(feedback << 3 | 7));
        ym.reg(0, 0x40, 0x00);
        ym.reg(0, 0x50, 0x1F);
        ym.reg(0, 0x28, 0x10);
        ym.settle();
        std::vector<int32_t> outputs;
        for (int i = 0; i < 8; ++i) {
            ym.samples(1);
            outputs.push_back(ym.chip.channels[0].op1_last);
        }
        bool constant = std::all_of(outputs.begin(), outputs.end(), [&](int32_t v) { return v == outputs[0]; });
        EXPECT_EQ(constant, feedback == 0);
        EXPECT_NE(outputs[0], 0);
    }
}

TEST(Ym2612, LfoOffGivesFullAmAndNoPm)
{
    YmFixture ym;
    ym.sine_on_channel_0(1000, 4);
    ym.reg(0, 0xB4, 0xC7); // PMS 7, AMS 0
    ym.settle();
    EXPECT_EQ(ym.chip.operators[18].increment, 8000u);
    EXPECT_EQ(ym.chip.lfo_position, 0);
    // With AM on and AMS 3 the operator is attenuated by the full 126.
    ym.reg(0, 0xB4, 0xF0);
    ym.reg(0, 0x6C, 0x80);
    ym.samples(400);
    int32_t peak = 0;
    for (int i = 0; i < 200; ++i) {
        ym.samples(1);
        peak = std::max(peak, ym.chip.channels[0].output);
    }
    // An attenuation step is 1/64 of an octave: 8168 x 2^(-126/64) >> 5.
    EXPECT_NEAR(peak, 8168 * std::pow(2.0, -126.0 / 64) / 32, 2);
}

TEST(Ym2612, LfoStepsAtItsPeriod)
{
    YmFixture ym;
    ym.reg(0, 0x22, 0x08); // on, frequency 0: every 108 passes
    ym.samples(108 * 20 + 4);
    EXPECT_NEAR(ym.chip.lfo_position, 20, 1);
    ym.reg(0, 0x22, 0x0F); // frequency 7: every 5 passes
    ym.samples(100);
    EXPECT_NEAR(ym.chip.lfo_position, 40, 2);
    ym.reg(0, 0x22, 0x00);
    ym.samples(2);
    EXPECT_EQ(ym.chip.lfo_position, 0);
}

TEST(Ym2612, PanAndLadderOffsets)
{
    struct Case {
        uint8_t pan;
        int left, right; // channel 0's share of the mix, output at its peak of +255
    };
    Case const cases[] = {
        { 0xC0, 3 * 255 + 12, 3 * 255 + 12 },
        { 0x80, 3 * 255 + 12, 12 },
        { 0x40, 12, 3 * 255 + 12 },
        { 0x00, 12, 12 },
    };
    for (auto const& test : cases) {
        YmFixture ym;
        ym.sine_on_channel_0(1000, 4);
        ym.reg(0, 0xB4, test.pan);
        ym.settle();
        ym.chip.channels[0].output = 255;
        auto sample = ym.chip.output_mix(ym.chip.sample_count);
        EXPECT_EQ(sample.left, test.left + 60) << int(test.pan);
        EXPECT_EQ(sample.right, test.right + 60) << int(test.pan);
        ym.chip.channels[0].output = -256;
        sample = ym.chip.output_mix(ym.chip.sample_count);
        EXPECT_EQ(sample.left, (test.pan & 0x80 ? 3 * -256 - 9 : -12) + 60) << int(test.pan);
    }
}

TEST(Ym2612, DacReplacesChannel6AndIsHeardPerSubStep)
{
    YmFixture ym;
    ym.reg(0, 0x2B, 0x80);
    ym.reg(0, 0x2A, 0x00); // -256
    ym.samples(3);
    EXPECT_EQ(test::mix_value(ym.last_left()), 3 * -256 - 9 + 60);
    // Land a write at step 24n + 29 of the sample about to be mixed: two sub-steps keep the
    // old value, two hear the new one.
    int64_t n = ym.chip.sample_count;
    ym.chip.advance(uint64_t(24 * n + 29 - ym.chip.now) * 6, ym.out);
    ASSERT_EQ(ym.chip.sample_count, n);
    ym.write_now(0, 0x2A, 0xFF); // +254
    ym.chip.advance(7 * 6, ym.out);
    EXPECT_EQ(test::mix_value(ym.last_left()), -3 - 3 + 3 + (3 * 254 + 3) + 60);
    ym.samples(1);
    EXPECT_EQ(test::mix_value(ym.last_left()), 3 * 254 + 12 + 60);
    // The low bit from 0x2C.
    ym.reg(0, 0x2C, 0x08);
    ym.settle();
    EXPECT_EQ(ym.chip.dac_value, 255);
}
