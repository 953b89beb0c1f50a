#include "rom_builder.h"

#include <gtest/gtest.h>

using namespace vorla;
using vorla::test::MdRom;

namespace {

std::vector<uint8_t> saved(md::MegaDriveCore const& machine)
{
    std::vector<uint8_t> state;
    machine.save_state(state);
    return state;
}

void run_frames(md::MegaDriveCore& machine, int count)
{
    std::vector<float> audio;
    for (int i = 0; i < count; ++i)
        machine.run_frame({}, audio);
}

// Offsets of the sections in an "MD01" state.
constexpr size_t m68k_at = 6;
constexpr size_t z80_at = m68k_at + 87;
constexpr size_t work_ram_at = z80_at + 45;
constexpr size_t vdp_at = work_ram_at + 65536 + 8192;
constexpr size_t vdp_size = 65787;

}

TEST(MdState, LayoutAndRoundTrip)
{
    MdRom rom;
    rom.sram(0xF8, 0x200001, 0x20000F);
    auto machine = rom.load();
    run_frames(*machine, 3);
    auto state = saved(*machine);
    ASSERT_EQ(std::string(state.begin(), state.begin() + 4), "MD01");
    EXPECT_EQ(std::string(state.begin() + m68k_at, state.begin() + m68k_at + 4), "M68K");
    EXPECT_EQ(std::string(state.begin() + z80_at, state.begin() + z80_at + 4), "Z80 ");
    EXPECT_EQ(std::string(state.begin() + vdp_at + vdp_size, state.begin() + vdp_at + vdp_size + 4), "YM26");
    // After the PSG (37): pads and lines (8), bank (4), bank registers (8), mapped (1), SRAM
    // blob (4 + 8), stall and two times (24), then the sound path.
    std::string text(state.begin(), state.end());
    size_t psg_at = text.rfind("SN76");
    ASSERT_NE(psg_at, std::string::npos);
    size_t blob_at = psg_at + 37 + 8 + 4 + 8 + 1;
    EXPECT_EQ(state[blob_at], 8);
    EXPECT_EQ(text.substr(blob_at + 12 + 24, 4), "MDAU");

    auto other = rom.load();
    core::StateReader reader(state);
    ASSERT_TRUE(other->load_state(reader).ok());
    EXPECT_EQ(saved(*other), state);
}

TEST(MdState, SramOfAnotherSizeIsRejectedAfterTheMachineWasLoaded)
{
    auto plain = MdRom().load();
    run_frames(*plain, 2);
    plain->work_ram[0x100] = 0x5A;
    auto state = saved(*plain);

    MdRom rom;
    rom.sram(0xF8, 0x200001, 0x203FFF);
    auto with_sram = rom.load();
    core::StateReader reader(state);
    auto loaded = with_sram->load_state(reader);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().text(), "save state has an invalid blob length");
    EXPECT_EQ(with_sram->work_ram[0x100], 0x5A) << "loaded as far as the blob";
}

TEST(MdState, BadZ80ModeLeavesTheZ80AsItWas)
{
    auto machine = MdRom().load();
    auto state = saved(*machine);
    state[z80_at + 6 + 8 + 18 + 4] = 3; // interrupt mode
    machine->m68k.d(0) = 0x1234;
    machine->z80.a = 0x42;
    core::StateReader reader(state);
    auto loaded = machine->load_state(reader);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().text(), "save state has an invalid Z80 interrupt mode");
    EXPECT_EQ(machine->z80.a, 0x42);
    EXPECT_EQ(machine->m68k.d(0), 0u) << "the 68000 section was loaded first";
}

TEST(MdState, TruncatedInsideVramLeavesVram)
{
    auto machine = MdRom().load();
    auto state = saved(*machine);
    state.resize(vdp_at + 1000);
    machine->vdp.vram[10] = 0x77;
    core::StateReader reader(state);
    auto loaded = machine->load_state(reader);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind(), core::StateError::Kind::Truncated);
    EXPECT_EQ(machine->vdp.vram[10], 0x77);
}

TEST(MdState, TimesAreRelativeToTheFrame)
{
    auto machine = MdRom().load();
    run_frames(*machine, 2);
    machine->m68k_time = machine->frame_base + 1234;
    machine->z80_time = machine->frame_base + 99;
    auto state = saved(*machine);
    run_frames(*machine, 5);
    core::StateReader reader(state);
    ASSERT_TRUE(machine->load_state(reader).ok());
    EXPECT_EQ(machine->m68k_time, machine->frame_base + 1234);
    EXPECT_EQ(machine->z80_time, machine->frame_base + 99);
    EXPECT_LT(machine->frame_base - machine->fm_time, 7u) << "less than a 68000 cycle behind";
    EXPECT_LT(machine->frame_base - machine->psg_time, 15u);
}
