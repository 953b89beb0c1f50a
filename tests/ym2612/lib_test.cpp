// The register interface, the event queue and the timers.
#include "ym_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorla;
using vorla::test::YmFixture;

TEST(Ym2612, SamplesFallDueEvery144ClocksFrom36Steps)
{
    YmFixture ym;
    ym.chip.advance(36 * 6 - 1, ym.out);
    EXPECT_TRUE(ym.out.empty());
    EXPECT_EQ(ym.chip.clock_phase, 5u);
    ym.chip.advance(1, ym.out);
    EXPECT_EQ(ym.out.size(), 2u);
    ym.samples(1000);
    EXPECT_EQ(ym.out.size(), 2002u);
    EXPECT_EQ(ym.chip.sample_count, 1001);
    // After reset every channel outputs only its ladder offset, +12 on both sides.
    for (float sample : ym.out)
        EXPECT_EQ(test::mix_value(sample), 72);
    EXPECT_EQ(ym.chip.read_status(), 0);
}

TEST(Ym2612, BusyWindowFollowsADataWrite)
{
    YmFixture ym;
    ym.samples(3);
    ym.write_now(0, 0x30, 0x11);
    std::vector<int> busy;
    for (int step = 0; step < 36; ++step) {
        busy.push_back(ym.chip.read_status() >> 7);
        if (step == 10)
            ym.write_now(0, 0x34, 0x22); // within the window: does not restart it
        ym.steps(1);
    }
    for (int step = 0; step < 36; ++step)
        EXPECT_EQ(busy[step], step >= 2 && step <= 33) << step;
}

TEST(Ym2612, GlobalRegistersOnlyThroughPort1)
{
    YmFixture ym;
    // DAC enable latched through port 0 but written on port 3.
    ym.chip.write(0, 0x2B);
    ym.chip.write(3, 0x80);
    ym.settle();
    EXPECT_FALSE(ym.chip.dac_enabled);
    ym.chip.write(1, 0x80);
    ym.settle();
    EXPECT_TRUE(ym.chip.dac_enabled);
}

TEST(Ym2612, IgnoredRegisterAddresses)
{
    for (uint8_t address : { 0xB7, 0xB8, 0xBB, 0xBF, 0x33, 0x43, 0xA3, 0xB3, 0x0F, 0x21 }) {
        YmFixture ym;
        ym.write_now(0, address, 0x5A);
        ym.write_now(1, address, 0x5A);
        EXPECT_TRUE(ym.chip.events.empty()) << int(address);
    }
}

TEST(Ym2612, FrequencyHighByteIsLatched)
{
    struct Case {
        int steps_between; // after the 0xA4 write, before the 0xA0 address write
        uint16_t fnum;
        uint8_t block;
    };
    // Written at once, 0xA0 still sees the previously committed byte (0); once the latch's
    // step has passed, the 0xA0 address write commits it.
    Case const cases[] = { { 0, 0x034, 0 }, { 8, 0x234, 4 } };
    for (auto const& test : cases) {
        YmFixture ym;
        ym.samples(2);
        ym.write_now(0, 0xA4, 0x22);
        ym.steps(test.steps_between);
        ym.write_now(0, 0xA0, 0x34);
        ym.settle();
        for (int slot : { 0, 6, 12, 18 }) {
            EXPECT_EQ(ym.chip.operators[slot].fnum, test.fnum) << test.steps_between;
            EXPECT_EQ(ym.chip.operators[slot].block, test.block);
        }
    }
}

TEST(Ym2612, NewAddressCancelsWritesNotYetAtTheirSlot)
{
    struct Case {
        int steps_between;
        uint8_t mul;
    };
    Case const cases[] = { { 0, 0 }, { 13, 5 } };
    for (auto const& test : cases) {
        YmFixture ym;
        ym.samples(2);
        ym.write_now(0, 0x30, 0x05);
        ym.steps(test.steps_between);
        ym.chip.write(0, 0x22);
        ym.settle();
        EXPECT_EQ(ym.chip.operators[0].mul, test.mul) << test.steps_between;
    }
}

TEST(Ym2612, SecondKeyWriteReplacesAPendingOne)
{
    YmFixture ym;
    ym.samples(2);
    ym.write_now(0, 0x28, 0xF0);
    ym.chip.write(1, 0x10);
    ym.settle();
    EXPECT_TRUE(ym.chip.operators[0].key);
    for (int slot : { 6, 12, 18 })
        EXPECT_FALSE(ym.chip.operators[slot].key) << slot;
    // Channel 5 (part II channel 2) and the invalid channel 3.
    ym.reg(0, 0x28, 0xF6);
    ym.settle();
    for (int slot : { 5, 11, 17, 23 })
        EXPECT_TRUE(ym.chip.operators[slot].key) << slot;
    size_t queued = ym.chip.events.size();
    ym.chip.write(1, 0xF3);
    EXPECT_EQ(ym.chip.events.size(), queued);
}

TEST(Ym2612, RegistersReachTheirOperatorsAndChannels)
{
    YmFixture ym;
    ym.samples(2);
    ym.reg(1, 0x3A, 0x73);      // part II, channel 5, operator 2 (slot 5 + 12)
    ym.reg(0, 0x8D, 0xF2);      // channel 1, operator 4: SL 15 becomes 31
    ym.reg(1, 0xB2, 0x3D);      // channel 5: feedback 7, algorithm 5
    ym.reg(0, 0xB4, 0x80 | 0x32); // channel 0: left only, AMS 3, PMS 2
    ym.settle();
    EXPECT_EQ(ym.chip.operators[17].dt, 7);
    EXPECT_EQ(ym.chip.operators[17].mul, 3);
    EXPECT_EQ(ym.chip.operators[19].sl, 31);
    EXPECT_EQ(ym.chip.operators[19].rr, 2);
    EXPECT_EQ(ym.chip.channels[5].feedback, 7);
    for (int slot : { 5, 11, 17, 23 }) {
        EXPECT_EQ(ym.chip.operators[slot].alg_mod, 5);
        EXPECT_EQ(ym.chip.operators[slot].alg_out, 5);
    }
    EXPECT_TRUE(ym.chip.channels[0].pan_left);
    EXPECT_FALSE(ym.chip.channels[0].pan_right);
    EXPECT_EQ(ym.chip.operators[12].ams, 3);
    EXPECT_EQ(ym.chip.operators[12].pms, 2);
    EXPECT_TRUE(ym.chip.events.empty());
}

namespace {

// Counts the steps at which the timer's overflow is raised over `steps` steps.
int overflows(YmFixture& ym, vorla::ym2612::YmTimer const& timer, int steps)
{
    int count = 0;
    for (int step = 0; step < steps; ++step) {
        ym.steps(1);
        (void)ym.chip.read_status();
        count += timer.overflow;
    }
    return count;
}

}

TEST(Ym2612, TimerPeriods)
{
    struct Case {
        uint8_t a_high, a_low, b;
        uint8_t control;
        int samples;
        int a_overflows, b_overflows;
    };
    Case const cases[] = {
        { 0xFF, 0x03, 0, 0x05, 10, 10, 0 },   // A reload 1023: every sample
        { 0xFF, 0x00, 0, 0x05, 40, 10, 0 },   // A reload 1020: every 4 samples
        { 0, 0, 0xFF, 0x0A, 64, 0, 4 },       // B reload 255: every 16 samples
        { 0, 0, 0xFE, 0x0A, 64, 0, 2 },       // B reload 254: every 32
        { 0xFF, 0x03, 0xFF, 0x00, 64, 0, 0 }, // not loaded
    };
    for (auto const& test : cases) {
        YmFixture ym;
        ym.reg(0, 0x24, test.a_high);
        ym.reg(0, 0x25, test.a_low);
        ym.reg(0, 0x26, test.b);
        ym.reg(0, 0x27, test.control);
        ym.samples(64); // settle into the cycle
        EXPECT_EQ(overflows(ym, ym.chip.timer_a, test.samples * 24), test.a_overflows) << int(test.control);
        YmFixture ym_b;
        ym_b.reg(0, 0x24, test.a_high);
        ym_b.reg(0, 0x25, test.a_low);
        ym_b.reg(0, 0x26, test.b);
        ym_b.reg(0, 0x27, test.control);
        ym_b.samples(64);
        EXPECT_EQ(overflows(ym_b, ym_b.chip.timer_b, test.samples * 24), test.b_overflows) << int(test.control);
        EXPECT_EQ(ym.chip.read_status() & 3, test.control & 0x0C ? (test.control & 4 ? 1 : 2) : 0);
    }
}

TEST(Ym2612, TimerFlagResetAndCsmKeyOn)
{
    YmFixture ym;
    ym.reg(0, 0x24, 0xFF);
    ym.reg(0, 0x25, 0x03);
    ym.reg(0, 0x27, 0x05);
    ym.samples(4);
    EXPECT_EQ(ym.chip.read_status() & 1, 1);
    // Reset the flag and disable it: it stays clear while the timer keeps overflowing.
    ym.chip.write(1, 0x11);
    ym.samples(8);
    EXPECT_EQ(ym.chip.read_status() & 1, 0);
    EXPECT_TRUE(std::none_of(ym.chip.csm_key_on.begin(), ym.chip.csm_key_on.end(), [](bool on) { return on; }));
    // CSM mode keys channel 3 on every overflow, flag or no flag.
    ym.reg(0, 0x46, 0x00); // channel 3 operator 3 (slot 8): TL 0
    ym.reg(0, 0x56, 0x1F); // AR 31
    ym.reg(0, 0x27, 0x81);
    ym.samples(8);
    EXPECT_EQ(ym.chip.read_status() & 1, 0);
    EXPECT_TRUE(ym.chip.csm);
    EXPECT_TRUE(std::all_of(ym.chip.csm_key_on.begin(), ym.chip.csm_key_on.end(), [](bool on) { return on; }));
    EXPECT_TRUE(ym.chip.operators[8].csm_mode);
    EXPECT_FALSE(ym.chip.operators[8].key);
    EXPECT_LT(ym.chip.operators[8].level, 1023);
}

TEST(Ym2612, ResetEmptiesTheQueueAndKeepsNothingElse)
{
    YmFixture ym;
    ym.sine_on_channel_0(1000, 4);
    ym.reg(0, 0x30, 0x05);
    ym.chip.reset();
    EXPECT_TRUE(ym.chip.events.empty());
    EXPECT_EQ(ym.chip.now, 0);
    EXPECT_EQ(ym.chip.operators[18].level, 1023);
    EXPECT_EQ(ym.chip.operators[18].pm_cache, 255);
    EXPECT_TRUE(ym.chip.channels[3].pan_left && ym.chip.channels[3].pan_right);
    EXPECT_TRUE(ym.chip.ladder);
    ym.out.clear();
    ym.samples(4);
    EXPECT_EQ(test::mix_value(ym.out[0]), 72);
}

TEST(Ym2612, IdleTimerRunsSkipToTheSameCounters)
{
    // One chip runs its timers a step at a time (a status read after every step), the other
    // only at each sample, where idle stretches are skipped whole.
    YmFixture stepped;
    YmFixture skipped;
    for (auto* ym : { &stepped, &skipped }) {
        ym->reg(0, 0x24, 0xE0);
        ym->reg(0, 0x26, 0xF8);
        ym->reg(0, 0x27, 0x8F); // CSM, both timers loaded and flagged
    }
    for (int sample = 0; sample < 3000; ++sample) {
        for (int step = 0; step < 24; ++step) {
            stepped.steps(1);
            (void)stepped.chip.read_status();
        }
        skipped.samples(1);
        if (sample == 1500) {
            stepped.reg(0, 0x27, 0x3A);
            skipped.reg(0, 0x27, 0x3A);
        }
        (void)stepped.chip.read_status();
        (void)skipped.chip.read_status();
        ASSERT_EQ(stepped.chip.timer_a.counter, skipped.chip.timer_a.counter) << sample;
        ASSERT_EQ(stepped.chip.timer_b.counter, skipped.chip.timer_b.counter) << sample;
        ASSERT_EQ(stepped.chip.timer_b.prescaler, skipped.chip.timer_b.prescaler) << sample;
        ASSERT_EQ(stepped.chip.read_status(), skipped.chip.read_status()) << sample;
        ASSERT_EQ(stepped.chip.csm_key_on, skipped.chip.csm_key_on) << sample;
    }
    EXPECT_EQ(stepped.out, skipped.out);
}

namespace {

// advance() as the loop of its public pieces, a pass per sample with no shortcut.
void advance_pass_by_pass(ym2612::Ym2612& chip, uint64_t clocks, std::vector<float>& out)
{
    uint64_t total = chip.clock_phase + clocks;
    chip.clock_phase = uint32_t(total % 6);
    int64_t target = chip.now + int64_t(total / 6);
    while (target >= 24 * chip.sample_count + 36) {
        chip.now = 24 * chip.sample_count + 36;
        chip.run_timers(chip.now);
        if (chip.sample_count > 0)
            chip.synthesis_pass(chip.sample_count - 1);
        ym2612::StereoSample sample = chip.output_mix(chip.sample_count);
        out.push_back(float(sample.left) * 0.00021367522f);
        out.push_back(float(sample.right) * 0.00021367522f);
        ++chip.sample_count;
    }
    chip.now = target;
}

std::vector<uint8_t> saved(ym2612::Ym2612 const& chip)
{
    std::vector<uint8_t> out;
    core::StateWriter writer(out);
    chip.save_state(writer);
    return out;
}

}

TEST(Ym2612, SilentStretchesMatchPassByPass)
{
    // Notes that end, then long silences with the LFO moving phase-modulated operators, with
    // it stopped, with the timers counting and stopped; the chip's shortcut over silent stretches
    // must give the same samples and the same state as a pass at a time.
    ym2612::Ym2612 fast;
    ym2612::Ym2612 reference;
    std::vector<float> fast_out;
    std::vector<float> reference_out;
    auto run = [&](uint64_t clocks) {
        fast.advance(clocks, fast_out);
        advance_pass_by_pass(reference, clocks, reference_out);
    };
    auto reg = [&](unsigned part, uint8_t address, uint8_t value) {
        for (auto* chip : { &fast, &reference }) {
            chip->write(part * 2, address);
            chip->write(part * 2 + 1, value);
        }
        run(6 * 32);
    };
    reg(0, 0x22, 0x0D);
    reg(0, 0x24, 0x80);
    reg(0, 0x26, 0xF0);
    reg(0, 0x27, 0x3F);
    for (uint8_t channel = 0; channel < 3; ++channel) {
        reg(0, uint8_t(0xB0 + channel), 0x07);
        reg(0, uint8_t(0xB4 + channel), uint8_t(0xC0 | (channel * 3)));
        reg(0, uint8_t(0xA4 + channel), uint8_t(0x20 + channel));
        reg(0, uint8_t(0xA0 + channel), uint8_t(0x55 * channel));
        for (uint8_t op = 0; op < 16; op += 4) {
            reg(0, uint8_t(0x30 + op + channel), uint8_t(0x11 * (op + 1)));
            reg(0, uint8_t(0x40 + op + channel), 0x10);
            reg(0, uint8_t(0x50 + op + channel), 0x1F);
            reg(0, uint8_t(0x80 + op + channel), 0x0F);
        }
    }
    for (int round = 0; round < 4; ++round) {
        for (uint8_t channel = 0; channel < 3; ++channel)
            reg(0, 0x28, uint8_t(0xF0 | channel));
        run(144 * 40 + 3);
        for (uint8_t channel = 0; channel < 3; ++channel)
            reg(0, 0x28, channel);
        for (uint64_t clocks : { 144 * 3000 + 5, 7, 144 * 1 + 1, 144 * 777 })
            run(clocks);
        if (round == 0)
            reg(0, 0x22, 0x00); // LFO stopped
        if (round == 1) {
            reg(0, 0x22, 0x0F);
            reg(0, 0x27, 0x30); // both timers stopped, their flags cleared
        }
        ASSERT_EQ(fast_out, reference_out) << round;
        ASSERT_EQ(saved(fast), saved(reference)) << round;
    }
}
