#include "rom_builder.h"

#include "m68k/m68k.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorla;
using vorla::test::MdRom;

namespace {

// Enables interrupts and loops; the level-4 handler counts into 0xFF0000 and the level-6
// handler into 0xFF0002.
MdRom counting_rom(char const* region = "U")
{
    MdRom rom;
    rom.region(region);
    rom.code(0x200, { 0x46FC, 0x2000, 0x60FE });
    rom.interrupt(4, 0x300, { 0x5279, 0x00FF, 0x0000, 0x4E73 });
    rom.interrupt(6, 0x320, { 0x5279, 0x00FF, 0x0002, 0x4E73 });
    return rom;
}

uint16_t ram_word(md::MegaDriveCore& machine, uint32_t address)
{
    return machine.read_word(0xFF0000 | address);
}

void run_frames(md::MegaDriveCore& machine, int count)
{
    std::vector<float> audio;
    for (int i = 0; i < count; ++i)
        machine.run_frame({}, audio);
}

}

TEST(MdMachine, InfoAndFirstPicture)
{
    struct Case {
        char const* region;
        double fps;
    } const cases[] = { { "U", 53693175.0 / 896040.0 }, { "E", 53203424.0 / 1070460.0 }, { "J", 53693175.0 / 896040.0 } };
    for (auto const& c : cases) {
        auto core = md::MegaDriveCore::create(MdRom().region(c.region).bytes);
        ASSERT_TRUE(core.ok());
        auto info = core.value()->info();
        EXPECT_DOUBLE_EQ(info.fps, c.fps);
        EXPECT_EQ(info.sample_rate, 48000u);
        EXPECT_EQ(info.system_kind, core::SystemKind::MegaDrive);
        auto view = core.value()->frame_view();
        EXPECT_EQ(view.width, 320u);
        EXPECT_EQ(view.height, 224u);
        EXPECT_EQ(view.stride, 320u);
        EXPECT_EQ(view.pixel_count, 153600u);
        EXPECT_FLOAT_EQ(view.aspect, 4.0f / 3.0f);
        EXPECT_TRUE(std::all_of(view.pixels, view.pixels + view.pixel_count, [](uint32_t p) { return p == 0xFF000000; }));
        EXPECT_TRUE(core.value()->supports_save_states());
        EXPECT_FALSE(core.value()->take_quit_request());
    }
}

TEST(MdMachine, InterruptsPerFrame)
{
    struct Case {
        uint8_t counter;
        uint16_t per_frame;
    } const cases[] = { { 0, 225 }, { 255, 0 }, { 1, 112 } };
    for (auto const& c : cases) {
        auto machine = counting_rom().load();
        machine->vdp.regs[0] = 0x10;
        machine->vdp.regs[1] = 0x64;
        machine->vdp.regs[10] = c.counter;
        run_frames(*machine, 2);
        uint16_t hints = ram_word(*machine, 0), vints = ram_word(*machine, 2);
        run_frames(*machine, 1);
        EXPECT_EQ(uint16_t(ram_word(*machine, 0) - hints), c.per_frame) << int(c.counter);
        EXPECT_EQ(uint16_t(ram_word(*machine, 2) - vints), 1);
    }
}

TEST(MdMachine, PalTimingAndPictureSizeFixedPerFrame)
{
    auto machine = counting_rom("E").load();
    EXPECT_EQ(machine->read_word(0xC00004) & 1, 1);
    std::vector<float> audio;
    machine->run_frame({}, audio);
    EXPECT_EQ(machine->frame_base, 313u * 3420);
    audio.clear();
    machine->run_frame({}, audio);
    EXPECT_NEAR(double(audio.size()) / 2, 48000.0 / 49.7015, 2.0);

    machine->vdp.regs[1] = 0x4C; // 240 lines, written during a frame
    EXPECT_EQ(machine->vdp.height, 224u);
    machine->run_frame({}, audio);
    EXPECT_EQ(machine->frame_view().height, 240u);
    machine->vdp.regs[12] = 0x87; // interlace mode 2
    machine->run_frame({}, audio);
    EXPECT_EQ(machine->frame_view().height, 480u);
}

TEST(MdMachine, HeldZ80FollowsThe68000AndStallsAreSpentUpToTheTarget)
{
    auto machine = MdRom().load();
    machine->busreq = true;
    machine->z80_reset = false;
    uint16_t pc = machine->z80.pc;
    run_frames(*machine, 1);
    EXPECT_EQ(machine->z80.pc, pc);
    EXPECT_GE(machine->z80_time, machine->frame_base);

    machine->dma_stall = 1000;
    uint64_t start = machine->m68k_time;
    machine->run_until(start + 100);
    EXPECT_EQ(machine->m68k_time, start + 105) << "rounded up to whole 68000 cycles";
    EXPECT_EQ(machine->dma_stall, 985u);
}

TEST(MdMachine, AudioAccumulatesAndStaysAligned)
{
    auto machine = MdRom().load();
    run_frames(*machine, 1); // the resamplers' delay is filled during the first frame
    std::vector<float> audio { 0.5f };
    machine->run_frame({}, audio);
    EXPECT_EQ(audio[0], 0.5f) << "earlier contents stay";
    size_t first = audio.size() - 1;
    EXPECT_NEAR(double(first) / 2, 801.0, 2.0);
    EXPECT_EQ(first % 2, 0u);
    EXPECT_TRUE(machine->fm_out.empty());
    EXPECT_TRUE(machine->psg_out.empty());
}

TEST(MdMachine, ResetKinds)
{
    auto machine = counting_rom().load();
    run_frames(*machine, 2);
    auto picture = std::vector<uint32_t>(machine->output);
    machine->vdp.vram[100] = 7;
    machine->work_ram[5] = 9;
    machine->psg.volume[0] = 3;
    machine->busreq = true;
    machine->z80_reset = false;
    machine->reset(core::ResetKind::Soft);
    EXPECT_EQ(machine->vdp.vram[100], 7);
    EXPECT_EQ(machine->work_ram[5], 9);
    EXPECT_EQ(machine->psg.volume[0], 3);
    EXPECT_TRUE(machine->busreq);
    EXPECT_TRUE(machine->z80_reset);
    EXPECT_EQ(machine->m68k.pc, 0x200u);
    EXPECT_EQ(machine->output, picture);

    machine->reset(core::ResetKind::Hard);
    EXPECT_EQ(machine->vdp.vram[100], 0);
    EXPECT_EQ(machine->work_ram[5], 0);
    EXPECT_EQ(machine->psg.volume[0], 15);
    EXPECT_FALSE(machine->busreq);
    EXPECT_TRUE(machine->z80_reset);
    EXPECT_EQ(machine->output, picture);
}

TEST(MdMachine, BatteryIsTheSram)
{
    EXPECT_FALSE(MdRom().load()->battery());
    auto no_sram = MdRom().load();
    no_sram->load_battery(std::vector<uint8_t>(10, 1)); // nothing to take it

    MdRom rom;
    rom.sram(0xF8, 0x200001, 0x20000F); // 8 bytes
    auto machine = rom.load();
    ASSERT_TRUE(machine->battery());
    EXPECT_EQ(machine->battery()->size(), 8u);
    machine->load_battery(std::vector<uint8_t> { 1, 2, 3 });
    EXPECT_EQ(machine->read_byte(0x200005), 3);
    EXPECT_EQ(machine->read_byte(0x200007), 0xFF);
    machine->load_battery(std::vector<uint8_t>(20, 4));
    EXPECT_EQ(machine->read_byte(0x20000F), 4);
}

TEST(MdMachine, TimesAreRebasedLongBeforeTheyWrap)
{
    auto machine = counting_rom().load();
    run_frames(*machine, 1);
    uint64_t offset = md::rebase_threshold;
    machine->frame_base += offset;
    machine->m68k_time += offset;
    machine->z80_time += offset;
    machine->fm_time += offset;
    machine->psg_time += offset;
    uint16_t before = ram_word(*machine, 2);
    run_frames(*machine, 1);
    EXPECT_EQ(machine->frame_base, 0u);
    EXPECT_LT(machine->m68k_time, 3420u * 10);
    run_frames(*machine, 1);
    EXPECT_EQ(uint16_t(ram_word(*machine, 2) - before), 0) << "interrupts off: the program never enabled vint";
    EXPECT_EQ(machine->frame_base, 262u * 3420);
}

TEST(MdMachine, HoldingTheZ80RestartsItsProgram)
{
    // Each driver stores its number at 0x1000 and then loops on the JR at 0x0005.
    auto load_driver = [](md::MegaDriveCore& machine, uint8_t number) {
        uint8_t const program[] = { 0x3E, number, 0x32, 0x00, 0x10, 0x18, 0xFE };
        for (size_t i = 0; i < sizeof program; ++i)
            machine.write_byte(0xA00000 + uint32_t(i), program[i]);
    };
    auto machine = MdRom().load();
    load_driver(*machine, 1);
    machine->write_word(0xA11200, 0x0100); // release: the first driver runs
    run_frames(*machine, 1);
    EXPECT_EQ(machine->z80_memory[0x1000], 1);
    EXPECT_EQ(machine->z80.pc, 0x0005);

    machine->write_word(0xA11200, 0x0000); // hold, load another driver, release
    load_driver(*machine, 2);
    machine->write_word(0xA11200, 0x0100);
    run_frames(*machine, 1);
    EXPECT_EQ(machine->z80_memory[0x1000], 2) << "the second driver starts from its first instruction";
}

TEST(MdMachine, HardResetIsPowerOn)
{
    // Above 4 MiB: bank registers, and battery RAM that starts hidden.
    MdRom rom(0x400000 + 0x1000);
    rom.sram(0xF8, 0x200001, 0x203FFF);
    rom.code(0x200, { 0x46FC, 0x2000, 0x60FE });
    auto fresh = rom.load();
    auto machine = rom.load();
    run_frames(*machine, 3);
    for (uint32_t address = 0xA130F3; address <= 0xA130FF; address += 2)
        machine->write_byte(address, 0x3F);
    machine->write_byte(0xA130F1, 1);
    machine->write_byte(0xA10003, 0x00);
    machine->write_byte(0xA10009, 0x40);
    machine->write_byte(0xA1000B, 0x7F);
    (void)machine->read_word(0xA10000);
    machine->dma_stall = 5000;
    machine->z80.ix = 0x1234;
    machine->m68k.d(3) = 0xDEADBEEF;
    machine->m68k.other_sp = 0x1234;
    machine->write_byte(0xA11200, 1);
    machine->busreq = true;
    machine->write_byte(0x200001, 0x5A); // the battery RAM keeps its contents

    machine->reset(core::ResetKind::Hard);
    EXPECT_EQ(machine->bank_regs, fresh->bank_regs);
    EXPECT_FALSE(machine->sram->mapped);
    EXPECT_EQ(machine->pad1.data, 0x40);
    EXPECT_EQ(machine->open_bus, 0);
    EXPECT_EQ(machine->sram->bytes[0], 0x5A);
    machine->sram->bytes[0] = 0xFF;
    // Every saved field of the machine, up to the CPUs' places in the frame, is as at power-on.
    std::vector<uint8_t> after, power_on;
    machine->save_state(after);
    fresh->save_state(power_on);
    size_t times_at = std::string(power_on.begin(), power_on.end()).rfind("MDAU") - 16;
    ASSERT_EQ(std::string(after.begin(), after.end()).rfind("MDAU") - 16, times_at);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + ptrdiff_t(times_at), power_on.begin()));
}

TEST(MdMachine, AudioKeepsEveryResampledPair)
{
    auto machine = MdRom().load();
    // A tone on the PSG.
    machine->write_byte(0xC00011, 0x8F), machine->write_byte(0xC00011, 0x03), machine->write_byte(0xC00011, 0x90);
    uint64_t pairs = 0;
    std::vector<float> audio;
    for (int frame = 0; frame < 600; ++frame) {
        audio.clear();
        machine->run_frame({}, audio);
        pairs += audio.size() / 2;
    }
    // What each resampler gives for all the chip samples so far: output k is centred on input
    // half - 1 + k x step and needs `half` inputs beyond it.
    auto produced = [](ym2612::Resampler const& resampler, uint64_t inputs) -> uint64_t {
        uint64_t half = resampler.taps() / 2;
        if (inputs <= half)
            return 0;
        return (((inputs - half) << 32) + resampler.step() - 1) / resampler.step();
    };
    uint64_t fm_inputs = uint64_t(machine->ym.sample_count);
    uint64_t psg_inputs = machine->psg_time / md::z80_clock_divider / 16;
    uint64_t expected = std::min(produced(machine->fm_resampler, fm_inputs), produced(machine->psg_resampler, psg_inputs));
    EXPECT_EQ(pairs, expected);
    EXPECT_NEAR(double(pairs), 600 * 48000.0 / (53693175.0 / 896040.0), 40.0);
}

namespace {

// run_until as the plain alternation of single steps, whichever CPU is behind, with none of
// the scheduler's shortcuts.
void run_until_step_by_step(md::MegaDriveCore& machine, uint64_t target)
{
    for (;;) {
        bool z80_turn = machine.m68k_time >= target || machine.z80_time < machine.m68k_time;
        if (z80_turn && machine.z80_time >= target)
            return;
        if (z80_turn && (machine.z80_reset || machine.busreq)) {
            machine.z80_time = std::max(machine.z80_time + 15, std::min(target, machine.m68k_time));
        } else if (z80_turn) {
            machine.z80.int_line = machine.z80_time < machine.vint_line_end;
            machine.bus_time = machine.z80_time;
            machine.z80_time += uint64_t(std::max(machine.z80.step(machine), 1)) * 15;
        } else if (machine.dma_stall > 0) {
            uint64_t cycles = std::min((target - machine.m68k_time + 6) / 7, machine.dma_stall);
            machine.dma_stall -= cycles;
            machine.m68k_time += cycles * 7;
        } else {
            auto& vdp = machine.vdp;
            machine.m68k.set_ipl(vdp.vint_pending && vdp.vint_enabled() ? 6 : vdp.hint_pending && vdp.hint_enabled() ? 4 : 0);
            machine.bus_time = machine.m68k_time;
            machine.m68k.cycles = 0;
            machine.m68k.step(machine);
            machine.m68k_time += uint64_t(std::max(machine.m68k.cycles, 1)) * 7;
        }
    }
}

std::vector<uint8_t> saved(md::MegaDriveCore const& machine)
{
    std::vector<uint8_t> out;
    machine.save_state(out);
    return out;
}

}

TEST(MdMachine, AnIdleZ80IsCaughtUpBeforeItsBusRequestOrReset)
{
    // The Z80 spins on a JP to itself while the 68000 counts; the 68000 then takes the bus,
    // swaps in a program that stores R and spins on a JR, gives the bus back, and later
    // holds and releases the reset. Every count of the Z80's idle steps shows in R.
    MdRom rom;
    std::vector<uint16_t> code;
    auto put_byte = [&](uint32_t address, uint8_t value) {
        code.insert(code.end(), { 0x13FC, value, uint16_t(address >> 16), uint16_t(address) });
    };
    auto put_word = [&](uint32_t address, uint16_t value) {
        code.insert(code.end(), { 0x33FC, value, uint16_t(address >> 16), uint16_t(address) });
    };
    auto delay = [&](uint8_t count) { code.insert(code.end(), { uint16_t(0x7000 | count), 0x51C8, 0xFFFE }); };
    for (auto [at, value] : { std::pair { 0u, 0xC3 }, { 1u, 0x00 }, { 2u, 0x00 } })
        put_byte(0xA00000 + at, uint8_t(value));
    put_word(0xA11200, 0x0100); // release the reset: the Z80 spins
    for (uint8_t round = 0; round < 3; ++round) {
        delay(uint8_t(37 + 11 * round));
        put_word(0xA11100, 0x0100); // take the bus
        uint8_t const program[] = { 0xED, 0x5F, 0x32, uint8_t(0x10 + round), 0x01, 0x18, 0xFE };
        for (uint8_t i = 0; i < sizeof program; ++i)
            put_byte(0xA00000 + i, program[i]);
        put_byte(0xA00100, 0);
        put_word(0xA11100, 0x0000); // give it back: the Z80 stores R and spins on the JR
        delay(uint8_t(5 + round));
        put_word(0xA11200, 0x0000); // hold the reset, then release it
        delay(3);
        put_word(0xA11200, 0x0100);
    }
    code.push_back(0x60FE);
    for (size_t i = 0; i < code.size(); ++i)
        rom.code(0x200 + 2 * i, { code[i] });

    auto fast = rom.load();
    auto reference = rom.load();
    for (uint64_t target = 700; target < 120000; target += 700 + target % 977) {
        fast->run_until(target);
        run_until_step_by_step(*reference, target);
        ASSERT_EQ(fast->z80_time, reference->z80_time) << target;
        ASSERT_EQ(fast->m68k_time, reference->m68k_time) << target;
        ASSERT_EQ(saved(*fast), saved(*reference)) << target;
    }
    EXPECT_EQ(fast->z80.pc, 0x0005);
    EXPECT_NE(fast->z80_memory[0x0110] | fast->z80_memory[0x0111] | fast->z80_memory[0x0112], 0);
}

TEST(MdMachine, WaitingLoopsCountedAtOnceKeepTheir68000Timing)
{
    // The 68000 waits for the vertical blank to start (status read into a register), to end
    // (status tested in place) and for H-blank, storing the HV counter after each wait, with both
    // interrupts counting into RAM. With the Z80 on a JP to itself the waiting rounds are
    // counted at once; with it busy (INC A, JR back) everything is stepped. The 68000's side
    // must come out the same to the clock.
    auto build = [](std::initializer_list<uint8_t> z80_program) {
        std::vector<uint16_t> code;
        uint32_t z80_address = 0xA00000;
        for (uint8_t byte : z80_program)
            code.insert(code.end(), { 0x13FC, byte, uint16_t(z80_address >> 16), uint16_t(z80_address++) });
        code.insert(code.end(), { 0x33FC, 0x0100, 0x00A1, 0x1200 }); // release the Z80
        for (uint16_t reg : { 0x8014, 0x8164, 0x8A20, 0x8C81 })
            code.insert(code.end(), { 0x33FC, reg, 0x00C0, 0x0004 });
        code.insert(code.end(), { 0x41F9, 0x00C0, 0x0004, 0x43F9, 0x00FF, 0x0100, 0x46FC, 0x2000 });
        code.insert(code.end(), {
                                    0x3210, 0x0801, 0x0003, 0x67F8, // wait: MOVE.W (A0),D1; BTST #3,D1; BEQ.S wait
                                    0x32F9, 0x00C0, 0x0008,         // MOVE.W $C00008,(A1)+
                                    0x0810, 0x0003, 0x66FA,         // wait: BTST #3,(A0); BNE.S wait
                                    0x32F9, 0x00C0, 0x0008,         // MOVE.W $C00008,(A1)+
                                    0x3210, 0x0801, 0x0002, 0x67F8, // wait for H-blank likewise
                                    0x32F9, 0x00C0, 0x0008,         // MOVE.W $C00008,(A1)+
                                    0x60D6,                         // BRA.S to the first wait
                                });
        MdRom rom;
        for (size_t i = 0; i < code.size(); ++i)
            rom.code(0x200 + 2 * i, { code[i] });
        rom.interrupt(4, 0x800, { 0x5279, 0x00FF, 0x0002, 0x4E73 });
        rom.interrupt(6, 0x820, { 0x5279, 0x00FF, 0x0000, 0x4E73 });
        return rom.load();
    };
    auto counted = build({ 0xC3, 0x00, 0x00 });
    auto stepped = build({ 0x3C, 0x18, 0xFD });
    for (int frame = 0; frame < 12; ++frame) {
        run_frames(*counted, 1);
        run_frames(*stepped, 1);
        ASSERT_EQ(counted->m68k_time, stepped->m68k_time) << frame;
        ASSERT_TRUE(counted->m68k == stepped->m68k) << frame;
        ASSERT_EQ(counted->work_ram, stepped->work_ram) << frame;
    }
    // Targets that fall anywhere in a line, as a caller of run_until may choose.
    uint64_t target = counted->m68k_time;
    for (int k = 0; k < 60; ++k) {
        target += 211 + 37 * uint64_t(k % 7);
        counted->run_until(target);
        stepped->run_until(target);
        ASSERT_EQ(counted->m68k_time, stepped->m68k_time) << k;
        ASSERT_TRUE(counted->m68k == stepped->m68k) << k;
        ASSERT_EQ(counted->work_ram, stepped->work_ram) << k;
    }
    EXPECT_GE(ram_word(*counted, 0), 10) << "vertical interrupts";
    EXPECT_GT(ram_word(*counted, 2), 50) << "horizontal interrupts";
    EXPECT_NE(ram_word(*counted, 0x100 + 2 * 16), 0) << "the waits ended and stored their times";
}
