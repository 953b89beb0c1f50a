/*
 * Drives the Game Boy sound unit through ApuRig, which powers it up, passes each register access
 * the shared clock `now`, and moves the frame sequencer forward in 8192-clock steps. Tests check
 * register values in two ways: through reads, and through public channel state such as lengths,
 * enable flags, duty and wave positions, the LFSR and envelope volume. They cover power-up values,
 * read masks, power-off rules, length and sweep quirks, wave-channel fetch timing and DMG/CGB
 * differences. The last three tests run end_frame and StepBuffer directly to check how many audio
 * frames one video frame yields, how a mixer step decays through the high-pass filter, and how
 * kernel rows sum.
 */
#include "gb/apu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::test {

using gb::GbApu;

namespace {

// Keeps an APU together with the clock it runs at. A test moves time by adding to `now` before its
// next access, because each read or write is stamped with that clock.
struct ApuRig {
    explicit ApuRig(bool cgb = false)
        : apu(cgb)
    {
        // Expectations for reads in every test start from the values power_up sets.
        apu.power_up();
    }
    void write(uint16_t address, uint8_t value) { apu.write_register(address, value, now); }
    // A read brings the channels up to `now`, so several tests read 0xFF26 only to advance the APU
    // before they inspect its state.
    uint8_t read(uint16_t address) { return apu.read_register(address, now); }
    // Frame-sequencer steps, each 8192 clocks apart.
    void sequence(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            // The clock moves before each tick, so the sequencer and any later access see the same
            // time.
            now += 8192;
            apu.frame_sequencer_tick(now);
        }
    }

    GbApu apu;
    uint32_t now { 0 };
};

}

// First checks the values read right after power_up. Then it writes 0 to every register from
// 0xFF10 to 0xFF25, so each read shows only the bits that read back as 1.
TEST(GbApu, RegistersAfterPowerUp)
{
    ApuRig rig;
    struct Case {
        uint16_t address;
        uint8_t value;
    };
    for (auto c : { Case { 0xFF26, 0xF1 }, Case { 0xFF10, 0x80 }, Case { 0xFF14, 0xBF }, Case { 0xFF30, 0x84 },
             Case { 0xFF1A, 0x7F }, Case { 0xFF15, 0xFF }, Case { 0xFF27, 0xFF }, Case { 0xFF24, 0x77 }, Case { 0xFF25, 0xF3 } })
        EXPECT_EQ(rig.read(c.address), c.value) << std::hex << c.address;
    EXPECT_EQ(ApuRig(true).read(0xFF31), 0xFF) << "the CGB's wave RAM starts 00 FF";

    // Writing 0 everywhere shows the read masks.
    constexpr uint8_t masks[] = { 0x80, 0x3F, 0x00, 0xFF, 0xBF, 0xFF, 0x3F, 0x00, 0xFF, 0xBF, 0x7F, 0xFF, 0x9F, 0xFF, 0xBF,
        0xFF, 0xFF, 0x00, 0x00, 0xBF, 0x00, 0x00 };
    // masks is indexed by address - 0xFF10, one entry for each of the 22 addresses up to 0xFF25.
    // For example, 0xFF14 is index 4 and must read 0xBF.
    for (uint16_t address = 0xFF10; address <= 0xFF25; ++address)
        rig.write(address, 0);
    for (uint16_t address = 0xFF10; address <= 0xFF25; ++address)
        EXPECT_EQ(rig.read(address), masks[address - 0xFF10]) << std::hex << address;
    // The power bit and bits 4-6 stay set. The low status bit that read 1 at power-up is clear
    // once the registers are zeroed.
    EXPECT_EQ(rig.read(0xFF26), 0xF0);
}

TEST(GbApu, PowerUpRestartsTheSequence)
{
    ApuRig rig;
    rig.sequence(3);
    // What a console reset does: the sequence starts again at a step that clocks the lengths.
    rig.apu.power_up();
    EXPECT_EQ(rig.apu.sequencer_step, 0);
    // Writes length 1, volume 15 with the DAC on, then a trigger with length enabled, which turns
    // on the status bit 0x02 in 0xFF26.
    rig.write(0xFF16, 0x3F);
    rig.write(0xFF17, 0xF0);
    rig.write(0xFF19, 0xC0);
    EXPECT_EQ(rig.read(0xFF26) & 0x02, 0x02);
    rig.sequence(1);
    EXPECT_EQ(rig.read(0xFF26) & 0x02, 0x00) << "length 1 runs out at the first step";
}

// Clears bit 7 of 0xFF26 and checks what survives. Reads fall back to their masks. Loaded lengths
// stay on the DMG and are 64 on the CGB. While the unit is off, only length writes take effect,
// and only on the DMG.
TEST(GbApu, PowerOffKeepsLengthsOnlyOnTheDmg)
{
    for (bool cgb : { false, true }) {
        SCOPED_TRACE(cgb ? "CGB" : "DMG");
        ApuRig rig(cgb);
        // The length is 64 minus the low six bits: 0x3E gives 64 - 62 = 2, 0x3C gives 4 and 0x3F
        // gives 1.
        rig.write(0xFF11, 0x3E); // length 2
        rig.write(0xFF26, 0x00);
        // 0x70 is the power-on reading 0xF0 with bit 7 clear and every channel status bit clear.
        EXPECT_EQ(rig.read(0xFF26), 0x70);
        EXPECT_EQ(rig.read(0xFF11), 0x3F) << "registers read back as zero";
        EXPECT_EQ(rig.apu.square1.length, cgb ? 64 : 2);
        rig.write(0xFF16, 0x3C);
        EXPECT_EQ(rig.apu.square2.length, cgb ? 64 : 4) << "length writes while off reach only the DMG";
        rig.write(0xFF12, 0xF0);
        EXPECT_FALSE(rig.apu.square1.dac) << "other writes while off are ignored";

        // Power-on restarts the sequence: the first step clocks the lengths.
        rig.write(0xFF26, 0x80);
        rig.write(0xFF16, 0x3F); // length 1
        rig.write(0xFF17, 0xF0);
        rig.write(0xFF19, 0xC0);
        EXPECT_TRUE(rig.apu.square2.enabled);
        rig.sequence(1);
        EXPECT_FALSE(rig.apu.square2.enabled);
    }
}

// After an odd number of sequencer steps, enabling length on 0xFF19 clocks the length once at the
// write. Without a trigger, 1 falls to 0 and disables the channel. With a trigger, the emptied
// length reloads and is then clocked down to 63. After an even number of steps there is no extra
// clock and the length stays 1.
TEST(GbApu, LengthEnableQuirk)
{
    struct Case {
        char const* name;
        int steps_before;
        uint8_t nr24;
        bool enabled;
        uint16_t length;
    };
    Case const cases[] = {
        { "odd step without trigger disables", 1, 0x40, false, 0 },
        { "even step leaves it", 2, 0x40, true, 1 },
        { "odd step with trigger reloads 63", 1, 0xC0, true, 63 },
        { "even step with trigger keeps the length", 2, 0xC0, true, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ApuRig rig;
        rig.write(0xFF17, 0xF0);
        // This trigger runs with length disabled, so the steps taken before the write under test
        // leave the length at 1.
        rig.write(0xFF19, 0x80);
        rig.write(0xFF16, 0x3F); // length 1
        rig.sequence(c.steps_before);
        rig.write(0xFF19, c.nr24);
        EXPECT_EQ(rig.apu.square2.enabled, c.enabled);
        EXPECT_EQ(rig.apu.square2.length, c.length);
    }
}

// 0xFF10 = 0x11 sets sweep period 1 and shift 1 in add mode. 0x19 is the same with bit 3 set,
// which selects negate mode, as negate_used shows.
TEST(GbApu, SweepOverflowAndNegateSwitch)
{
    ApuRig rig;
    rig.write(0xFF12, 0xF0);
    // 0xFF13 = 0xFF together with the low bits 7 of 0xFF14 gives frequency 0x7FF, the largest
    // 11-bit value. A later write of 0x84 gives 0x4FF.
    rig.write(0xFF13, 0xFF);
    rig.write(0xFF10, 0x11);
    rig.write(0xFF14, 0x87);
    EXPECT_FALSE(rig.apu.square1.enabled) << "0x7FF plus itself overflows at the trigger";

    // This trigger runs while sweep is still in add mode with frequency 0x4FF. The second trigger
    // then makes a negating calculation, which is what sets negate_used.
    rig.write(0xFF14, 0x84);
    rig.write(0xFF10, 0x19);
    rig.write(0xFF14, 0x84);
    EXPECT_TRUE(rig.apu.square1.enabled);
    EXPECT_TRUE(rig.apu.square1.negate_used);
    rig.write(0xFF10, 0x11);
    EXPECT_FALSE(rig.apu.square1.enabled) << "leaving negate mode after a negating calculation";
}

// Retriggering channel 2 keeps duty_pos where the elapsed time put it instead of resetting it.
// Each duty step lasts (2048 - 0x700) * 4 = 1024 clocks.
TEST(GbApu, TriggerKeepsTheDutyPosition)
{
    ApuRig rig;
    rig.write(0xFF17, 0xF0);
    rig.write(0xFF18, 0x00);
    rig.write(0xFF19, 0x87);
    rig.now += 3 * 1024 + 1; // three periods of (2048 - 0x700) * 4
    rig.write(0xFF19, 0x87);
    EXPECT_EQ(rig.apu.square2.duty_pos, 3);
}

// Fills wave RAM, plays it at 512 clocks per sample, and stops two clocks short of a fetch. This
// tests reads while playing and the retrigger copy the DMG makes.
TEST(GbApu, WaveChannelQuirks)
{
    for (bool cgb : { false, true }) {
        SCOPED_TRACE(cgb ? "CGB" : "DMG");
        ApuRig rig(cgb);
        // Byte i holds i * 0x11, so each value names its own index; for example, byte 4 holds
        // 0x44.
        for (uint16_t i = 0; i < 16; ++i)
            rig.write(uint16_t(0xFF30 + i), uint8_t(i * 0x11));
        rig.write(0xFF1A, 0x80);
        rig.write(0xFF1D, 0x00);
        rig.write(0xFF1E, 0x87); // period (2048 - 0x700) * 2 = 512 clocks
        // This stops two clocks before position 9 is fetched: the timer reads 2, as the assertion
        // requires.
        rig.now += 6 + 512 * 9 - 2;
        rig.read(0xFF26);
        ASSERT_EQ(rig.apu.wave.timer, 2u);
        // On the CGB, the read returns the byte under position 8, which is byte 4 = 0x44.
        EXPECT_EQ(rig.read(0xFF30), cgb ? 0x44 : 0xFF) << "the DMG reaches the playing byte only at a fetch";
        rig.write(0xFF1E, 0x87);
        // Position 8 is about to become 9, in byte 4: bytes 4-7 are copied to 0-3 on the DMG.
        EXPECT_EQ(rig.apu.wave_ram[0], cgb ? 0x00 : 0x44);
        EXPECT_EQ(rig.apu.wave_ram[3], cgb ? 0x33 : 0x77);

        // 6 + 512 lands exactly on a fetch clock of the retriggered channel. At that clock both
        // models return the playing byte, whatever byte 0 holds on each.
        rig.now += 6 + 512;
        EXPECT_EQ(rig.read(0xFF3F), rig.apu.wave_ram[0]) << "in the clock of a fetch the playing byte answers";
    }
}

// 0xFF22 = 0xE0 gives shift 14 (0xE0 >> 4). The LFSR stays the same through 100000 clocks, while
// shift 0 changes it within 100 clocks.
TEST(GbApu, NoiseStopsAtShiftFourteen)
{
    ApuRig rig;
    rig.write(0xFF21, 0xF0);
    rig.write(0xFF22, 0xE0);
    rig.write(0xFF23, 0x80);
    uint16_t lfsr = rig.apu.noise.lfsr;
    rig.now += 100000;
    rig.read(0xFF26);
    EXPECT_EQ(rig.apu.noise.lfsr, lfsr);
    rig.write(0xFF22, 0x00);
    rig.write(0xFF23, 0x80);
    rig.now += 100;
    rig.read(0xFF26);
    EXPECT_NE(rig.apu.noise.lfsr, lfsr);
}

// On the DMG, writing 0xFF17 while channel 2 plays changes the live volume: 8 becomes 9 with the
// first write, then 5 with the second. The CGB takes the same writes and keeps volume 8.
TEST(GbApu, EnvelopeQuirkOnTheDmg)
{
    ApuRig rig;
    rig.write(0xFF17, 0x80); // volume 8, decreasing, period 0
    rig.write(0xFF19, 0x80);
    ASSERT_EQ(rig.apu.square2.envelope.volume, 8);
    rig.write(0xFF17, 0x81);
    EXPECT_EQ(rig.apu.square2.envelope.volume, 9) << "period 0 and running: +1";
    rig.write(0xFF17, 0x89);
    EXPECT_EQ(rig.apu.square2.envelope.volume, 5) << "decreasing: +2, and a direction change negates: (-11) & 15";
    ApuRig cgb(true);
    cgb.write(0xFF17, 0x80);
    cgb.write(0xFF19, 0x80);
    cgb.write(0xFF17, 0x89);
    EXPECT_EQ(cgb.apu.square2.envelope.volume, 8);
}

// end_frame turns the clocks of one frame into 48000 Hz stereo frames. 70224 clocks are about
// 803.6 frames, so each call yields 803 or 804, with the fraction carried into the next call.
TEST(GbStepBuffer, FramesPerVideoFrame)
{
    GbApu apu(false);
    apu.power_up();
    std::vector<float> out;
    size_t total = 0;
    for (int frame = 0; frame < 5; ++frame) {
        out.clear();
        apu.end_frame(70224, out);
        EXPECT_TRUE(out.size() == 2 * 803 || out.size() == 2 * 804);
        total += out.size() / 2;
        if (frame == 0) {
            for (float sample : out)
                ASSERT_EQ(sample, 0.0f) << "the post-boot level is absorbed";
        }
    }
    EXPECT_EQ(total, 4018u) << "48000 * 70224 / 4194304 * 5 = 4018.1";

    out.clear();
    // 4194304 clocks would be 48000 frames; output for a single call stops at 2560.
    apu.end_frame(4194304, out);
    EXPECT_EQ(out.size(), 2u * 2560) << "an overlong frame is cut";
}

// After power_up each side's mixer level is -1. Writing 0 to 0xFF24 moves the contribution to
// -0.03125. The step of +0.21875 means the contribution before the write was -0.25.
TEST(GbStepBuffer, MixerStepsDecayThroughTheHighPass)
{
    GbApu apu(false);
    apu.power_up();
    ASSERT_EQ(apu.levels[0], -1.0f);
    apu.write_register(0xFF24, 0x00, 0);
    EXPECT_FLOAT_EQ(apu.contributions[0].left, -0.03125f);
    std::vector<float> out;
    apu.end_frame(70224, out);
    // A step of +0.21875 on both sides, then geometric decay by the filter factor.
    float peak = 0;
    size_t peak_at = 0;
    // Left and right must match sample for sample, and the peak must come within the first 40
    // output frames.
    for (size_t i = 0; i < out.size(); i += 2) {
        EXPECT_EQ(out[i], out[i + 1]);
        if (out[i] > peak) {
            peak = out[i];
            peak_at = i / 2;
        }
    }
    EXPECT_NEAR(peak, 0.21875f, 0.02f);
    EXPECT_LT(peak_at, 40u);
    size_t last = out.size() - 2;
    // Once the step is over, each output frame is the one before it times the filter factor
    // 0.99633664.
    EXPECT_NEAR(out[last] / out[last - 2], 0.99633664f, 1e-5);
}

// Wherever the step lands within a sample (t of 0, 1, 7 or 44), the kernel row written must sum to
// the step's height on each side, so constant input passes unchanged.
TEST(GbStepBuffer, KernelRowsPassDc)
{
    gb::StepBuffer buffer(false);
    for (uint32_t t : { 0u, 1u, 7u, 44u }) {
        buffer.clear();
        buffer.add_step(t, { 1.0f, -0.5f });
        float left = 0, right = 0;
        for (unsigned i = 0; i < gb::StepBuffer::frames; ++i) {
            left += buffer.buffer[2 * i];
            right += buffer.buffer[2 * i + 1];
        }
        EXPECT_NEAR(left, 1.0f, 1e-5);
        EXPECT_NEAR(right, -0.5f, 1e-5);
    }
}

}
