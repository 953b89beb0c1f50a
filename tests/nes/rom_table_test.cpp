// The hardware test ROMs and homebrew games of the shared test data, each run by its own pass
// rule twice: with the PPU caught up lazily (saving a state after every frame) and with it
// caught up on every CPU cycle. Both runs must produce the same picture and sound on every
// frame. Each ROM is also saved, run, loaded and run again, which must replay the same frames.

#include "nes_rom_runner.h"
#include "support/shared_data.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace vorla;
using namespace vorla::nes;

namespace {

// GoldenLog compares a CPU trace with the .log file beside the ROM. Status, ZeroPage and Screen
// hand the run to the romtest protocol of that name. Game runs a fixed number of frames of
// scripted input and checks the final picture's CRC.
enum class Rule : uint8_t { GoldenLog, Status, ZeroPage, Screen, Game };

// The other MMC3 revision is chosen only by a NES 2.0 header with submapper 4; an iNES image
// of its test can be given that header (with the 8 KiB PRG-RAM the iNES header implied).
enum class Header : uint8_t { AsIs, Nes2Mmc3Alternative };

// One row of the table and one test instance. The fields after frames have defaults, so most rows
// give only three values.
struct RomCase {
    char const* path; // under the NES test ROM folder
    Rule rule;
    // GoldenLog rows give 0 because that rule runs the golden log and never reads this field.
    uint64_t frames; // the most a run may take; for games, the frames run
    // Why the ROM cannot pass yet; it still runs both ways and is compared.
    char const* pending { nullptr };
    // Games: CRC of the picture after `frames` frames of the game input, checked by eye once
    // (in play, the pad moving things) and pinned.
    uint32_t picture_crc { 0 };
    Header header { Header::AsIs };
};

// Edits a copy of the image, which is taken by value. AsIs, or an image shorter than a 16-byte
// header, comes back unchanged.
std::vector<uint8_t> with_header(std::vector<uint8_t> image, Header header)
{
    if (header == Header::Nes2Mmc3Alternative && image.size() >= 16) {
        // The mapper's upper nibble is kept, and the low nibble 0x08 sets bits 2–3 to binary 10,
        // which marks the header as NES 2.0.
        image[7] = uint8_t((image[7] & 0xF0) | 0x08);
        image[8] = 0x40; // submapper 4
        // In NES 2.0 this byte holds the high bits of the PRG and CHR ROM sizes; zero keeps the
        // sizes from the low bytes.
        image[9] = 0;
        image[10] = 0x07; // 64 << 7 bytes of PRG-RAM
        // Bytes 11–15 are cleared so no leftover iNES padding is read as NES 2.0 fields.
        std::fill(image.begin() + 11, image.begin() + 16, 0);
    }
    return image;
}

// Names the case in test listings instead of its bytes.
void PrintTo(RomCase const& rom, std::ostream* out) { *out << rom.path; }

// The 6-MMC3_alt image appears twice: once as it is, with a pending reason, and once with the
// rewritten header, expected to pass.
RomCase const rom_cases[] = {
    { "nestest/nestest.nes", Rule::GoldenLog, 0 },
    { "instr_test-v5/rom_singles/01-basics.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/02-implied.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/03-immediate.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/04-zero_page.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/05-zp_xy.nes", Rule::Status, 900 },
    { "instr_test-v5/rom_singles/06-absolute.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/07-abs_xy.nes", Rule::Status, 900 },
    { "instr_test-v5/rom_singles/08-ind_x.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/09-ind_y.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/10-branches.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/11-stack.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/12-jmp_jsr.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/13-rts.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/14-rti.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/15-brk.nes", Rule::Status, 600 },
    { "instr_test-v5/rom_singles/16-special.nes", Rule::Status, 600 },
    { "instr_timing/rom_singles/1-instr_timing.nes", Rule::Status, 2400 },
    { "instr_timing/rom_singles/2-branch_timing.nes", Rule::Status, 900 },
    { "branch_timing_tests/1.Branch_Basics.nes", Rule::ZeroPage, 300 },
    { "branch_timing_tests/2.Backward_Branch.nes", Rule::ZeroPage, 300 },
    { "branch_timing_tests/3.Forward_Branch.nes", Rule::ZeroPage, 300 },
    { "ppu_vbl_nmi/rom_singles/01-vbl_basics.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/02-vbl_set_time.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/03-vbl_clear_time.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/04-nmi_control.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/06-suppression.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/07-nmi_on_timing.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/08-nmi_off_timing.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/09-even_odd_frames.nes", Rule::Status, 600 },
    { "ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes", Rule::Status, 600 },
    { "sprite_hit_tests_2005.10.05/01.basics.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/02.alignment.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/03.corners.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/04.flip.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/05.left_clip.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/06.right_edge.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/07.screen_bottom.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/08.double_height.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/09.timing_basics.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/10.timing_order.nes", Rule::ZeroPage, 300 },
    { "sprite_hit_tests_2005.10.05/11.edge_timing.nes", Rule::ZeroPage, 300 },
    { "sprite_overflow_tests/1.Basics.nes", Rule::ZeroPage, 300 },
    { "sprite_overflow_tests/2.Details.nes", Rule::ZeroPage, 300 },
    { "sprite_overflow_tests/3.Timing.nes", Rule::ZeroPage, 400 },
    { "sprite_overflow_tests/4.Obscure.nes", Rule::ZeroPage, 300 },
    { "sprite_overflow_tests/5.Emulator.nes", Rule::ZeroPage, 300 },
    { "oam_read/oam_read.nes", Rule::Status, 600 },
    { "cpu_interrupts_v2/rom_singles/1-cli_latency.nes", Rule::Status, 600 },
    { "cpu_interrupts_v2/rom_singles/2-nmi_and_brk.nes", Rule::Status, 600 },
    { "cpu_interrupts_v2/rom_singles/3-nmi_and_irq.nes", Rule::Status, 600 },
    { "cpu_interrupts_v2/rom_singles/4-irq_and_dma.nes", Rule::Status, 600 },
    { "cpu_interrupts_v2/rom_singles/5-branch_delays_irq.nes", Rule::Status, 600 },
    // The multi-test image runs on MMC1.
    { "apu_test/apu_test.nes", Rule::Status, 900 },
    { "apu_test/rom_singles/1-len_ctr.nes", Rule::Status, 600 },
    { "apu_test/rom_singles/2-len_table.nes", Rule::Status, 600 },
    { "apu_test/rom_singles/3-irq_flag.nes", Rule::Status, 600 },
    { "apu_test/rom_singles/4-jitter.nes", Rule::Status, 600 },
    { "apu_test/rom_singles/5-len_timing.nes", Rule::Status, 600 },
    { "apu_test/rom_singles/6-irq_flag_timing.nes", Rule::Status, 600 },
    { "apu_test/rom_singles/7-dmc_basics.nes", Rule::Status, 600 },
    { "apu_test/rom_singles/8-dmc_rates.nes", Rule::Status, 600 },
    { "blargg_apu_2005.07.30/01.len_ctr.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/02.len_table.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/03.irq_flag.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/04.clock_jitter.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/05.len_timing_mode0.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/06.len_timing_mode1.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/07.irq_flag_timing.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/08.irq_timing.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/09.reset_timing.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/10.len_halt_timing.nes", Rule::Screen, 400 },
    { "blargg_apu_2005.07.30/11.len_reload_timing.nes", Rule::Screen, 400 },
    { "cpu_timing_test6/cpu_timing_test.nes", Rule::Screen, 1500 },
    { "mmc3_test_2/rom_singles/1-clocking.nes", Rule::Status, 600 },
    { "mmc3_test_2/rom_singles/2-details.nes", Rule::Status, 600 },
    { "mmc3_test_2/rom_singles/3-A12_clocking.nes", Rule::Status, 600 },
    { "mmc3_test_2/rom_singles/4-scanline_timing.nes", Rule::Status, 600 },
    { "mmc3_test_2/rom_singles/5-MMC3.nes", Rule::Status, 600 },
    { "mmc3_test_2/rom_singles/6-MMC3_alt.nes", Rule::Status, 600,
        "tests the other MMC3 revision, chosen only by a NES 2.0 submapper 4 header; this image is iNES" },
    { "mmc3_test_2/rom_singles/6-MMC3_alt.nes", Rule::Status, 600, nullptr, 0, Header::Nes2Mmc3Alternative },
    { "homebrew/nes15/nes15-NTSC.nes", Rule::Game, 900, nullptr, 0x9A93AB1F },
    { "homebrew/megamountain/megamountain.nes", Rule::Game, 900, nullptr, 0xC5D34F7D },
    { "homebrew/falling/falling.nes", Rule::Game, 900, nullptr, 0x88412ADF },
    { "homebrew/nesert-golfing/nesert-golfing.nes", Rule::Game, 900, nullptr, 0xFACC3C1D },
    { "homebrew/hello_mmc3/hello_mmc3.nes", Rule::Game, 900, nullptr, 0xAAF3A704 },
};

// Turns a row's path into a gtest-legal name. It removes the first occurrence of each noise string
// and replaces every other non-alphanumeric character with '_'. Example:
// "instr_test-v5/rom_singles/01-basics.nes" becomes "instr_test-v5/01-basics" and then
// "instr_test_v5_01_basics".
std::string case_name(testing::TestParamInfo<RomCase> const& info)
{
    std::string path = info.param.path;
    for (std::string noise : { "rom_singles/", "_2005.10.05", ".nes" })
        if (auto at = path.find(noise); at != std::string::npos)
            path.erase(at, noise.size());
    // Without this suffix the two 6-MMC3_alt rows would get the same name.
    if (info.param.header == Header::Nes2Mmc3Alternative)
        path += "_as_submapper_4";
    for (auto& c : path)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return path;
}

// One frame's fingerprint: the CRC of its picture and of its audio samples. The defaulted == lets
// ASSERT_EQ compare whole frames.
struct Frame {
    uint32_t picture;
    uint32_t sound;
    bool operator==(Frame const&) const = default;
};

Frame frame_of(NesCore const& core, std::vector<float> const& audio)
{
    return { romtest::picture_crc(core.frame_view()), romtest::audio_crc(audio) };
}

// result stays default-built for Game and GoldenLog, and only frames is filled.
struct Run {
    romtest::RunResult result;
    std::vector<Frame> frames;
};

// LazySavingEveryFrame saves a state after each recorded frame, so comparing it with Eager also
// checks that saving mid-run does not change the output.
enum class Catch : uint8_t { LazySavingEveryFrame, Eager };

// Games get scripted pad input chosen by frame number, so every run of a game sees the same
// presses; test ROMs get an empty input.
core::CoreInput input_for(RomCase const& rom, uint64_t frame)
{
    return rom.rule == Rule::Game ? romtest::game_input(frame) : core::CoreInput {};
}

// Loads a fresh core on each call so that both modes start from the same power-on state. If
// loading fails, the failure is recorded and an empty Run is returned.
Run run_rom(std::vector<uint8_t> const& image, RomCase const& rom, Catch mode)
{
    Run run;
    auto loaded = NesCore::load(image);
    if (!loaded) {
        ADD_FAILURE() << loaded.error().text();
        return run;
    }
    auto& core = *loaded.value();
    core.set_eager_ppu(mode == Catch::Eager);
    std::vector<uint8_t> state;
    // Used both as the protocols' callback and by the Game loop; the frame number argument is
    // ignored.
    auto record = [&](NesCore& machine, uint64_t, std::vector<float> const& audio) {
        run.frames.push_back(frame_of(machine, audio));
        if (mode == Catch::LazySavingEveryFrame) {
            // Clearing first means the buffer holds only the latest save; nothing reads it, since
            // the save happens only for its effect on the run.
            state.clear();
            machine.save_state(state);
        }
    };
    switch (rom.rule) {
    case Rule::GoldenLog:
        // This case is never reached from PassesByItsOwnRule, which returns before calling run_rom
        // for GoldenLog.
        break;
    case Rule::Status:
        run.result = romtest::run_status_protocol(core, rom.frames, record);
        break;
    case Rule::ZeroPage:
        run.result = romtest::run_zero_page_protocol(core, 0xF8, rom.frames, record);
        break;
    case Rule::Screen:
        run.result = romtest::run_screen_protocol(core, rom.frames, record);
        break;
    case Rule::Game: {
        std::vector<float> audio;
        for (uint64_t frame = 0; frame < rom.frames; ++frame) {
            // Clearing the buffer each frame makes the audio CRC cover only that frame's samples.
            audio.clear();
            core.run_frame(input_for(rom, frame), audio);
            record(core, frame, audio);
        }
        break;
    }
    }
    return run;
}

// Runs to a point a third into the case's frames (games: in play), saves, records some frames,
// loads and records them again.
void expect_replay(std::vector<uint8_t> const& image, RomCase const& rom)
{
    constexpr uint64_t compared = 30;
    auto loaded = NesCore::load(image);
    ASSERT_TRUE(loaded);
    auto& core = *loaded.value();
    uint64_t const saved_at = std::min<uint64_t>(rom.frames / 3, 300);
    std::vector<float> audio;
    for (uint64_t frame = 0; frame < saved_at; ++frame) {
        audio.clear();
        core.run_frame(input_for(rom, frame), audio);
    }
    std::vector<uint8_t> state;
    core.save_state(state);
    std::vector<Frame> first, second;
    // Both passes start by loading the same state and feed the same inputs by frame number, so
    // they must match frame for frame.
    for (auto* frames : { &first, &second }) {
        core::StateReader reader(state);
        ASSERT_TRUE(core.load_state(reader).ok());
        for (uint64_t frame = saved_at; frame < saved_at + compared; ++frame) {
            audio.clear();
            core.run_frame(input_for(rom, frame), audio);
            frames->push_back(frame_of(core, audio));
        }
    }
    for (size_t frame = 0; frame < compared; ++frame)
        ASSERT_EQ(first[frame], second[frame]) << "frame " << frame << " after the load differs";
}

// A parameterised fixture with no setup of its own; each rom_cases row becomes one instance.
class NesRom : public testing::TestWithParam<RomCase> { };

}

TEST_P(NesRom, PassesByItsOwnRule)
{
    auto const& rom = GetParam();
    auto folder = test::testroms_dir();
    // A missing ROM folder or file skips the case rather than failing it.
    if (!folder)
        GTEST_SKIP() << "no test ROMs";
    auto image = test::read_whole_file(*folder / "nes" / rom.path);
    if (!image)
        GTEST_SKIP() << rom.path << " is absent";
    image = with_header(std::move(*image), rom.header);
    // The image is loaded once here only to sort out the error: Unsupported skips, and any other
    // load error fails.
    if (auto loaded = NesCore::load(*image); !loaded) {
        if (loaded.error().kind() == core::LoadError::Kind::Unsupported)
            GTEST_SKIP() << loaded.error().text() << " (a mapper the core does not support)";
        FAIL() << loaded.error().text();
    }

    if (rom.rule == Rule::GoldenLog) {
        // The golden log is the file beside the ROM with a .log extension.
        auto log = test::read_whole_file((*folder / "nes" / rom.path).replace_extension("log"));
        ASSERT_TRUE(log);
        // The trace is checked with the lazy PPU and with the eager PPU, each on a freshly loaded
        // core.
        for (bool eager : { false, true }) {
            auto core = NesCore::load(*image);
            core.value()->set_eager_ppu(eager);
            auto result = romtest::run_golden_log(*core.value(), std::string(log->begin(), log->end()));
            EXPECT_TRUE(result.passed()) << result.lines_matched << " of " << result.lines_total << " lines; "
                                         << result.mismatch;
        }
        return;
    }

    auto lazy = run_rom(*image, rom, Catch::LazySavingEveryFrame);
    auto eager = run_rom(*image, rom, Catch::Eager);
    // The ASSERTs stop at the first frame that differs, so the failure names the earliest
    // divergence.
    ASSERT_EQ(lazy.frames.size(), eager.frames.size()) << "the runs took different numbers of frames";
    for (size_t frame = 0; frame < lazy.frames.size(); ++frame) {
        ASSERT_EQ(lazy.frames[frame].picture, eager.frames[frame].picture) << "lazy and eager PPU differ on frame " << frame;
        ASSERT_EQ(lazy.frames[frame].sound, eager.frames[frame].sound) << "the sound differs on frame " << frame;
    }
    expect_replay(*image, rom);

    if (rom.rule == Rule::Game) {
        // A moving picture: the last hundred frames are not all the same.
        ASSERT_GE(lazy.frames.size(), 100u);
        uint32_t last = lazy.frames.back().picture;
        bool moving = false;
        for (size_t frame = lazy.frames.size() - 100; frame < lazy.frames.size(); ++frame)
            moving = moving || lazy.frames[frame].picture != last;
        EXPECT_TRUE(moving) << "the picture stands still";
        // The last frame's picture must equal the CRC pinned in the row.
        EXPECT_EQ(last, rom.picture_crc) << std::hex << "picture CRC 0x" << last;
        return;
    }
    // Pending rows reach this point only after the comparisons and the replay, then report the
    // lazy run's result as a skip.
    if (rom.pending)
        GTEST_SKIP() << "cannot pass yet: " << rom.pending << "; result " << romtest::outcome_name(lazy.result.outcome)
                     << " " << lazy.result.code << ": " << lazy.result.text;
    EXPECT_EQ(lazy.result.outcome, romtest::Outcome::Passed)
        << romtest::outcome_name(lazy.result.outcome) << " with code " << lazy.result.code << " after "
        << lazy.result.frames << " frames: " << lazy.result.text;
    // Only the lazy run must pass, but the eager run must end with the same result code.
    EXPECT_EQ(eager.result.code, lazy.result.code);
}

// case_name gives each instance a readable name in place of a row number.
INSTANTIATE_TEST_SUITE_P(Table, NesRom, testing::ValuesIn(rom_cases), case_name);
