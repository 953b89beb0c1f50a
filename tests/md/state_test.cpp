/*
 * Tests the Mega Drive save-state format by building small ROMs with MdRom, running frames, saving
 * with save_state and reloading through core::StateReader and load_state. Comparing two saved
 * buffers is the main equality check: a round trip must reproduce the same bytes, and a refused
 * load must leave the bytes unchanged. The tests pin the section offsets and tags, CPU times
 * stored relative to the frame start, the error text or kind for each refused stream, and how the
 * layout version decides whether the trailing sound path must follow. The last test checks that a
 * loaded state replays its audio sample for sample.
 */
#include "rom_builder.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vorla;
using vorla::test::MdRom;

namespace {

// A fresh buffer each call, so two results can be compared directly.
std::vector<uint8_t> saved(md::MegaDriveCore const& machine)
{
    std::vector<uint8_t> state;
    machine.save_state(state);
    return state;
}

// Runs with empty input and throws the audio away; only the machine's state matters to callers.
void run_frames(md::MegaDriveCore& machine, int count)
{
    std::vector<float> audio;
    for (int i = 0; i < count; ++i)
        machine.run_frame({}, audio);
}

// Offsets of the sections in an "MD01" state.
constexpr size_t m68k_at = 6;
// Each offset is the previous one plus the fixed size of the section before it: the 6-byte header
// of tag and version, 87 bytes of 68000, 45 of Z80, then 65536 + 8192 bytes of memory before the
// 65787-byte VDP section, which the YM26 tag follows.
constexpr size_t z80_at = m68k_at + 87;
constexpr size_t work_ram_at = z80_at + 45;
constexpr size_t vdp_at = work_ram_at + 65536 + 8192;
constexpr size_t vdp_size = 65787;

}

TEST(MdState, LayoutAndRoundTrip)
{
    MdRom rom;
    // The expected blob length of 8 below matches the eight odd addresses 0x200001, 0x200003, …,
    // 0x20000F in this range.
    rom.sram(0xF8, 0x200001, 0x20000F);
    auto machine = rom.load();
    run_frames(*machine, 3);
    auto state = saved(*machine);
    ASSERT_EQ(std::string(state.begin(), state.begin() + 4), "MD01");
    // The version is two bytes, low byte first.
    EXPECT_EQ(state[4] | state[5] << 8, 2) << "the version that promises the sound path";
    EXPECT_EQ(std::string(state.begin() + m68k_at, state.begin() + m68k_at + 4), "M68K");
    EXPECT_EQ(std::string(state.begin() + z80_at, state.begin() + z80_at + 4), "Z80 ");
    EXPECT_EQ(std::string(state.begin() + vdp_at + vdp_size, state.begin() + vdp_at + vdp_size + 4), "YM26");
    // After the PSG (37): pads and lines (8), bank (4), bank registers (8), mapped (1), SRAM
    // blob (4 + 8), stall and two times (24), then the sound path.
    std::string text(state.begin(), state.end());
    // Searched from the end so that tag-like bytes earlier, in RAM or VRAM, cannot match.
    size_t psg_at = text.rfind("SN76");
    ASSERT_NE(psg_at, std::string::npos);
    // 37 + 8 + 4 + 8 + 1 skips the PSG, pads and lines, bank, bank registers and mapped flag; the
    // blob begins with its length.
    size_t blob_at = psg_at + 37 + 8 + 4 + 8 + 1;
    EXPECT_EQ(state[blob_at], 8);
    // 12 skips the blob's 4 length bytes and 8 data bytes, and 24 skips the stall and the two
    // times.
    EXPECT_EQ(text.substr(blob_at + 12 + 24, 4), "MDAU");

    // A second machine of the same ROM, so any field the loader leaves out shows up as a byte
    // difference.
    auto other = rom.load();
    core::StateReader reader(state);
    ASSERT_TRUE(other->load_state(reader).ok());
    EXPECT_EQ(saved(*other), state);
}

TEST(MdState, TimesAreRelativeToTheFrame)
{
    auto machine = MdRom().load();
    run_frames(*machine, 2);
    // Offsets from frame_base survive 5 more frames and a reload only if the state stores times
    // relative to the frame start.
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

TEST(MdState, RefusedStatesChangeNothing)
{
    MdRom plain;
    MdRom with_sram;
    with_sram.sram(0xF8, 0x200001, 0x203FFF);
    // The 0x5A markers differ from the 0x77 ones set below, so any partial load shows up in RAM or
    // VRAM.
    auto const plain_state = [&] {
        auto machine = plain.load();
        run_frames(*machine, 2);
        machine->work_ram[0x100] = 0x5A;
        machine->vdp.vram[10] = 0x5A;
        return saved(*machine);
    }();
    std::string const text(plain_state.begin(), plain_state.end());
    size_t const pads_at = text.rfind("SN76") + 37;
    size_t const sound_at = text.rfind("MDAU");
    // The two 8-byte times sit just before the sound path tag, after the stall.
    size_t const times_at = sound_at - 16;
    // Writes value little-endian into a copy; plain_state itself never changes.
    auto patched = [&](size_t at, uint64_t value, size_t width) {
        auto bytes = plain_state;
        for (size_t i = 0; i < width; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
        return bytes;
    };
    auto cut = [&](size_t length) { return std::vector<uint8_t>(plain_state.begin(), plain_state.begin() + length); };
    struct Case {
        char const* name;
        MdRom const& game;
        std::vector<uint8_t> state;
        std::string error;
    };
    // 262 × 3420 + 1 = 896041 is the value this case names as beyond the frame; 1 << 63 tests a
    // time far too large to fit.
    Case const cases[] = {
        { "a state of a cartridge without SRAM", with_sram, plain_state, "save state has an invalid blob length" },
        { "Z80 interrupt mode 3", plain, patched(z80_at + 6 + 8 + 18 + 4, 3, 1), "save state has an invalid Z80 interrupt mode" },
        { "pad counter 5", plain, patched(pads_at + 2, 5, 1), "save state has an invalid pad counter" },
        { "pad counter 255", plain, patched(pads_at + 5, 0xFF, 1), "save state has an invalid pad counter" },
        { "68000 beyond the frame", plain, patched(times_at, 262 * 3420 + 1, 8), "save state has an invalid CPU time" },
        { "Z80 beyond the frame", plain, patched(times_at + 8, uint64_t(1) << 63, 8), "save state has an invalid CPU time" },
        { "cut inside VRAM", plain, cut(vdp_at + 1000), "save state is truncated" },
        { "cut before the sound path", plain, cut(sound_at), "save state is truncated" },
        { "cut inside the sound path", plain, cut(sound_at + 8), "save state is truncated" },
    };
    // Each refusal is tried before the first frame and after three, since a machine mid-run has
    // more state to spoil.
    for (auto const& c : cases) {
        for (int frames : { 0, 3 }) {
            SCOPED_TRACE(std::string(c.name) + (frames ? ", after a few frames" : ", before the first frame"));
            auto machine = c.game.load();
            run_frames(*machine, frames);
            machine->work_ram[0x100] = 0x77;
            machine->vdp.vram[10] = 0x77;
            machine->m68k.d(0) = 0x1234;
            machine->z80.a = 0x42;
            auto before = saved(*machine);
            uint64_t m68k_time = machine->m68k_time;
            uint64_t frame_base = machine->frame_base;
            core::StateReader reader(c.state);
            auto loaded = machine->load_state(reader);
            ASSERT_FALSE(loaded.ok());
            EXPECT_EQ(loaded.error().text(), c.error);
            // The times are checked directly as well: saved stores them relative to frame_base, so
            // a shift of both would leave the bytes equal.
            EXPECT_EQ(saved(*machine), before);
            EXPECT_EQ(machine->m68k_time, m68k_time);
            EXPECT_EQ(machine->frame_base, frame_base);
        }
    }
}

TEST(MdState, TheVersionSaysWhetherTheSoundPathFollows)
{
    auto machine = MdRom().load();
    run_frames(*machine, 2);
    auto state = saved(*machine);
    size_t sound_at = std::string(state.begin(), state.end()).rfind("MDAU");
    ASSERT_NE(sound_at, std::string::npos);

    // Version 1 of the layout (saved by earlier builds) may end with the machine alone, or
    // carry bytes that are not the sound path: it loads, and the chips restart at the frame
    // start.
    std::vector<uint8_t> bare(state.begin(), state.begin() + sound_at);
    // Version 1 at the low byte, with the stream ending right where the sound path would begin.
    bare[4] = 1;
    std::vector<uint8_t> trailing = bare;
    trailing.insert(trailing.end(), { 'J', 'U', 'N', 'K', 1, 0, 9, 9 });
    for (auto const* stream : { &bare, &trailing }) {
        auto other = MdRom().load();
        run_frames(*other, 3);
        // Must be replaced by the saved machine's byte, showing that the machine part was loaded.
        other->work_ram[0x200] = 0x99;
        core::StateReader reader(*stream);
        auto loaded = other->load_state(reader);
        ASSERT_TRUE(loaded.ok()) << loaded.error().text();
        EXPECT_EQ(other->work_ram[0x200], machine->work_ram[0x200]);
        EXPECT_EQ(other->fm_time, other->frame_base) << "the chips restart at the frame start";
        EXPECT_EQ(other->psg_time, other->frame_base);
    }

    // A sound path that version 1 carries is read like any other, and one cut short is an
    // error; version 2 promises it, so the machine alone is a cut state.
    auto whole_v1 = state;
    whole_v1[4] = 1;
    std::vector<uint8_t> cut_v1(whole_v1.begin(), whole_v1.begin() + sound_at + 8);
    std::vector<uint8_t> bare_v2(state.begin(), state.begin() + sound_at);
    auto version_3 = state;
    version_3[4] = 3;
    struct Case {
        char const* name;
        std::vector<uint8_t> const& stream;
        std::optional<core::StateError::Kind> error;
    } const cases[] = {
        { "version 1 with the sound path", whole_v1, std::nullopt },
        { "version 1 with the sound path cut short", cut_v1, core::StateError::Kind::Truncated },
        { "version 2 without the sound path", bare_v2, core::StateError::Kind::Truncated },
        { "version 3", version_3, core::StateError::Kind::Mismatch },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = MdRom().load();
        core::StateReader reader(c.stream);
        auto loaded = other->load_state(reader);
        // Success is expected exactly when the case names no error kind.
        ASSERT_EQ(loaded.ok(), !c.error);
        if (c.error) {
            EXPECT_EQ(loaded.error().kind(), *c.error);
        } else {
            // A version 1 stream carrying the sound path yields the same machine as the version 2
            // one it came from.
            EXPECT_EQ(saved(*other), state) << "the same machine as from version 2";
        }
    }
}

TEST(MdState, TheSoundPathOfAnEarlierLayoutIsRefused)
{
    auto machine = MdRom().load();
    run_frames(*machine, 2);
    auto state = saved(*machine);
    size_t sound_at = std::string(state.begin(), state.end()).rfind("MDAU");
    // The sound path has its own version after its 4-byte tag; 1 here is refused as a mismatch
    // even though the layout is version 2.
    state[sound_at + 4] = 1; // version 1 carried no resampled samples
    core::StateReader reader(state);
    EXPECT_EQ(MdRom().load()->load_state(reader).error().text(), "save state is from a different core or version");
}

TEST(MdState, ALoadedStateReplaysItsSoundExactly)
{
    // The PSG writes set a tone; the loop then runs at most 300 frames until the two resampled
    // queues differ in length.
    auto machine = MdRom().load();
    // A PSG tone, so every sample differs from its neighbours.
    machine->write_byte(0xC00011, 0x8F), machine->write_byte(0xC00011, 0x03), machine->write_byte(0xC00011, 0x90);
    // Stop where one stream has resampled samples the other has not yet matched.
    for (int frame = 0; frame < 300 && machine->fm_resampled.size() == machine->psg_resampled.size(); ++frame)
        run_frames(*machine, 1);
    // Guards that the saved state really holds unmatched resampled samples, the case this test is
    // about.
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
    // Seven frames give the second machine a different state, which the load must fully replace
    // for the audio to match.
    run_frames(*other, 7);
    core::StateReader reader(state);
    ASSERT_TRUE(other->load_state(reader).ok());
    EXPECT_EQ(sound(*other), expected);
}
