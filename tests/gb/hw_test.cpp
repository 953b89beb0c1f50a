/*
 * Exercises the hardware side of the machine, namely memory map, register read-backs, OAM DMA,
 * timer, serial, CGB HDMA and speed switch, and idle skipping, on DMG or CGB cores from
 * build_core. Most tests drive GbHardware directly with read, write and tick, one machine cycle
 * per tick, and inspect its fields such as wram, tima, int_flag and frame_clock, never executing
 * instructions. The idle tests instead call the CPU's step on a halted core and compare clocks
 * with a core ticked cycle by cycle.
 */
#include "gb/hw.h"

#include "rom_builder.h"

#include <gtest/gtest.h>

namespace vorla::test {

using gb::GbHardware;

namespace {

std::unique_ptr<gb::GameBoyCore> dmg() { return build_core({}); }
// A header colour flag of 0xC0 makes the built core a CGB.
std::unique_ptr<gb::GameBoyCore> cgb() { return build_core({ .colour_flag = 0xC0 }); }

void ticks(GbHardware& hw, int count)
{
    for (int i = 0; i < count; ++i)
        hw.tick();
}

// Ticks until `done` holds; the number of ticks, or -1 after `limit`.
template<class Done>
int ticks_until(GbHardware& hw, Done done, int limit = 200000)
{
    // Counting starts at 1, so a success is always positive and -1 marks a timeout; callers
    // therefore check with ASSERT_GT(..., 0).
    for (int i = 1; i <= limit; ++i) {
        hw.tick();
        if (done())
            return i;
    }
    return -1;
}

}

TEST(GbMemoryMap, WorkRamBanksAndEcho)
{
    auto core = cgb();
    auto& hw = core->hw;
    hw.write(0xFF70, 0);
    // SVBK keeps only its bank bits; the unused upper bits read as 1, so writing 0 reads 0xF8.
    EXPECT_EQ(hw.read(0xFF70), 0xF8);
    hw.write(0xD123, 0x11);
    // Bank 0 maps to bank 1, so the byte written with 0 selected is still there with 1 selected.
    hw.write(0xFF70, 1);
    EXPECT_EQ(hw.read(0xD123), 0x11) << "bank 0 selects bank 1";
    hw.write(0xFF70, 5);
    hw.write(0xD123, 0x55);
    // The echo area E000–FDFF mirrors C000–DDFF, banked half included; bank 5 lies at wram offset
    // 5 × 4096.
    EXPECT_EQ(hw.read(0xF123), 0x55);
    EXPECT_EQ(hw.wram[5 * 4096 + 0x123], 0x55);
    hw.write(0xC123, 0x77);
    EXPECT_EQ(hw.read(0xE123), 0x77);
    // A write to the top of the echo area, FDFF, lands at DDFF.
    hw.write(0xFDFF, 0x66);
    EXPECT_EQ(hw.read(0xDDFF), 0x66);
}

TEST(GbMemoryMap, RegisterReadBacks)
{
    auto core = dmg();
    auto& hw = core->hw;
    EXPECT_EQ(hw.read(0xFEA0), 0x00);
    EXPECT_EQ(hw.read(0xFEFF), 0x00);
    // These registers are absent on the DMG; writes are dropped and reads return 0xFF.
    for (uint16_t address : { 0xFF03, 0xFF4E, 0xFF4D, 0xFF55, 0xFF70, 0xFF72, 0xFF75, 0xFF76, 0xFF77, 0xFF4F, 0xFF6C }) {
        hw.write(address, 0x00);
        EXPECT_EQ(hw.read(address), 0xFF) << std::hex << address;
    }
    hw.write(0xFF02, 0x00);
    EXPECT_EQ(hw.read(0xFF02), 0x7E) << "SC bit 1 reads 1 on the DMG";
    hw.write(0xFFFF, 0xFF);
    EXPECT_EQ(hw.read(0xFFFF), 0xFF);
    hw.write(0xFF0F, 0x00);
    // IF has five request bits; the upper three always read 1.
    EXPECT_EQ(hw.read(0xFF0F), 0xE0);
    hw.write(0xFF44, 0x55);
    // LY cannot be written from the bus.
    EXPECT_NE(hw.read(0xFF44), 0x55);

    auto colour = cgb();
    auto& c = colour->hw;
    // On the CGB FF72 keeps the full byte, while FF75 stores only bits 4–6 (undoc_regs[3] holds
    // 0x70) and reads the other bits as 1.
    c.write(0xFF72, 0xAB);
    c.write(0xFF75, 0xFF);
    EXPECT_EQ(c.read(0xFF72), 0xAB);
    EXPECT_EQ(c.read(0xFF75), 0xFF);
    EXPECT_EQ(c.undoc_regs[3], 0x70);
    c.write(0xFF4D, 0x01);
    // KEY1 with the switch armed reads 0x7F: speed bit 7 clear, bit 0 set, the rest 1. VBK reads
    // 0xFE, bank 0 with the upper bits set.
    EXPECT_EQ(c.read(0xFF4D), 0x7F);
    EXPECT_EQ(c.read(0xFF4F), 0xFE);
}

TEST(GbMemoryMap, PictureUnitLocksVramAndOam)
{
    auto core = dmg();
    auto& hw = core->hw;
    // OAM is locked in mode 2: writes are dropped and reads give 0xFF.
    ASSERT_GT(ticks_until(hw, [&] { return hw.ppu.mode == 2; }), 0);
    hw.write(0xFE00, 0x12);
    EXPECT_EQ(hw.ppu.oam[0], 0x00) << "mode 2 drops OAM writes";
    EXPECT_EQ(hw.read(0xFE00), 0xFF);
    // At StepModeThree, between dot 80 and 81, OAM accepts writes again and VRAM still reads 0xFF
    // but accepts writes.
    ASSERT_GT(ticks_until(hw, [&] { return hw.ppu.step_state == gb::StepModeThree; }), 0);
    hw.write(0xFE00, 0x34);
    EXPECT_EQ(hw.ppu.oam[0], 0x34) << "except between dot 80 and 81";
    EXPECT_EQ(hw.read(0x8000), 0xFF);
    hw.write(0x8000, 0x56);
    EXPECT_EQ(hw.ppu.vram[0], 0x56);

    // Mode 3 locks VRAM both ways until mode 0.
    ASSERT_GT(ticks_until(hw, [&] { return hw.ppu.mode == 3; }), 0);
    hw.write(0x8000, 0x78);
    EXPECT_EQ(hw.ppu.vram[0], 0x56);
    EXPECT_EQ(hw.read(0x8000), 0xFF);
    ASSERT_GT(ticks_until(hw, [&] { return hw.ppu.mode == 0; }), 0);
    EXPECT_EQ(hw.read(0x8000), 0x56);
}

TEST(GbOamDma, CopiesFromTwoCyclesAfterTheWrite)
{
    auto core = dmg();
    auto& hw = core->hw;
    // The LCD is switched off so the picture unit locks neither VRAM nor OAM, and only the DMA
    // decides what OAM reads give.
    hw.write(0xFF40, 0x00);
    for (int i = 0; i < 160; ++i)
        hw.wram[0x100 + i] = uint8_t(i + 1);
    hw.write(0xFF46, 0xE1);
    EXPECT_EQ(hw.read(0xFF46), 0xE1);
    hw.tick();
    EXPECT_EQ(hw.read(0xFE00), 0x00);
    // 1 tick after the write OAM is still readable; from tick 2 it reads 0xFF while the DMA owns
    // it.
    hw.tick();
    EXPECT_EQ(hw.read(0xFE00), 0xFF) << "OAM is the DMA's from the second cycle";
    EXPECT_EQ(hw.read(0xC000), 0x00) << "other memory stays reachable";
    // After 161 ticks the transfer is still running; tick 162 finishes all 160 bytes.
    ticks(hw, 159);
    EXPECT_EQ(hw.read(0xFE9F), 0xFF);
    hw.tick();
    EXPECT_EQ(hw.read(0xFE00), 1) << "an E1xx source reads work RAM";
    EXPECT_EQ(hw.read(0xFE9F), 160);
}

TEST(GbTimer, CountsAndOverflows)
{
    auto core = dmg();
    auto& hw = core->hw;
    // TAC 5 enables the timer at its fastest rate; TIMA is set to 0xFE so it overflows within a
    // few steps.
    hw.write(0xFF07, 0x05);
    hw.write(0xFF04, 0);
    hw.write(0xFF05, 0xFE);
    hw.write(0xFF06, 0x42);
    EXPECT_EQ(ticks_until(hw, [&] { return hw.tima == 0xFF; }), 4) << "TAC 5 counts every 4 machine cycles";
    hw.int_flag = 0;
    // Four more ticks take TIMA from 0xFF through the wrap; for that one cycle it reads 0 and no
    // request is raised.
    ticks(hw, 4);
    EXPECT_EQ(hw.read(0xFF05), 0x00) << "reads 0 in the cycle of the wrap";
    EXPECT_FALSE(hw.int_flag & gb::interrupt::Timer);
    // One cycle later TIMA is loaded from TMA (0x42) and the timer request is set.
    hw.tick();
    EXPECT_EQ(hw.read(0xFF05), 0x42);
    EXPECT_TRUE(hw.int_flag & gb::interrupt::Timer);
    hw.write(0xFF05, 0x99);
    EXPECT_EQ(hw.read(0xFF05), 0x42) << "a write in the reload cycle is ignored";
    // In the reload cycle a TMA write is copied straight into TIMA as well.
    hw.write(0xFF06, 0x43);
    EXPECT_EQ(hw.read(0xFF05), 0x43) << "and TMA passes through";

    // A write in the cycle of the wrap cancels reload and interrupt.
    hw.tick();
    // One tick later the reload cycle is over; TIMA is set to 0xFF so the next increment wraps.
    hw.write(0xFF05, 0xFF);
    ASSERT_GT(ticks_until(hw, [&] { return hw.tima == 0; }), 0);
    hw.int_flag = 0;
    // A TIMA write in the wrap cycle overrides the pending reload and suppresses the request.
    hw.write(0xFF05, 0x10);
    hw.tick();
    EXPECT_EQ(hw.read(0xFF05), 0x10);
    EXPECT_FALSE(hw.int_flag & gb::interrupt::Timer);
}

TEST(GbTimer, DividerAndTacEdgesCount)
{
    // ticks is chosen so the TAC 5 tap bit is 1 after 2 ticks and 0 after 1, following the case
    // names. Writes to DIV or TAC that turn the tapped input from 1 to 0 count one increment; with
    // the input already 0 nothing changes.
    struct Case {
        char const* name;
        uint8_t tac_before;
        int ticks;
        uint16_t write_address;
        uint8_t value;
        uint8_t increments;
    };
    Case const cases[] = {
        { "DIV reset while the tap bit is 1", 0x05, 2, 0xFF04, 0, 1 },
        { "DIV reset while the tap bit is 0", 0x05, 1, 0xFF04, 0, 0 },
        { "timer disabled while the tap bit is 1", 0x05, 2, 0xFF07, 0x01, 1 },
        { "tap moved to a 0 bit", 0x05, 2, 0xFF07, 0x04, 1 },
        { "timer disabled while the tap bit is 0", 0x05, 1, 0xFF07, 0x00, 0 },
        { "disabled timer stays disabled", 0x01, 2, 0xFF07, 0x00, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = dmg();
        auto& hw = core->hw;
        hw.write(0xFF07, c.tac_before);
        hw.write(0xFF04, 0);
        hw.write(0xFF05, 0x20);
        ticks(hw, c.ticks);
        hw.write(c.write_address, c.value);
        EXPECT_EQ(hw.read(0xFF05), 0x20 + c.increments);
    }
}

TEST(GbSerial, InternalClockShiftsOutAByte)
{
    auto core = dmg();
    auto& hw = core->hw;
    hw.write(0xFF01, 0x00);
    // SC 0x81 starts a transfer on the internal clock with SB 0x00.
    hw.write(0xFF02, 0x81);
    hw.int_flag = 0;
    int taken = ticks_until(hw, [&] { return !(hw.read(0xFF02) & 0x80); });
    // Eight bits at 128 cycles each; the lower bound allows the first bit period to be shorter
    // than a full one.
    EXPECT_GT(taken, 7 * 128);
    EXPECT_LE(taken, 8 * 128);
    // 1 bits are shifted in as the zeros go out, leaving SB at 0xFF.
    EXPECT_EQ(hw.read(0xFF01), 0xFF);
    EXPECT_TRUE(hw.int_flag & gb::interrupt::Serial);

    hw.write(0xFF02, 0x80);
    ticks(hw, 4000);
    // SC 0x80 waits on an external clock that never ticks; bit 7 stays set, bit 0 clear, the rest
    // read 1.
    EXPECT_EQ(hw.read(0xFF02), 0xFE) << "an external-clock transfer never moves";
}

TEST(GbHdma, GeneralAndHblankCopies)
{
    auto core = cgb();
    auto& hw = core->hw;
    for (int i = 0; i < 32; ++i)
        hw.wram[i] = uint8_t(0xA0 + i);
    // Source C00F has its low nibble masked to C000; destination E010 keeps only its low bits
    // within VRAM, giving vram offset 0x10.
    for (auto [address, value] : { std::pair { 0xFF51, 0xC0 }, { 0xFF52, 0x0F }, { 0xFF53, 0xE0 }, { 0xFF54, 0x10 } })
        hw.write(uint16_t(address), uint8_t(value));
    uint32_t before = hw.frame_clock;
    // HDMA5 0x01 asks for a general copy of 0x01 + 1 = 2 blocks of 16 bytes; 64 clocks are 16
    // machine cycles, 8 per block.
    hw.write(0xFF55, 0x01);
    EXPECT_EQ(hw.frame_clock - before, 2 * 32u) << "each 16-byte block takes 8 cycles";
    // A finished copy reads 0xFF.
    EXPECT_EQ(hw.read(0xFF55), 0xFF);
    EXPECT_EQ(hw.ppu.vram[0x10], 0xA0) << "source low nibble and destination high bits masked";
    EXPECT_EQ(hw.ppu.vram[0x2F], 0xA0 + 31);

    // An HBlank copy cancelled before any HBlank reports the blocks left.
    hw.write(0xFF55, 0x83);
    EXPECT_TRUE(hw.hdma_active);
    hw.write(0xFF55, 0x00);
    EXPECT_EQ(hw.read(0xFF55), 0x83);
    EXPECT_FALSE(hw.hdma_active);

    // One block per HBlank.
    hw.write(0xFF55, 0x81);
    ASSERT_GT(ticks_until(hw, [&] { return hw.read(0xFF55) == 0x00; }), 0);
    ASSERT_GT(ticks_until(hw, [&] { return hw.read(0xFF55) == 0xFF; }), 0);
    EXPECT_FALSE(hw.hdma_active);
}

TEST(GbSpeed, StopSwitchesToDoubleSpeed)
{
    auto core = cgb();
    auto& hw = core->hw;
    // KEY1 bit 0 arms the speed switch, which the following stop() performs.
    hw.write(0xFF4D, 0x01);
    uint32_t before = hw.frame_clock;
    EXPECT_FALSE(hw.stop());
    // KEY1 now reports double speed with the arm bit cleared, and each machine cycle takes 2
    // clocks.
    EXPECT_EQ(hw.read(0xFF4D), 0xFE);
    EXPECT_EQ(hw.cycle_clocks, 2u);
    // The switch lasts 2050 machine cycles, 4100 clocks at the new rate; the divider runs from 0
    // during it and reads 32 (0x20), one step per 64 machine cycles.
    EXPECT_EQ(hw.frame_clock - before, 2050u * 2);
    EXPECT_EQ(hw.read(0xFF04), 0x20);

    // TAC 5 still counts every 4 machine cycles: 8 clocks now.
    hw.write(0xFF07, 0x05);
    hw.write(0xFF04, 0);
    hw.write(0xFF05, 0);
    before = hw.frame_clock;
    ASSERT_GT(ticks_until(hw, [&] { return hw.tima == 1; }), 0);
    EXPECT_EQ(hw.frame_clock - before, 8u);
}

TEST(GbIdle, SkippingKeepsEveryEventInItsCycle)
{
    auto halted = dmg();
    auto ticked = dmg();
    for (auto* core : { halted.get(), ticked.get() }) {
        // TAC 4 with TIMA 0xFA overflows after six increments at the slowest rate, long enough
        // that skipping matters.
        core->hw.write(0xFF07, 0x04);
        core->hw.write(0xFF05, 0xFA);
        core->hw.int_enable = gb::interrupt::Timer;
        core->hw.int_flag = 0;
    }
    // Only this core halts; the other reaches the same request by single ticks, giving the
    // reference clock.
    halted->cpu.halted = true;
    int steps = 0;
    while (halted->cpu.halted && steps < 100000) {
        halted->cpu.step(halted->hw);
        ++steps;
    }
    ASSERT_GT(ticks_until(ticked->hw, [&] { return ticked->hw.int_flag & gb::interrupt::Timer; }), 0);
    EXPECT_EQ(halted->hw.frame_clock, ticked->hw.frame_clock) << "woken in the cycle of the request";
    EXPECT_LT(steps, 200) << "the halted CPU skips from event to event";
}

TEST(GbIdle, HaltedWithTheLcdOffReachesTheFrameEndQuickly)
{
    auto core = dmg();
    // With the LCD off the picture unit raises no line events, so a halted CPU can skip far within
    // the frame.
    core->hw.write(0xFF40, 0x00);
    core->cpu.halted = true;
    int steps = 0;
    while (core->frame_running()) {
        core->cpu.step(core->hw);
        ++steps;
    }
    EXPECT_LT(steps, 20) << "a step per frame-sequencer edge, then the blank frame";
    EXPECT_TRUE(core->hw.ppu.frame_ready);
}

}
