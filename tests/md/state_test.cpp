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

TEST(MdState, MachineLayoutWithoutTheSoundPathLoads)
{
    auto machine = MdRom().load();
    run_frames(*machine, 2);
    auto state = saved(*machine);
    size_t sound_at = std::string(state.begin(), state.end()).rfind("MDAU");
    ASSERT_NE(sound_at, std::string::npos);

    // The machine's layout alone, then the same followed by bytes that are not the sound path.
    std::vector<uint8_t> bare(state.begin(), state.begin() + sound_at);
    std::vector<uint8_t> trailing = bare;
    trailing.insert(trailing.end(), { 'J', 'U', 'N', 'K', 1, 0, 9, 9 });
    for (auto const* stream : { &bare, &trailing }) {
        auto other = MdRom().load();
        run_frames(*other, 3);
        other->work_ram[0x200] = 0x99;
        core::StateReader reader(*stream);
        auto loaded = other->load_state(reader);
        ASSERT_TRUE(loaded.ok()) << loaded.error().text();
        EXPECT_EQ(other->work_ram[0x200], machine->work_ram[0x200]);
        EXPECT_EQ(other->fm_time, other->frame_base) << "the chips restart at the frame start";
        EXPECT_EQ(other->psg_time, other->frame_base);
    }

    // A sound path that is there but cut short is still an error.
    std::vector<uint8_t> cut(state.begin(), state.begin() + sound_at + 8);
    auto other = MdRom().load();
    core::StateReader reader(cut);
    EXPECT_EQ(other->load_state(reader).error().kind(), core::StateError::Kind::Truncated);
}

TEST(MdState, ValuesOutOfRangeAreRefusedBeforeTheyAreStored)
{
    auto machine = MdRom().load();
    run_frames(*machine, 2);
    auto state = saved(*machine);
    std::string text(state.begin(), state.end());
    size_t pads_at = text.rfind("SN76") + 37;
    size_t times_at = text.rfind("MDAU") - 16;
    auto put_u64 = [](std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
        for (int i = 0; i < 8; ++i)
            bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    struct Case {
        size_t at;
        uint64_t value;
        size_t width;
        char const* label;
    } const cases[] = {
        { pads_at + 2, 5, 1, "pad counter" },
        { pads_at + 5, 0xFF, 1, "pad counter" },
        { times_at, 262 * 3420 + 1, 8, "CPU time" },
        { times_at + 8, uint64_t(1) << 63, 8, "CPU time" },
    };
    for (auto const& c : cases) {
        auto broken = state;
        if (c.width == 1)
            broken[c.at] = uint8_t(c.value);
        else
            put_u64(broken, c.at, c.value);
        auto other = MdRom().load();
        uint64_t m68k_time = other->m68k_time;
        core::StateReader reader(broken);
        auto loaded = other->load_state(reader);
        ASSERT_FALSE(loaded.ok()) << c.label;
        EXPECT_EQ(loaded.error().text(), std::string("save state has an invalid ") + c.label);
        EXPECT_LE(other->pad1.th_count, 4);
        EXPECT_LE(other->pad2.th_count, 4);
        EXPECT_EQ(other->m68k_time, m68k_time);
    }
}

TEST(MdState, TheSoundPathOfAnEarlierLayoutIsRefused)
{
    auto machine = MdRom().load();
    run_frames(*machine, 2);
    auto state = saved(*machine);
    size_t sound_at = std::string(state.begin(), state.end()).rfind("MDAU");
    state[sound_at + 4] = 1; // version 1 carried no resampled samples
    core::StateReader reader(state);
    EXPECT_EQ(MdRom().load()->load_state(reader).error().text(), "save state is from a different core or version");
}

TEST(MdState, ALoadedStateReplaysItsSoundExactly)
{
    auto machine = MdRom().load();
    // A PSG tone, so every sample differs from its neighbours.
    machine->write_byte(0xC00011, 0x8F), machine->write_byte(0xC00011, 0x03), machine->write_byte(0xC00011, 0x90);
    // Stop where one stream has resampled samples the other has not yet matched.
    for (int frame = 0; frame < 300 && machine->fm_resampled.size() == machine->psg_resampled.size(); ++frame)
        run_frames(*machine, 1);
    ASSERT_NE(machine->fm_resampled.size(), machine->psg_resampled.size());
    auto state = saved(*machine);

    auto sound = [](md::MegaDriveCore& core) {
        std::vector<float> audio;
        for (int frame = 0; frame < 5; ++frame)
            core.run_frame({}, audio);
        return audio;
    };
    auto expected = sound(*machine);
    auto other = MdRom().load();
    run_frames(*other, 7);
    core::StateReader reader(state);
    ASSERT_TRUE(other->load_state(reader).ok());
    EXPECT_EQ(sound(*other), expected);
}
