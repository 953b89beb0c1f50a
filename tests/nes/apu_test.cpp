/*
 * Tests the NES APU model by stepping it one cycle at a time and writing its $4000 to $4017
 * registers. The tests cover length-counter timing, the frame sequencer's interrupt and five-step
 * mode, pulse muting and sweep, triangle freezing, and the DMC's level, fetches and interrupt.
 * They also cover samples per frame, resets, and the save-state record, which the state tests
 * patch at fixed byte offsets. run steps a set count of cycles, and run_to steps until apu.cycles
 * reaches a target. play_pulse leaves pulse 1 sounding, and saved serialises a unit through
 * StateWriter.
 */
#include "nes/apu.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorla;
using namespace vorla::nes;

namespace {

void run(Apu& apu, uint64_t cycles)
{
    for (uint64_t i = 0; i < cycles; ++i)
        apu.step();
}

void run_to(Apu& apu, uint64_t cycle)
{
    // If the unit is already at or past the target, no step is taken.
    while (apu.cycles < cycle)
        apu.step();
}

// Pulse 1 sounding: constant volume 15, duty 50 %, a long length, the given period.
void play_pulse(Apu& apu, uint16_t period)
{
    // The channel is enabled first, because a length load into a disabled channel is ignored.
    apu.write_register(0x4015, 0x01);
    // 0xBF sets duty 50 %, the length halt bit, constant volume and volume 15.
    apu.write_register(0x4000, 0xBF);
    apu.write_register(0x4002, uint8_t(period));
    // Bits 3 to 7 hold length index 1 (254); bits 0 to 2 carry the top three bits of the period.
    apu.write_register(0x4003, uint8_t(0x08 | (period >> 8)));
}

std::vector<uint8_t> saved(Apu const& apu)
{
    std::vector<uint8_t> out;
    core::StateWriter writer(out);
    apu.save_state(writer);
    return out;
}

// Byte offsets in the state record.
constexpr size_t pulse1_volume = 15;
// Multi-byte fields are little-endian, as the patch loop below writes them; each offset must match
// save_state's layout.
constexpr size_t dmc_rate = 108;
constexpr size_t dmc_bits = 130;
constexpr size_t frame_cycles = 134;
constexpr size_t frame_seq_start = 145;
constexpr size_t sample_position = 296;
constexpr size_t record_size = 332;

}

TEST(Apu, KernelPhasesSumToOneAndPeakAtTheCentre)
{
    auto const& kernel = impulse_kernel();
    // Each phase's taps sum to 1, so a constant input passes the resampler at its own level.
    for (size_t phase : { 0u, 1u, 128u, 255u }) {
        double sum = 0;
        for (float tap : kernel[phase])
            sum += tap;
        EXPECT_NEAR(sum, 1.0, 1e-5) << phase;
    }
    auto const& centred = kernel[0];
    // Phase 0 peaks at tap 16, the kernel's centre.
    EXPECT_EQ(std::max_element(centred.begin(), centred.end()) - centred.begin(), 16);
    EXPECT_FLOAT_EQ(Apu().mix_level, float(163.67 / (24329.0 / 45 + 100)));
}

TEST(Apu, LengthLoadsLandOneCycleLateUnlessAClockIntervenes)
{
    Apu apu;
    // The channel is disabled, so the counter stays 0 even after a step.
    apu.write_register(0x4003, 0x08); // disabled: ignored
    apu.step();
    EXPECT_EQ(apu.pulse1.len.counter, 0);

    apu.write_register(0x4015, 0x01);
    apu.write_register(0x4003, 0x08); // 254
    EXPECT_EQ(apu.pulse1.len.counter, 0);
    apu.step();
    // The load becomes visible only after one step.
    EXPECT_EQ(apu.pulse1.len.counter, 254);
    EXPECT_EQ(apu.read_status(0) & 0x01, 0x01);

    // A half-frame clock between the write and its update cancels the reload.
    run_to(apu, 14912);
    apu.write_register(0x4003, 0x00); // 10
    apu.step();
    // The step after cycle 14912 clocked the counter from 254 to 253 and dropped the pending load
    // of 10.
    EXPECT_EQ(apu.pulse1.len.counter, 253);
    // One cycle later it lands.
    apu.write_register(0x4003, 0x00);
    apu.step();
    EXPECT_EQ(apu.pulse1.len.counter, 10);

    apu.write_register(0x4015, 0x00);
    // Disabling the channel clears the counter at once, without the one-cycle delay.
    EXPECT_EQ(apu.pulse1.len.counter, 0);
    EXPECT_EQ(apu.read_status(0) & 0x01, 0);
}

TEST(Apu, FourStepFrameInterrupt)
{
    Apu apu;
    // The flags are sampled over the four steps from cycle 29827; irq() is still false before
    // them.
    run_to(apu, 29827);
    EXPECT_FALSE(apu.irq());
    std::vector<bool> flags;
    for (int i = 0; i < 4; ++i) {
        apu.step();
        flags.push_back(apu.frame_irq);
        // Reading clears it; the next two cycles raise it again.
        (void)apu.read_status(0);
    }
    EXPECT_EQ(flags, (std::vector<bool> { true, true, true, false }));

    // The inhibit bit clears the flag at once and keeps it down.
    run_to(apu, 29830 + 29829);
    // No status read has happened since the last flag, so the interrupt is pending at the second
    // sequence end.
    EXPECT_TRUE(apu.irq());
    apu.write_register(0x4017, 0x40);
    EXPECT_FALSE(apu.irq());
    run(apu, 60000);
    EXPECT_FALSE(apu.irq());
}

TEST(Apu, FiveStepWriteClocksThreeOrFourCyclesLater)
{
    for (uint64_t start : { 1000u, 1001u }) {
        Apu apu;
        play_pulse(apu, 0x100);
        // 0x9F clears the halt bit so the length counter can count down and show the clock.
        apu.write_register(0x4000, 0x9F); // no halt
        run_to(apu, start);
        uint8_t before = apu.pulse1.len.counter;
        // 0x80 selects five-step mode, whose write clocks the length counter after a delay; an
        // even write cycle takes 4 steps and an odd one takes 3.
        apu.write_register(0x4017, 0x80);
        int cycles = 0;
        while (apu.pulse1.len.counter == before && cycles < 10) {
            apu.step();
            ++cycles;
        }
        EXPECT_EQ(cycles, start % 2 ? 3 : 4) << start;
        EXPECT_TRUE(apu.five_step);
    }
}

TEST(Apu, PulseMutingAndSweep)
{
    struct {
        char const* name;
        uint16_t period;
        uint8_t shift;
        bool negate;
        uint8_t output;
    } cases[] = {
        { "period 7", 7, 0, false, 0 },
        { "period 8", 8, 1, false, 15 },
        { "target over 2047, sweep off", 0x7FF, 0, false, 0 },
        { "target 1536", 0x400, 1, false, 15 },
        { "negated target", 0x7FF, 0, true, 15 },
    };
    // Output is 15 only if the period is at least 8 and the target period + (period >> shift)
    // stays at or below 0x7FF; shift 0 adds the whole period (0x7FF + 0x7FF), while negation
    // subtracts.
    for (auto const& c : cases) {
        Pulse pulse;
        pulse.len.counter = 1;
        pulse.env.constant = true;
        pulse.env.volume = 15;
        // Duty 2 at step 1 gives a high waveform bit, so output reduces to volume 15 or mute.
        pulse.duty = 2;
        pulse.step = 1;
        pulse.period = c.period;
        pulse.sweep_shift = c.shift;
        pulse.sweep_negate = c.negate;
        EXPECT_EQ(pulse.output(), c.output) << c.name;
    }

    Apu apu;
    for (Pulse* pulse : { &apu.pulse1, &apu.pulse2 }) {
        pulse->period = 0x100;
        pulse->write(1, 0x89); // enabled, period 0, negate, shift 1
        pulse->sweep_divider = 0;
        pulse->sweep_reload = false;
        // Divider 0 and no reload make this clock apply the sweep: change 0x80, so ones'
        // complement pulse 1 gets 0x100 - 0x80 - 1 = 0x7F and pulse 2 gets 0x80.
        pulse->clock_sweep();
    }
    EXPECT_EQ(apu.pulse1.period, 0x7F);
    EXPECT_EQ(apu.pulse2.period, 0x80);
}

TEST(Apu, TriangleFreezesOnUltrasonicPeriods)
{
    Apu apu;
    apu.write_register(0x4015, 0x04);
    // 0xFF sets the control bit and linear reload 0x7F; the period 0x20 keeps the triangle
    // audible.
    apu.write_register(0x4008, 0xFF);
    apu.write_register(0x400A, 0x20);
    apu.write_register(0x400B, 0x08);
    // The linear counter loads at the first quarter-frame clock.
    run(apu, 8000);
    EXPECT_NE(apu.triangle.step, 0);
    // Period 1 is ultrasonic, so the triangle is taken off the schedule (apu_never) and its step
    // holds.
    apu.write_register(0x400A, 0x01);
    apu.write_register(0x400B, 0x08);
    run(apu, 100);
    EXPECT_EQ(apu.triangle.next_at, apu_never);
    uint8_t frozen = apu.triangle.step;
    run(apu, 1000);
    EXPECT_EQ(apu.triangle.step, frozen);
    apu.write_register(0x400A, 0x10);
    // An audible period reschedules the triangle for the very next cycle.
    EXPECT_EQ(apu.triangle.next_at, apu.cycles + 1);
    run(apu, 1000);
    EXPECT_NE(apu.triangle.step, frozen);
}

TEST(Apu, DmcLevelStaysWithinItsRange)
{
    struct {
        uint8_t start;
        uint8_t byte;
        uint8_t end;
    } cases[] = { { 125, 0xFF, 127 }, { 124, 0xFF, 126 }, { 3, 0x00, 1 }, { 2, 0x00, 0 }, { 64, 0x0F, 64 }, { 64, 0xFF, 80 } };
    for (auto const& c : cases) {
        Apu apu;
        apu.write_register(0x4010, 0x0F);
        apu.write_register(0x4011, c.start);
        // Enabling with an empty sample buffer raises a fetch request at once; dmc_fill answers it
        // in place of the CPU's read.
        apu.write_register(0x4015, 0x10);
        ASSERT_TRUE(apu.dmc.dma_request);
        apu.dmc_fill(c.byte);
        EXPECT_FALSE(apu.dmc.dma_request);
        // Eight silent bits at the start rate, then the byte's eight bits.
        run(apu, 8 * 428 + 8 * 54 + 60);
        EXPECT_EQ(apu.dmc.level, c.end) << int(c.start) << " " << int(c.byte);
    }
}

TEST(Apu, DmcFetchesWrapAndInterrupt)
{
    Apu apu;
    apu.write_register(0x4010, 0x80); // interrupt enabled
    // The start is 0xC000 + 0xFF x 64 = 0xFFC0, and $4013 = 4 gives 4 x 16 + 1 = 65 bytes.
    apu.write_register(0x4012, 0xFF); // $FFC0
    apu.write_register(0x4013, 0x04); // 65 bytes
    apu.write_register(0x4015, 0x10);
    EXPECT_EQ(apu.dmc.addr, 0xFFC0);
    for (int i = 0; i < 64; ++i)
        apu.dmc_fill(0);
    // The fetch address wraps from 0xFFFF to 0x8000, not to 0.
    EXPECT_EQ(apu.dmc.addr, 0x8000);
    EXPECT_EQ(apu.dmc.remaining, 1);
    EXPECT_EQ(apu.read_status(0) & 0x10, 0x10);
    apu.dmc_fill(0);
    EXPECT_TRUE(apu.irq());
    // The status read answers bit 5 from the bus and clears only the frame flag.
    EXPECT_EQ(apu.read_status(0xFF), 0xA0);
    EXPECT_TRUE(apu.irq());
    // Writing $4015 clears the DMC interrupt.
    apu.write_register(0x4015, 0x00);
    EXPECT_FALSE(apu.irq());

    // A looping sample starts over instead.
    apu.write_register(0x4010, 0x40);
    apu.write_register(0x4013, 0x00);
    apu.write_register(0x4015, 0x10);
    apu.dmc_fill(0);
    // With loop set, the last byte reloads the $4012 start address and a length of 1 instead of
    // raising the interrupt.
    EXPECT_EQ(apu.dmc.addr, 0xFFC0);
    EXPECT_EQ(apu.dmc.remaining, 1);
    EXPECT_FALSE(apu.irq());
}

TEST(Apu, FramesOfSamples)
{
    Apu apu;
    std::vector<float> audio;
    run(apu, 29781);
    apu.finish_frame(audio);
    // 352 / 13125 stereo pairs per cycle: 29781 x 352 / 13125 = 798 pairs, 1596 floats, silent
    // before any channel sounds.
    EXPECT_EQ(audio.size(), 2 * (29781 * 352 / 13125));
    for (float sample : audio)
        EXPECT_EQ(sample, 0.0f);

    play_pulse(apu, 0xFD); // about 440 Hz
    audio.clear();
    run(apu, 29781);
    apu.finish_frame(audio);
    ASSERT_EQ(audio.size() % 2, 0u);
    float peak = 0;
    for (size_t i = 0; i < audio.size(); i += 2) {
        // Left and right are interleaved and equal.
        EXPECT_EQ(audio[i], audio[i + 1]);
        peak = std::max(peak, std::abs(audio[i]));
    }
    EXPECT_GT(peak, 0.02f);
    EXPECT_LT(peak, 1.0f);

    // Three frames without a frame step: the ring guard filters early, never past the buffer.
    audio.clear();
    run(apu, 3 * 29781);
    // Without a frame step, out_count is held at out_size.
    EXPECT_LE(apu.out_count, Apu::out_size);
    apu.finish_frame(audio);
    EXPECT_LE(audio.size(), 2 * Apu::out_size);
    EXPECT_EQ(apu.out_count, 0u);
}

TEST(Apu, ResetsSilenceAndRestart)
{
    Apu apu;
    play_pulse(apu, 0x100);
    apu.write_register(0x4017, 0x80);
    run(apu, 1001);
    apu.soft_reset();
    EXPECT_EQ(apu.pulse1.len.counter, 0);
    EXPECT_EQ(apu.fc_value, 0x80);
    // soft_reset silences the length counters, keeps the $4017 value 0x80, and rounds the clock
    // down to even before adding 4.
    EXPECT_EQ(apu.reset_at, (apu.cycles & ~1ull) + 4);

    apu.power_on();
    EXPECT_EQ(apu.cycles, 0u);
    EXPECT_EQ(apu.sample_pos, 0u);
    EXPECT_FALSE(apu.five_step);
    // Only pulse 1 uses ones' complement negation, as the sweep test above also shows.
    EXPECT_TRUE(apu.pulse1.ones_complement);
    EXPECT_FALSE(apu.pulse2.ones_complement);
}

TEST(ApuState, RoundTripContinuesIdentically)
{
    Apu apu;
    play_pulse(apu, 0x123);
    apu.write_register(0x400C, 0x3F);
    apu.write_register(0x400E, 0x04);
    // 0x19 enables pulse 1, noise and the DMC.
    apu.write_register(0x4015, 0x19);
    apu.write_register(0x400F, 0x08);
    apu.write_register(0x4010, 0x0A);
    std::vector<float> ignored;
    run(apu, 10000);
    apu.finish_frame(ignored);
    // Any outstanding DMC fetch is served before the state is saved.
    if (apu.dmc.dma_request)
        apu.dmc_fill(0x5A);

    auto state = saved(apu);
    ASSERT_EQ(state.size(), record_size);
    Apu copy;
    // The extra byte checks that loading stops at exactly record_size.
    state.push_back(0xEE);
    core::StateReader reader(state);
    ASSERT_TRUE(copy.load_state(reader));
    EXPECT_EQ(reader.position(), record_size);
    state.pop_back();
    // Saving the copy again gives identical bytes.
    EXPECT_EQ(saved(copy), state);

    std::vector<float> original_audio;
    std::vector<float> copy_audio;
    // Both units receive the same DMC bytes, the low byte of the step index, so their three frames
    // of audio must match.
    for (Apu* unit : { &apu, &copy }) {
        auto& audio = unit == &apu ? original_audio : copy_audio;
        for (int frame = 0; frame < 3; ++frame) {
            for (int i = 0; i < 29781; ++i) {
                unit->step();
                if (unit->dmc.dma_request)
                    unit->dmc_fill(uint8_t(i));
            }
            unit->finish_frame(audio);
        }
    }
    EXPECT_EQ(original_audio, copy_audio);
}

TEST(ApuState, RejectsImpossibleValuesAndMasksTheRest)
{
    Apu apu;
    run(apu, 50000); // sequence restarted at 29830, sample index 1340
    std::vector<float> ignored;
    apu.finish_frame(ignored);
    ASSERT_EQ(apu.seq_start, 29830u);
    // 50000 x 352 / 13125 = 1340, so finish_frame brought the sample position up to the clock's
    // index.
    ASSERT_EQ(apu.sample_pos, 1340u);
    auto good = saved(apu);
    struct {
        char const* name;
        size_t at;
        uint64_t value;
        int width;
        char const* text;
    } cases[] = {
        { "DMC rate 0", dmc_rate, 0, 2, "save state has an invalid DMC timer" },
        { "DMC bits 0", dmc_bits, 0, 1, "save state has an invalid DMC bit count" },
        { "DMC bits 9", dmc_bits, 9, 1, "save state has an invalid DMC bit count" },
        { "cycles behind the sequence", frame_seq_start, 50001, 8, "save state has an invalid APU frame counter" },
        { "sequence past its last step", frame_cycles, 29830 + 29831, 8, "save state has an invalid APU frame counter" },
        { "filter ahead of the clock", sample_position, 1341, 8, "save state has an invalid APU sample position" },
        { "filter more than a frame behind", sample_position, 1340 - 800, 8, "save state has an invalid APU sample position" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = good;
        for (int i = 0; i < c.width; ++i)
            state[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
        Apu target;
        core::StateReader reader(state);
        auto status = target.load_state(reader);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().text(), c.text);
    }

    // An envelope volume beyond a nibble would index past the mixing table.
    auto state = good;
    state[pulse1_volume] = 0xFF;
    Apu masked;
    core::StateReader reader(state);
    ASSERT_TRUE(masked.load_state(reader));
    // An out-of-range volume is masked to its nibble, not rejected.
    EXPECT_EQ(masked.pulse1.env.volume, 15);

    // A clock so far on that the sample index would overflow.
    state = good;
    for (size_t at : { frame_cycles, frame_seq_start })
        state[at + 6] = 0x40;
    core::StateReader far_reader(state);
    auto far = masked.load_state(far_reader);
    ASSERT_FALSE(far);
    EXPECT_EQ(far.error().text(), "save state has an invalid APU sample position");

    // Cut anywhere, a load fails as truncated and leaves a unit whose clock, sequence,
    // filter position and schedule agree, whatever it had before.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Apu target;
        // The target runs a few cycles first, so it has state that a partial load could disturb.
        run(target, 3);
        core::StateReader short_reader { std::span<uint8_t const>(good).first(cut) };
        auto status = target.load_state(short_reader);
        ASSERT_FALSE(status) << cut;
        EXPECT_EQ(status.error().kind(), core::StateError::Kind::Truncated) << cut;
        // This is the same sample index formula as in FramesOfSamples.
        uint64_t index = target.cycles * 352 / 13125;
        ASSERT_LE(target.sample_pos, index) << cut;
        ASSERT_LE(index - target.sample_pos, 800u) << cut;
        ASSERT_LE(target.cycles - target.seq_start, 29830u) << cut;
        ASSERT_GT(target.next_event, target.cycles) << cut;
        // The unit must keep stepping and producing a frame after the failed load.
        run(target, 2000);
        target.finish_frame(ignored);
    }
}
