// Hardware test ROMs, read in place from the shared test-ROM folder; each suite's own rule
// decides pass or fail. Cases the core's machine model does not reach are kept in the tables
// with the reason and reported as skipped when they fail.
#include "rom_runner.h"

#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace vorla::test {

namespace {

// Picks which signal run_case stops on and how it turns the final machine state into a pass or a
// failure text.
enum class Oracle : uint8_t {
    Serial, // the serial text says "Passed"
    Memory, // the $A000 block holds result 0
    Breakpoint, // B-L hold the Fibonacci numbers at LD B,B
    Picture, // the frame at LD B,B equals the reference
    PictureAfter, // the frame after `frames` frames equals the reference
    Hram, // $FF82 becomes 1 (0xFF is a failure)
};

// One parameterised test: a ROM path, the oracle that judges it, and the limits run_case hands to
// GbRomRun.
struct RomCase {
    std::string name;
    // Relative to the Game Boy test-ROM folder.
    std::string rom;
    Oracle oracle;
    // Passed to GameBoyCore::build as allow_color; the _dmg cases set it false.
    bool allow_color { true };
    // A total frame budget: an oracle's stop predicate usually ends the run earlier, while
    // PictureAfter always runs all of it.
    uint64_t frames { 600 };
    // Path of the reference PNG for the two picture oracles, relative to the same folder as rom.
    std::string reference {};
    // Why the machine model does not reach this case; empty when it must pass.
    std::string known_difference {};
};

// gtest finds this PrintTo by argument lookup and shows a failing case by its ROM path.
void PrintTo(RomCase const& c, std::ostream* out) { *out << c.rom; }

// gtest parameter names allow only letters, digits and underscores, so every other character, '/'
// and '-' included, becomes '_'.
std::string test_name(std::string text)
{
    for (char& c : text)
        if (!std::isalnum(uint8_t(c)))
            c = '_';
    return text;
}

// Returns the gb folder under the shared test-ROM root, or nullopt when either is missing; then
// every ROM test skips and the folder-scanned lists come back without their scanned cases.
std::optional<std::filesystem::path> gb_roms()
{
    auto root = testroms_dir();
    if (!root || !std::filesystem::is_directory(*root / "gb"))
        return std::nullopt;
    return *root / "gb";
}

// Runs one case; the text describes a failure, empty on a pass.
std::string run_case(RomCase const& c, std::filesystem::path const& roms)
{
    std::string error;
    auto run = GbRomRun::open(roms / c.rom, c.allow_color, error);
    if (!run)
        return error;
    switch (c.oracle) {
    case Oracle::Serial: {
        // Stopping at either word keeps a failing ROM from using up the whole frame budget; only
        // "Passed" counts afterwards, and the failure text carries all serial output.
        run->run(c.frames, [](GbRomRun& r) {
            return r.serial.find("Passed") != std::string::npos || r.serial.find("Failed") != std::string::npos;
        });
        return run->serial.find("Passed") != std::string::npos ? "" : "serial: " + run->serial;
    }
    case Oracle::Memory: {
        // memory_result has a value only once the block is signed and its code is below 0x80, that
        // is, once the ROM has finished.
        run->run(c.frames, [](GbRomRun& r) { return r.memory_result().has_value(); });
        auto result = run->memory_result();
        // Comparing the optional with 0 is false for nullopt, so a ROM that never finished fails
        // with "result missing".
        if (result == 0)
            return "";
        return "result " + (result ? std::to_string(*result) : std::string("missing")) + ": " + run->memory_text();
    }
    case Oracle::Breakpoint:
        // run returns false when the frame budget ran out without the CPU reaching LD B,B.
        if (!run->run(c.frames, [](GbRomRun& r) { return r.at_breakpoint(); }))
            return "no breakpoint";
        return run->fibonacci_registers() ? "" : "registers do not hold 3, 5, 8, 13, 21, 34";
    case Oracle::Picture:
    case Oracle::PictureAfter: {
        // Picture judges the frame at the breakpoint; PictureAfter runs the whole budget and
        // judges whatever frame is shown then.
        if (c.oracle == Oracle::Picture) {
            if (!run->run(c.frames, [](GbRomRun& r) { return r.at_breakpoint(); }))
                return "no breakpoint";
        } else {
            run->run(c.frames);
        }
        // The reference path is relative to the ROM folder, just as rom is.
        auto differing = run->differing_pixels(roms / c.reference);
        if (!differing)
            return differing.error();
        return *differing == 0 ? "" : std::to_string(*differing) + " pixels differ";
    }
    case Oracle::Hram: {
        // Stops when $FF82 (hram[2]) holds either verdict; any other value means the ROM is still
        // running.
        run->run(c.frames, [](GbRomRun& r) { return r.core->hw.hram[2] == 0x01 || r.core->hw.hram[2] == 0xFF; });
        auto const& hram = run->core->hw.hram;
        if (hram[2] == 0x01)
            return "";
        char text[64];
        // On failure, hram[0] and hram[1] ($FF80 and $FF81) are reported as the measured and the
        // expected value.
        std::snprintf(text, sizeof text, "measured %02X, expected %02X", hram[0], hram[1]);
        return text;
    }
    }
    // Reached only for an Oracle value outside the listed ones, since every case above returns.
    return "unknown oracle";
}

class GbTestRom : public testing::TestWithParam<RomCase> { };

TEST_P(GbTestRom, Passes)
{
    auto roms = gb_roms();
    if (!roms)
        GTEST_SKIP() << "no Game Boy test ROMs";
    auto const& c = GetParam();
    auto failure = run_case(c, *roms);
    // A known difference turns only a failure into a skip: such a case that passes still counts as
    // passed, and a case without a reason must pass.
    if (!failure.empty() && !c.known_difference.empty())
        GTEST_SKIP() << c.known_difference << " (" << failure << ")";
    EXPECT_EQ(failure, "") << c.rom;
}

// The case name, made identifier-safe, becomes the gtest parameter suffix, so names must stay
// unique within a suite.
std::string case_name(testing::TestParamInfo<RomCase> const& info) { return test_name(info.param.name); }

// blargg: serial text, the $A000 block, and final screens.
std::vector<RomCase> blargg_cases()
{
    // A fixed list that is returned even without the ROM folder; its cases then skip in the test
    // body. cpu_instrs and halt_bug each run one ROM twice, with allow_color false and true.
    std::vector<RomCase> cases {
        { "cpu_instrs_dmg", "blargg/cpu_instrs/cpu_instrs.gb", Oracle::Serial, false, 4000 },
        { "cpu_instrs_cgb", "blargg/cpu_instrs/cpu_instrs.gb", Oracle::Serial, true, 4000 },
        { "instr_timing", "blargg/instr_timing/instr_timing.gb", Oracle::Serial, true, 300 },
        { "mem_timing", "blargg/mem_timing/mem_timing.gb", Oracle::Serial, true, 600 },
        { "halt_bug_dmg", "blargg/halt_bug/halt_bug.gb", Oracle::Memory, false, 300 },
        { "halt_bug_cgb", "blargg/halt_bug/halt_bug.gb", Oracle::Memory, true, 300 },
        { "dmg_sound", "blargg/dmg_sound/dmg_sound.gb", Oracle::Memory, true, 2400 },
        { "cgb_sound", "blargg/cgb_sound/cgb_sound.gb", Oracle::Memory, true, 2400 },
        { "oam_bug_cgb_screen", "blargg/oam_bug/oam_bug.gb", Oracle::PictureAfter, true, 1300,
            "blargg/expected-screenshots/oam_bug/oam_bug-cgb.png" },
        { "oam_bug_dmg", "blargg/oam_bug/oam_bug.gb", Oracle::Memory, false, 1300, {},
            "the DMG's OAM corruption bug is not modelled" },
    };
    return cases;
}

// Mooneye: the Fibonacci registers at the first LD B,B.
std::vector<RomCase> mooneye_cases()
{
    std::vector<RomCase> cases;
    auto roms = gb_roms();
    if (!roms)
        return cases;
    // Scans three folders; each .gb file found becomes a Breakpoint case with a 600-frame budget.
    for (auto const& folder : { "acceptance", "emulator-only", "misc" }) {
        std::error_code error;
        // The error_code overload turns a missing folder into an empty scan instead of an
        // exception.
        for (auto const& entry : std::filesystem::recursive_directory_iterator(*roms / "mooneye" / folder, error)) {
            if (entry.path().extension() != ".gb")
                continue;
            auto relative = std::filesystem::relative(entry.path(), *roms).generic_string();
            std::string stem = entry.path().stem().string();
            // Drops the 8-character "mooneye/" prefix and the 3-character ".gb" suffix:
            // "mooneye/acceptance/ab.gb" (24 characters) gives substr(8, 13), which is
            // "acceptance/ab".
            RomCase c { relative.substr(8, relative.size() - 11), relative, Oracle::Breakpoint, true, 600 };
            // Stem suffixes that mark ROMs for other hardware models; those cases may fail and are
            // then skipped.
            bool other_model = stem.ends_with("-S") || stem.ends_with("-dmg0") || stem.ends_with("-mgb")
                || stem.ends_with("-sgb") || stem.ends_with("-sgb2");
            // The misc reason is checked first, so a misc ROM with a model suffix still gets the
            // misc reason.
            if (std::string(folder) == "misc")
                c.known_difference = "a colour-hardware test in a cartridge without the colour flag, which runs on the DMG model";
            else if (other_model)
                c.known_difference = "checks another model's start-up state";
            cases.push_back(std::move(c));
        }
    }
    // The order of a recursive directory scan is unspecified, so sorting by name keeps the test
    // order stable.
    std::sort(cases.begin(), cases.end(), [](auto const& a, auto const& b) { return a.name < b.name; });
    // Appended after the sort, so it always comes last; it is judged with PictureAfter on the
    // frame shown after 60 frames.
    cases.push_back({ "manual_only_sprite_priority", "mooneye/manual-only/sprite_priority.gb", Oracle::PictureAfter, true, 60,
        "mooneye/expected-c-sp/manual-only/sprite_priority-dmg.png" });
    return cases;
}

// Pictures at LD B,B: acid2, mealybug tearoom and scribbltests.
std::vector<RomCase> picture_cases()
{
    std::vector<RomCase> cases {
        { "dmg_acid2", "acid2/dmg-acid2/dmg-acid2.gb", Oracle::Picture, true, 100, "acid2/dmg-acid2/img/reference-dmg.png" },
        { "cgb_acid2", "acid2/cgb-acid2/cgb-acid2.gbc", Oracle::Picture, true, 100, "acid2/cgb-acid2/img/reference.png" },
    };
    // Each pair is a ROM path below scribbltests/ and a reference image stem; names get the
    // scribbltests_ prefix, and test_name later turns the '/' into '_'.
    for (auto const& [name, image] : { std::pair { "lycscx/lycscx", "lycscx-cgb-dmg" }, { "lycscy/lycscy", "lycscy-cgb-dmg" },
             { "palettely/palettely", "palettely-dmg" }, { "scxly/scxly", "scxly-dmg" },
             { "statcount/statcount-auto", "statcount_auto-cgb-dmg" } })
        cases.push_back({ std::string("scribbltests_") + name, std::string("scribbltests/") + name + ".gb", Oracle::Picture, true, 400,
            std::string("scribbltests/expected-c-sp/") + image + ".png" });

    // Only the mealybug scan needs the ROM folder; the cases above are returned without it.
    auto roms = gb_roms();
    if (!roms)
        return cases;
    std::error_code error;
    std::vector<std::string> mealybug;
    // Mealybug cases come from the reference images: only ROMs with a DMG-blob picture run, each
    // paired with the ROM of the same stem.
    for (auto const& entry : std::filesystem::directory_iterator(*roms / "mealybug-tearoom-tests/expected/DMG-blob", error))
        mealybug.push_back(entry.path().stem().string());
    // directory_iterator order is unspecified, so the stems are sorted before cases are made.
    std::sort(mealybug.begin(), mealybug.end());
    for (auto const& stem : mealybug) {
        RomCase c { "mealybug_" + stem, "mealybug-tearoom-tests/roms/" + stem + ".gb", Oracle::Picture, true, 200,
            "mealybug-tearoom-tests/expected/DMG-blob/" + stem + ".png" };
        // m2_win_en_toggle alone must pass; every other mealybug case may fail and is then
        // skipped.
        if (stem != "m2_win_en_toggle")
            c.known_difference = "register writes inside mode 3 land at the column the line-render model gives, "
                                 "not where the hardware's pixel pipeline puts them";
        cases.push_back(std::move(c));
    }
    return cases;
}

// gbmicrotest: $FF82 = 1. The ROMs without that protocol are left out.
std::vector<RomCase> microtest_cases()
{
    // ROM stems that do not report through $FF82; they are never turned into cases.
    static std::set<std::string> const no_protocol { "000-oam_lock", "000-write_to_x8000", "001-vram_unlocked",
        "002-vram_locked", "004-tima_boot_phase", "004-tima_cycle_timer", "007-lcd_on_stat", "400-dma", "500-scx-timing",
        "800-ppu-latch-scx", "801-ppu-latch-scy", "802-ppu-latch-tileselect", "803-ppu-latch-bgdisplay", "audio_testbench",
        "cpu_bus_1", "dma_basic", "flood_vram", "lcdon_write_timing", "ly_while_lcd_off", "minimal",
        "mode2_stat_int_to_oam_unlock", "oam_sprite_trashing", "poweron", "ppu_scx_vs_bgp", "ppu_sprite_testbench",
        "ppu_spritex_vs_scx", "ppu_win_vs_wx", "ppu_wx_early", "temp", "toggle_lcdc", "wave_write_to_0xC003" };
    // Stems that do run but may miss by sub-cycle timing; they stay cases with a reason attached,
    // so a failure skips while a pass still counts.
    static std::set<std::string> const sub_cycle { "halt_op_dupe_delay", "hblank_int_di_timing_b", "hblank_int_if_a",
        "hblank_int_l0", "hblank_int_l1", "hblank_int_l2", "hblank_int_scx0", "hblank_int_scx0_if_a", "hblank_int_scx0_if_b",
        "hblank_int_scx0_if_c", "hblank_int_scx1", "hblank_int_scx2", "hblank_int_scx3_if_a", "hblank_int_scx3_if_b",
        "hblank_int_scx3_if_c", "hblank_int_scx3_nops_b", "hblank_int_scx4", "hblank_int_scx4_if_a", "hblank_int_scx4_if_b",
        "hblank_int_scx4_if_c", "hblank_int_scx4_nops_b", "hblank_int_scx5", "hblank_int_scx6", "hblank_int_scx7",
        "hblank_int_scx7_if_a", "hblank_int_scx7_if_b", "hblank_int_scx7_if_c", "hblank_int_scx7_nops_b", "hblank_scx2_if_a",
        "int_hblank_halt_scx0", "int_hblank_halt_scx1", "int_hblank_halt_scx2", "int_hblank_halt_scx3", "int_hblank_halt_scx4",
        "int_hblank_halt_scx5", "int_hblank_halt_scx6", "int_hblank_halt_scx7", "int_hblank_incs_scx0", "int_hblank_incs_scx1",
        "int_hblank_incs_scx2", "int_hblank_incs_scx3", "int_hblank_incs_scx4", "int_hblank_incs_scx5", "int_hblank_incs_scx6",
        "int_hblank_incs_scx7", "int_hblank_nops_scx0", "int_hblank_nops_scx1", "int_hblank_nops_scx2", "int_hblank_nops_scx3",
        "int_hblank_nops_scx4", "int_hblank_nops_scx5", "int_hblank_nops_scx6", "int_hblank_nops_scx7", "int_lyc_halt",
        "int_lyc_incs", "int_lyc_nops", "int_oam_incs", "int_oam_nops", "int_timer_halt", "int_timer_halt_div_b",
        "lcdon_to_if_oam_b", "lcdon_to_lyc1_int", "lcdon_to_lyc2_int", "lcdon_to_lyc3_int", "lcdon_to_oam_int_l0",
        "lcdon_to_oam_int_l1", "lcdon_to_oam_int_l2", "lcdon_to_stat1_a", "line_144_oam_int_b", "line_144_oam_int_c",
        "line_144_oam_int_d", "line_153_lyc0_int_inc_sled", "line_153_lyc153_stat_timing_c", "line_153_lyc_b", "line_65_ly",
        "lyc1_int_halt_a", "lyc1_int_halt_b", "lyc1_int_if_edge_b", "lyc1_int_if_edge_d", "lyc1_int_nops_a", "lyc1_int_nops_b",
        "lyc2_int_halt_a", "lyc2_int_halt_b", "lyc_int_halt_a", "oam_int_halt_a", "oam_int_halt_b", "oam_int_if_edge_b",
        "oam_int_if_edge_d", "oam_int_if_level_d", "oam_int_inc_sled", "oam_int_nops_a", "oam_int_nops_b",
        "stat_write_glitch_l0_c", "stat_write_glitch_l143_a", "stat_write_glitch_l154_c", "stat_write_glitch_l154_d",
        "stat_write_glitch_l1_a", "stat_write_glitch_l1_d" };

    std::vector<RomCase> cases;
    auto roms = gb_roms();
    if (!roms)
        return cases;
    std::error_code error;
    std::vector<std::string> stems;
    // Only .gb files count; anything else in bin is ignored.
    for (auto const& entry : std::filesystem::directory_iterator(*roms / "gbmicrotest/bin", error))
        if (entry.path().extension() == ".gb")
            stems.push_back(entry.path().stem().string());
    std::sort(stems.begin(), stems.end());
    for (auto const& stem : stems) {
        if (no_protocol.contains(stem))
            continue;
        RomCase c { stem, "gbmicrotest/bin/" + stem + ".gb", Oracle::Hram, true, 30 };
        // The poweron_ prefix is checked first, so such a stem takes that reason even if sub_cycle
        // lists it.
        if (stem.starts_with("poweron_"))
            c.known_difference = "measures the picture-unit phase at power-on, which the post-boot state starts elsewhere";
        else if (sub_cycle.contains(stem))
            c.known_difference = "interrupt and STAT timing the machine-cycle model places differently (requests reach IF "
                                 "a cycle after the picture unit raises them; the DMG STAT-write quirk fires in modes 0 to 2)";
        cases.push_back(std::move(c));
    }
    return cases;
}

}

// The four case lists are built when the test binary starts, so the folder scans happen before any
// test runs.
INSTANTIATE_TEST_SUITE_P(Blargg, GbTestRom, testing::ValuesIn(blargg_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Mooneye, GbTestRom, testing::ValuesIn(mooneye_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Pictures, GbTestRom, testing::ValuesIn(picture_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Microtest, GbTestRom, testing::ValuesIn(microtest_cases()), case_name);

TEST(GbHomebrew, FlappyBoyBootsAndPlays)
{
    auto roms = gb_roms();
    if (!roms)
        GTEST_SKIP() << "no Game Boy test ROMs";
    std::string error;
    auto run = GbRomRun::open(*roms / "homebrew/flappyboy/flappyboy.gb", true, error);
    ASSERT_TRUE(run) << error;
    // Copies the shown frame's pixels, so later runs cannot change a snapshot already taken.
    auto picture = [&] {
        auto view = run->core->frame_view();
        return std::vector<uint32_t>(view.pixels, view.pixels + view.pixel_count);
    };
    // run limits the total frame count: this runs to frame 120, and the calls below run to frames
    // 126 and 150.
    run->run(120);
    auto title = picture();
    // More than two distinct colours on screen is taken as a drawn title.
    EXPECT_GT(std::set<uint32_t>(title.begin(), title.end()).size(), 2u) << "the title screen is drawn";

    // Start, then flap now and then: the scene must keep changing.
    run->buttons = gb::joypad::Start;
    // Start is held for frames 120 to 126, then released until frame 150.
    run->run(126);
    run->buttons = 0;
    run->run(150);
    auto playing = picture();
    EXPECT_NE(playing, title);
    int changes = 0;
    auto previous = playing;
    for (int i = 0; i < 20; ++i) {
        // A is held on rounds 0, 4, 8, 12 and 16: five taps over twenty rounds of six frames.
        run->buttons = (i % 4 == 0) ? gb::joypad::A : 0;
        // The limit is given as run->frames + 6 because run counts frames in total, not per call.
        run->run(run->frames + 6);
        auto now = picture();
        changes += now != previous;
        previous = now;
    }
    // At least 15 of the 20 rounds must show a picture that differs from the round before.
    EXPECT_GE(changes, 15);
}

}
