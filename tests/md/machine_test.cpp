#include "rom_builder.h"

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
