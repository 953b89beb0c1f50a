/*
 * Tests the Game Boy core's save states byte by byte: the header and section sizes, refusal of
 * states from another game, colour mode or RAM size, and refusal of out-of-range values without
 * changing the machine. It also covers real-time-clock catch-up that only the resume load applies,
 * and replay of a state saved in the middle of DMA. Offsets are derived from the section sizes
 * below, so a change to the state layout has to update those constants and the offsets in the
 * cases together. The file also registers built cartridges and ROMs with the shared core
 * conformance suite.
 */
#include "gb/lib.h"

#include "rom_builder.h"
#include "rom_runner.h"
#include "support/conformance.h"
#include "support/shared_data.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

namespace vorla::test {

using core::StateError;
using core::StateReader;

namespace {

// Byte sizes the offsets below are built from. The cartridge part, which sits between the CPU and
// PPU sections, is its RAM buffer plus 24 bytes; the machine tail holds 32768 + 127 bytes ahead of
// 45 bytes of machine fields.
constexpr uint64_t header_size = 13;
constexpr uint64_t cpu_section = 18;
constexpr uint64_t ppu_section = 17046;
constexpr uint64_t apu_section = 499;
constexpr uint64_t machine_tail = 32940;

// save_state appends, so a fresh vector yields exactly one state.
std::vector<uint8_t> save(gb::GameBoyCore const& core)
{
    std::vector<uint8_t> state;
    core.save_state(state);
    return state;
}

// Wraps the bytes in a StateReader and returns load_state's status unchanged.
core::StateStatus load(gb::GameBoyCore& core, std::vector<uint8_t> const& state)
{
    StateReader reader(state);
    return core.load_state(reader);
}

// Little-endian 32-bit read; the top byte is widened to uint32_t before the shift, so bit 31 is
// never shifted through a signed int.
uint32_t read_u32(std::vector<uint8_t> const& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

}

TEST(GbState, LayoutOfHeaderAndBody)
{
    struct Case {
        GbImage image;
        uint64_t ram_buffer;
    };
    // The first case has no cartridge RAM; the second, type 0x10 with RAM code 2, buffers 8192 +
    // 48 bytes. The bodies come to 18 + 24 + 17046 + 499 + 32940 = 50527 bytes and 50527 + 8240 =
    // 58767 bytes.
    for (auto const& c : { Case { { .global_checksum = 0x1234 }, 0 }, Case { { .type = 0x10, .ram_code = 2, .colour_flag = 0xC0 }, 8192 + 48 } }) {
        auto core = build_core(c.image);
        auto state = save(*core);
        ASSERT_GE(state.size(), header_size);
        // Header: the tag GB01, the bytes 1 and 0, the global checksum low byte then high byte,
        // the colour-mode flag, and the body length as a little-endian u32 at offset 9.
        EXPECT_EQ(std::string(state.begin(), state.begin() + 4), "GB01");
        EXPECT_EQ(state[4], 1);
        EXPECT_EQ(state[5], 0);
        EXPECT_EQ(state[6], uint8_t(c.image.global_checksum)) << "ROM byte 0x14F first";
        EXPECT_EQ(state[7], uint8_t(c.image.global_checksum >> 8));
        EXPECT_EQ(state[8], core->colour_mode() ? 1 : 0);
        uint32_t body = read_u32(state, 9);
        EXPECT_EQ(body, core->state_body_length());
        EXPECT_EQ(state.size(), header_size + body);
        EXPECT_EQ(body, cpu_section + (c.ram_buffer + 24) + ppu_section + apu_section + machine_tail);

        // Saving appends and leaves the machine alone.
        std::vector<uint8_t> twice { 0xAA };
        core->save_state(twice);
        EXPECT_EQ(twice.size(), 1 + state.size());
        // The existing 0xAA byte is kept, and the state follows it byte for byte.
        EXPECT_TRUE(std::equal(state.begin(), state.end(), twice.begin() + 1));
        // The state just saved must load back into the same core.
        EXPECT_TRUE(load(*core, state).ok());
    }
}

TEST(GbState, StatesOfOtherGamesAreMismatches)
{
    auto core = build_core({ .type = 0x03, .ram_code = 2, .colour_flag = 0x80 });
    // Marks WRAM so that a partial load would show in the check after each case.
    core->hw.write(0xC000, 0x5A);
    struct Case {
        char const* name;
        std::unique_ptr<gb::GameBoyCore> other;
    };
    // Each other core differs from this one in a single thing: the global checksum, allow_color
    // false, or RAM code 3 instead of 2.
    Case cases[] = {
        { "another game", build_core({ .type = 0x03, .ram_code = 2, .colour_flag = 0x80, .global_checksum = 0x4321 }) },
        { "the other colour mode", build_core({ .type = 0x03, .ram_code = 2, .colour_flag = 0x80 }, false) },
        { "another RAM size", build_core({ .type = 0x03, .ram_code = 3, .colour_flag = 0x80 }) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = load(*core, save(*c.other));
        ASSERT_FALSE(loaded.ok());
        // The error must be a Mismatch, not Invalid: the body is well formed but belongs to
        // another machine.
        EXPECT_EQ(loaded.error().kind(), StateError::Kind::Mismatch);
        EXPECT_EQ(core->hw.read(0xC000), 0x5A) << "nothing changed";
    }
}

TEST(GbState, OddFlagBytesLoadAsTrue)
{
    auto core = build_core({});
    auto state = save(*core);
    // Offsets 14 and 17 of the CPU section hold the halted and locked flags; any nonzero byte must
    // load as true.
    state[header_size + 14] = 2; // halted
    state[header_size + 17] = 0xFF; // locked
    ASSERT_TRUE(load(*core, state).ok());
    EXPECT_TRUE(core->cpu.halted);
    EXPECT_TRUE(core->cpu.locked);
}

TEST(GbState, RefusedValuesLeaveTheMachineAsItWas)
{
    auto core = build_core({});
    auto state = save(*core);
    // Without cartridge RAM the cartridge part is 24 bytes, so the PPU section follows directly
    // after it.
    size_t cart = header_size + cpu_section;
    size_t ppu = cart + 24;
    size_t apu = ppu + ppu_section;
    // The machine fields start after the 32768 + 127 bytes at the head of the machine tail; their
    // 45 bytes end the state, as the assertion checks.
    size_t machine = apu + apu_section + 32768 + 127;
    ASSERT_EQ(machine + 45, state.size());
    // The machine moves on, so a load that stopped half-way would show.
    std::vector<float> audio;
    core->run_frame({}, audio);
    auto before = save(*core);

    struct Case {
        char const* name;
        size_t at;
        uint64_t value;
        unsigned size;
        char const* label;
    };
    Case const cases[] = {
        { "a whole second left on the cartridge clock", cart + 19, 4194304, 4, "cartridge clock" },
        { "VRAM bank 2", ppu + 16544, 2, 1, "VRAM bank" },
        { "palette index with bit 6", ppu + 16684, 0x40, 1, "palette index" },
        { "unknown picture-unit step", ppu + 16695, 11, 1, "picture unit step" },
        { "picture-unit dot beyond a frame", ppu + 16687, 1000000, 4, "picture unit dot" },
        { "picture-unit event of another step", ppu + 16691, 80, 4, "picture unit dot" },
        { "line 200", ppu + 16700, 200, 1, "picture unit line" },
        { "mode 4", ppu + 16696, 4, 1, "picture unit mode" },
        { "eleven objects on a line", ppu + 17041, 11, 1, "picture unit line state" },
        { "pixels past the line", ppu + 16710, 161, 1, "picture unit line state" },
        { "sequencer step 8", apu + 1, 8, 1, "sequencer step" },
        { "pulse frequency of 12 bits", apu + 31, 0x800, 2, "channel frequency" },
        { "pulse timer past any period", apu + 33, 9000, 4, "channel frequency" },
        { "duty 4", apu + 29, 4, 1, "duty step" },
        { "duty position 8", apu + 54 + 3, 8, 1, "duty step" },
        { "sweep shift 8", apu + 48, 8, 1, "sweep shift" },
        { "envelope volume 16", apu + 43, 16, 1, "envelope" },
        { "wave frequency of 12 bits", apu + 87, 0xFFFF, 2, "channel frequency" },
        { "wave volume code 4", apu + 86, 4, 1, "wave volume code" },
        { "wave position 32", apu + 93, 32, 1, "wave position" },
        { "noise divisor 8", apu + 112, 8, 1, "noise shift" },
        { "a whole output frame of phase", apu + 475, 1ull << 32, 8, "sound phase" },
        { "sound clock ahead of the frame", apu + 135, 100, 4, "sound clock" },
        { "timer reload 3", machine + 8, 3, 1, "timer reload" },
        { "divider taps of nothing", machine + 9, 1, 2, "divider taps" },
        { "serial bits 9", machine + 15, 9, 1, "serial bit count" },
        { "OAM DMA past OAM", machine + 20, 161, 1, "OAM DMA position" },
        { "double speed on the DMG", machine + 24, 1, 1, "machine cycle length" },
        { "WRAM bank 8", machine + 26, 8, 1, "WRAM bank" },
        { "frame clock of hours", machine + 37, 0x7FFFFFFF, 4, "frame clock" },
        { "machine cycle of 3 clocks", machine + 41, 3, 4, "machine cycle length" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = state;
        // Writes the value little-endian over size bytes: 4194304 in 4 bytes at cart + 19 becomes
        // 00 00 40 00.
        for (unsigned i = 0; i < c.size; ++i)
            bad[c.at + i] = uint8_t(c.value >> (8 * i));
        auto loaded = load(*core, bad);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind(), StateError::Kind::Invalid);
        EXPECT_EQ(std::string(loaded.error().label()), c.label);
        // before is the state after the extra frame, so a refused load must undo any field it had
        // already applied.
        EXPECT_EQ(save(*core), before) << "nothing of the refused state stays";
    }
    // The unmodified state still loads after all the refusals.
    ASSERT_TRUE(load(*core, state).ok());
}

TEST(GbState, RefusedStateLeavesTheMemoriesAsTheyWere)
{
    auto core = build_core({ .type = 0x03, .ram_code = 0x02 });
    auto& hw = core->hw;
    // RAM code 2 gives 8 KiB of cartridge RAM, which cart.ram[0x789] needs.
    ASSERT_EQ(hw.cart.ram.size(), 8192u);
    auto mark = [&](uint8_t value) {
        hw.wram[0x5123] = value;
        hw.ppu.vram[0x1456] = value;
        hw.cart.ram[0x789] = value;
    };
    mark(0x5A);
    auto marked = save(*core);
    mark(0x00);
    // before holds the zeroed memories; marked holds 0x5A in all three.
    auto before = save(*core);
    // The last value, the machine cycle length, comes after every memory in the stream.
    marked[marked.size() - 4] = 3;
    auto loaded = load(*core, marked);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(std::string(loaded.error().label()), "machine cycle length");
    EXPECT_EQ(save(*core), before) << "the memories are the machine's own";
    // 4 is the value the state held, so marked now loads and saves back identically.
    marked[marked.size() - 4] = 4;
    ASSERT_TRUE(load(*core, marked).ok());
    EXPECT_EQ(hw.wram[0x5123], 0x5A);
    EXPECT_EQ(hw.ppu.vram[0x1456], 0x5A);
    EXPECT_EQ(hw.cart.ram[0x789], 0x5A);
    EXPECT_EQ(save(*core), marked);
}

TEST(GbState, OnlyTheResumeStateCatchesTheClockUp)
{
    uint64_t now = 1'700'000'000;
    gb::WallClock clock = [&now] { return std::optional<uint64_t>(now); };
    GbImage const game { .type = 0x10, .ram_code = 2 };
    auto first = build_core(game, true, clock);
    // Sets the live clock before the first frame, so the saved clock holds known values.
    first->hw.cart.rtc_live = { .seconds = 10, .minutes = 20, .hours = 3, .day_low = 5 };
    std::vector<float> audio;
    first->run_frame({}, audio);
    // The battery bytes carry the clock together with the stamp of the frame just run, which is
    // what lets a later core count the two days.
    std::vector<uint8_t> battery(first->battery()->begin(), first->battery()->end());
    auto state = save(*first);
    auto saved_at = first->hw.cart.rtc_live;
    auto two_days_on = saved_at;
    two_days_on.day_low = 7;

    // Two days later the next run loads the battery file, then a state: whichever load comes
    // first, only the resume state counts the time away.
    now += 2 * 86400;
    struct Case {
        char const* name;
        bool resume;
        gb::RtcRegisters expected;
    };
    // A state-slot load keeps the saved clock; only the resume load adds the two days, moving
    // day_low from 5 to 7.
    Case const cases[] = {
        { "the state slot", false, saved_at },
        { "the resume state", true, two_days_on },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = build_core(game, true, clock);
        second->load_battery(battery);
        // Loading the battery alone already moves the clock on by the two days.
        EXPECT_EQ(second->hw.cart.rtc_live, two_days_on) << "the battery's clock ran on";
        StateReader reader(state);
        ASSERT_TRUE((c.resume ? second->load_resume_state(reader) : second->load_state(reader)).ok());
        EXPECT_EQ(second->hw.cart.rtc_live, c.expected);
        // Either load leaves the stamp at the time of the battery load, which is now.
        EXPECT_EQ(second->hw.cart.clock_stamp(), now) << "stamped when the battery loaded";

        // Later loads (rewind, run-ahead, the state slot) restore the clock as it was saved.
        ASSERT_TRUE(load(*second, state).ok());
        EXPECT_EQ(second->hw.cart.rtc_live, saved_at);
    }
}

// The battery bytes always carry the wall-clock time of the last frame that ran: a state of
// ten days ago loaded just before the game is put back must not make the next start count
// those ten days as time away.
TEST(GbState, ALoadKeepsTheStampOfTheLastFrame)
{
    uint64_t now = 1'700'000'000;
    gb::WallClock clock = [&now] { return std::optional<uint64_t>(now); };
    GbImage const game { .type = 0x10, .ram_code = 2 };
    std::vector<float> audio;
    auto first = build_core(game, true, clock);
    first->hw.cart.rtc_live = { .hours = 3, .day_low = 5 };
    first->run_frame({}, audio);
    auto state = save(*first);

    // Ten days pass before the second core starts.
    now += 10 * 86400;
    auto second = build_core(game, true, clock);
    second->load_battery(*first->battery());
    second->run_frame({}, audio);
    // The battery load adds the ten days: day_low 5 becomes 15.
    ASSERT_EQ(second->hw.cart.rtc_live.day_low, 15);
    ASSERT_TRUE(load(*second, state).ok());
    EXPECT_EQ(second->hw.cart.rtc_live.day_low, 5) << "the clock as the state saved it";
    // The load keeps the stamp of the last frame, which ran at now, rather than the state's older
    // stamp.
    EXPECT_EQ(second->hw.cart.clock_stamp(), now);
    std::vector<uint8_t> battery(second->battery()->begin(), second->battery()->end());
    std::vector<uint8_t> resume = save(*second);

    // The next start, ten seconds on: from the battery file, then from the resume state.
    now += 10;
    auto third = build_core(game, true, clock);
    third->load_battery(battery);
    // Ten seconds on, the battery gives the state's clock (day 5, 3 hours) plus 10 seconds, not
    // plus ten days.
    EXPECT_EQ(third->hw.cart.rtc_live, (gb::RtcRegisters { .seconds = 10, .hours = 3, .day_low = 5 }));
    StateReader reader(resume);
    // The resume state was saved with the same stamp, so it catches up by the same 10 seconds.
    ASSERT_TRUE(third->load_resume_state(reader).ok());
    EXPECT_EQ(third->hw.cart.rtc_live, (gb::RtcRegisters { .seconds = 10, .hours = 3, .day_low = 5 }));

    // A refused load leaves the stamp alone too.
    auto stamp = third->hw.cart.clock_stamp();
    // Twenty bytes cut the state short, so the load fails.
    EXPECT_FALSE(load(*third, std::vector<uint8_t>(state.begin(), state.begin() + 20)).ok());
    EXPECT_EQ(third->hw.cart.clock_stamp(), stamp);
}

TEST(GbState, ResumesInsideDmaAndHalt)
{
    static constexpr uint8_t program[] = { 0x3E, 0xC1, 0xE0, 0x46, 0x00, 0x00, 0x00, 0x76, 0x18, 0xFD };
    auto core = build_core({ .colour_flag = 0xC0, .program = program });
    ASSERT_TRUE(run_to(*core, 0x154));
    // Fills WRAM from offset 0x100 with 0 to 159 as DMA source data; the OAM byte checked at the
    // end must come from here.
    for (int i = 0; i < 160; ++i)
        core->hw.wram[0x100 + i] = uint8_t(i);
    core->hw.write(0xFF51, 0xC1);
    core->hw.write(0xFF53, 0x00);
    // Sets up and starts an HDMA through its registers; the assertions below require it and an OAM
    // DMA to both be under way when the state is saved.
    core->hw.write(0xFF55, 0x85);
    step(*core, 2);
    ASSERT_TRUE(core->hw.oam_dma_active);
    ASSERT_TRUE(core->hw.hdma_active);
    auto state = save(*core);

    // Records three frames of output: all of OAM, the first 256 VRAM bytes, the halt flag, the
    // remaining HDMA length and the raw audio sample bytes.
    auto record = [&] {
        std::vector<uint8_t> trace;
        std::vector<float> audio;
        for (int i = 0; i < 3; ++i)
            core->run_frame({}, audio);
        trace.insert(trace.end(), core->hw.ppu.oam.begin(), core->hw.ppu.oam.end());
        trace.insert(trace.end(), core->hw.ppu.vram.begin(), core->hw.ppu.vram.begin() + 256);
        trace.push_back(core->cpu.halted);
        trace.push_back(core->hw.hdma_length);
        auto bytes = reinterpret_cast<uint8_t const*>(audio.data());
        trace.insert(trace.end(), bytes, bytes + audio.size() * sizeof(float));
        return trace;
    };
    auto first = record();
    // Loading the mid-transfer state must replay the same three frames byte for byte.
    ASSERT_TRUE(load(*core, state).ok());
    EXPECT_EQ(record(), first);
    // OAM byte 100 holding 100 shows that the replayed OAM DMA copied from the bytes filled at
    // WRAM offset 0x100.
    EXPECT_EQ(core->hw.ppu.oam[100], 100);
}

namespace {

std::vector<CoreCase> conformance_cases()
{
    std::vector<CoreCase> cases;
    // A clock cartridge whose footer changes every frame.
    cases.push_back({ .name = "ClockCartridge", .make = [] {
        // release hands the GameBoyCore to a unique_ptr of its base type core::Core.
        return std::unique_ptr<core::Core>(build_core({ .type = 0x10, .ram_code = 2 }).release());
    } });
    auto roms = testroms_dir();
    // Without the ROM root only the clock cartridge case runs.
    if (!roms)
        return cases;
    // Adds a case only when the ROM file exists, so a missing ROM shortens the list instead of
    // failing.
    auto rom_case = [&](char const* name, std::string path, std::function<core::CoreInput(uint64_t)> input) {
        auto file = *roms / "gb" / path;
        if (!std::filesystem::exists(file))
            return;
        cases.push_back({ .name = name,
            .make = [file] {
                auto created = gb::GameBoyCore::create(*read_whole_file(file), true);
                return created ? std::move(*created) : nullptr;
            },
            .input = std::move(input) });
    };
    rom_case("FlappyBoy", "homebrew/flappyboy/flappyboy.gb", [](uint64_t frame) {
        core::CoreInput input;
        // Presses for two frames in every 16: Start on frames 0, 1, 16, 17, 32 and 33, then A from
        // frame 48 on.
        if (frame % 16 < 2)
            input.pads[0].button_bits = core::button_bit(frame < 40 ? core::Button::Start : core::Button::A);
        return input;
    });
    rom_case("CgbAcid2", "acid2/cgb-acid2/cgb-acid2.gbc", [](uint64_t) { return core::CoreInput {}; });
    rom_case("DmgSound", "blargg/dmg_sound/rom_singles/03-trigger.gb", [](uint64_t) { return core::CoreInput {}; });
    rom_case("CgbSound", "blargg/cgb_sound/rom_singles/12-wave.gb", [](uint64_t) { return core::CoreInput {}; });
    return cases;
}

}

// Registers these cases with the shared CoreConformance suite under the GameBoy prefix.
INSTANTIATE_TEST_SUITE_P(GameBoy, CoreConformance, testing::ValuesIn(conformance_cases()), CoreCase::name_of);

}
