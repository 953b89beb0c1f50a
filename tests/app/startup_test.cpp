/*
 * Checks how the player's command line is read and dispatched. parse_command_line picks Play, Help
 * or Shot mode and hands only what follows --shot to the shot parser, and main_entry turns the
 * result into an exit code and output on the right stream. The usage's key list is matched against
 * script_key. Further tests cover no_display_reason, which decides when SDL's fallback video
 * driver is refused, and a fatal DOOM error, which must leave play time and battery saves on disk
 * before the process exits with code 1.
 */
#include "app/startup.h"

#include "app/app.h"
#include "doom/host.h"
#include "support/app_harness.h"

#include <cstdlib>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace vorla::app;

TEST(CommandLine, PlayAndFiles)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> play;
        std::vector<std::string> files;
    };
    // --play takes the next argument whatever it is, and the last one wins. A trailing --play with
    // nothing after it leaves no id at all, dropping the earlier abc. After -- every argument is a
    // file, even a second -- and --shot, and an empty string is kept as a file.
    Case const cases[] = {
        { { "vorla" }, std::nullopt, {} },
        { { "vorla", "--play" }, std::nullopt, {} },
        { { "vorla", "--play", "abc", "--play" }, std::nullopt, {} },
        { { "vorla", "--play", "abc", "--play", "def" }, "def", {} },
        { { "vorla", "game.nes", "", "--play", "x" }, "x", { "game.nes", "" } },
        { { "vorla", "a.gb", "--play", "--verbose" }, "--verbose", { "a.gb" } },
        // A name that begins with "-" after "--", or with a folder before it; "-" alone is a name.
        { { "vorla", "./-a.nes", "--", "-b.nes", "--help", "--", "--shot" }, std::nullopt, { "./-a.nes", "-b.nes", "--help", "--", "--shot" } },
        { { "vorla", "-" }, std::nullopt, { "-" } },
    };
    for (auto const& test : cases) {
        auto parsed = parse_command_line(test.args);
        ASSERT_TRUE(parsed) << parsed.error().line;
        EXPECT_EQ(parsed->mode, CommandLine::Mode::Play);
        EXPECT_EQ(parsed->play.play_id, test.play);
        EXPECT_EQ(parsed->play.files, test.files);
    }
}

TEST(CommandLine, HelpAndTheScreenshotMode)
{
    using Mode = CommandLine::Mode;
    struct Case {
        std::vector<std::string> args;
        Mode mode;
        std::string output; // Shot
    };
    // Help anywhere among the player's options wins, even over an unknown option after it. --help
    // or -h among the shot's options asks for help too, but an option's value, such as the script,
    // is never read as help.
    Case const cases[] = {
        { { "vorla", "--help" }, Mode::Help, "" },
        { { "vorla", "-h" }, Mode::Help, "" },
        { { "vorla", "game.nes", "--play", "x", "--help", "--bogus" }, Mode::Help, "" },
        { { "vorla", "--shot", "--help" }, Mode::Help, "" },
        { { "vorla", "--shot", "out.png", "-h" }, Mode::Help, "" },
        // Only what follows --shot reaches it; an option's value is taken whatever it holds.
        { { "vorla", "game.nes", "--shot", "out.png", "--script", "--help" }, Mode::Shot, "out.png" },
        { { "vorla", "--shot", "--size", "8x8", "out.png" }, Mode::Shot, "out.png" },
        { { "vorla", "--shot", "--", "-out.png" }, Mode::Shot, "-out.png" },
    };
    for (auto const& test : cases) {
        auto parsed = parse_command_line(test.args);
        ASSERT_TRUE(parsed) << parsed.error().line;
        EXPECT_EQ(parsed->mode, test.mode) << test.args.back();
        if (test.mode == Mode::Shot) {
            EXPECT_EQ(parsed->shot.output, test.output);
        }
    }
    auto script = parse_command_line({ "vorla", "--shot", "out.png", "--script", "--help" });
    ASSERT_TRUE(script);
    EXPECT_EQ(script->shot.script, "--help");
}

TEST(CommandLine, AnOptionItDoesNotKnowIsRefusedWithTheUsage)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;
        bool usage;
    };
    // Player options are refused with a "vorla:" prefix and shot options with "shot failed:". The
    // usage follows only an unknown option; a known option with a bad value and a bare --shot
    // carry their own message instead. An unknown option before --shot is the player's to refuse.
    Case const cases[] = {
        { { "vorla", "--no-such-option" }, "vorla: unknown option --no-such-option", true },
        { { "vorla", "game.nes", "--fullscreen", "--play", "x" }, "vorla: unknown option --fullscreen", true },
        { { "vorla", "-x.nes" }, "vorla: unknown option -x.nes", true },
        { { "vorla", "--bogus", "--shot", "out.png" }, "vorla: unknown option --bogus", true },
        { { "vorla", "--shot", "out.png", "--bogus" }, "shot failed: unknown option --bogus", true },
        { { "vorla", "--shot", "-x.png" }, "shot failed: unknown option -x.png", true },
        { { "vorla", "--shot", "out.png", "other.png" }, "shot failed: unknown option other.png", true },
        // A known option with a bad value says what it takes.
        { { "vorla", "--shot", "out.png", "--size", "640" }, "shot failed: --size WxH", false },
        { { "vorla", "--shot" }, "shot failed: usage: --shot out.png [--size WxH] [--data DIR] [--script ...]", false },
    };
    for (auto const& test : cases) {
        auto parsed = parse_command_line(test.args);
        ASSERT_FALSE(parsed) << test.line;
        EXPECT_EQ(parsed.error().line, test.line);
        EXPECT_EQ(parsed.error().usage_follows, test.usage) << test.line;
    }
}

TEST(MainEntry, ShotDispatchFailsWithItsOwnMessages)
{
    // Only the arguments after --shot reach the runner; a file before it changes nothing.
    testing::internal::CaptureStderr();
    // Exit code 1 and a single stderr line: the usage is not appended, because this refusal does
    // not ask for it.
    EXPECT_EQ(main_entry({ "vorla", "game.nes", "--shot" }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "shot failed: usage: --shot out.png [--size WxH] [--data DIR] [--script ...]\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(main_entry({ "vorla", "--shot", "o.png", "--size", "640x480x2" }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shot failed: bad height\n");
}

// The usage goes to standard output when asked for, and to standard error after a refusal.
TEST(MainEntry, HelpAndRefusalsEndBeforeAnythingStarts)
{
    // Both help forms print the player's usage to stdout and exit 0. A refusal prints its line and
    // then the usage to stderr, and exits 1.
    EXPECT_TRUE(player_usage.starts_with("usage: vorla "));
    for (auto const& args : { std::vector<std::string> { "vorla", "--help" }, { "vorla", "--shot", "--help" } }) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(main_entry(args), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), player_usage);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(main_entry({ "vorla", "--no-such-option" }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), fmt::format("vorla: unknown option --no-such-option\n{}", player_usage));
}

// The key names the usage lists are the script's own.
TEST(MainEntry, TheUsageNamesTheScriptKeys)
{
    // Every word after "NAME: " up to the end of the usage must be a key that script_key accepts.
    // The count of 18 fails the test if the list gains or loses a key.
    auto at = player_usage.find("NAME: ");
    ASSERT_NE(at, std::string_view::npos);
    std::istringstream names { std::string(player_usage.substr(at + 6)) };
    size_t count = 0;
    for (std::string name; names >> name; ++count)
        EXPECT_TRUE(script_key(name)) << name;
    EXPECT_EQ(count, 18u);
}

// SDL falls back to a driver that draws nowhere where it reaches no display; the player
// refuses it unless the user named it in SDL_VIDEODRIVER.
TEST(NoDisplay, OnlyADriverThatDrawsNowhereAndNobodyAskedForIsRefused)
{
    struct Case {
        char const* driver;
        std::optional<std::string_view> requested;
        bool refused;
    };
    // Only offscreen and dummy are refused, and only when SDL_VIDEODRIVER does not name them. It
    // is read as a comma-separated list matched case-insensitively entry by entry, so dummyish
    // does not name dummy. An empty or unrelated value still refuses.
    Case const cases[] = {
        { "x11", std::nullopt, false },
        { "wayland", std::nullopt, false },
        { "KMSDRM", std::nullopt, false },
        { "offscreen", std::nullopt, true },
        { "dummy", std::nullopt, true },
        { "offscreen", "", true },
        { "offscreen", "x11", true },
        { "offscreen", "offscreen", false },
        { "offscreen", "OFFSCREEN", false },
        { "offscreen", "wayland,x11,offscreen", false },
        { "dummy", "dummy", false },
        { "dummy", "dummyish", true },
    };
    for (auto const& test : cases) {
        auto reason = no_display_reason(test.driver, test.requested);
        EXPECT_EQ(reason.has_value(), test.refused) << test.driver << " with " << test.requested.value_or("(unset)");
        if (reason) {
            EXPECT_TRUE(reason->starts_with("no display: ")) << *reason;
            EXPECT_EQ(reason->find('\n'), std::string::npos) << "one line";
            EXPECT_NE(reason->find(fmt::format("SDL_VIDEODRIVER={}", test.driver)), std::string::npos) << *reason;
        }
    }
}

TEST(EngineError, EndsTheProgramOnlyAfterTheGameIsPutBack)
{
    // The program ends in a child that shares this test's data folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    constexpr uint64_t failing_frame = 30;
    vorla::test::AppHarness harness;
    harness.consoles.base.battery_writes = { 3, 7 };
    // The hook calls host_fatal at frame 30, well before the 90 frames the child asks for, so the
    // run ends there.
    harness.consoles.base.before_frame = [](uint64_t frame) {
        if (frame == failing_frame)
            vorla::doom::host_fatal("R_DrawSpan: 0 to 400 at 12");
    };
    auto entry = harness.add_entry("00000000000000d0", "Doom Mod", "doom");
    harness.build();

    // The start time is moved back 75 seconds, so the play time recorded on the way out must be at
    // least 75, which the checks below rely on.
    EXPECT_EXIT(
        {
            // No display: the message box gives up at once instead of waiting for a click.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            stop_on_engine_error(&*harness.app);
            harness.app->put_cursor_on(entry.id);
            harness.app->launch();
            harness.app->session->start_time -= std::chrono::seconds(75);
            // Well before the first two-second battery save.
            harness.frames(90);
        },
        testing::ExitedWithCode(1), "DOOM error: R_DrawSpan: 0 to 400 at 12");

    // Once the child has exited, the library is loaded fresh from the shared folder to see what
    // the exit wrote: the play time, a nonzero last-played value, the battery file and the
    // thumbnail.
    auto library = Library::load(harness.dir(), std::nullopt);
    auto const* played = library.find(entry.id);
    ASSERT_TRUE(played);
    EXPECT_GE(played->play_seconds, 75u);
    EXPECT_NE(played->last_played, 0u);
    // The saves the engine held when it failed.
    auto options = harness.consoles.base;
    options.info = { vorla::test::doom_fps, 48000, vorla::core::SystemKind::Doom };
    options.before_frame = nullptr;
    vorla::test::ProbeCore probe(options);
    std::vector<float> samples;
    for (uint64_t frame = 0; frame < failing_frame; ++frame)
        probe.run_frame({}, samples);
    auto saves = read_file(library.battery_path(entry.id), 1 << 20);
    ASSERT_TRUE(saves) << "no battery file";
    // Byte-for-byte equality shows the saves the engine held at the moment of failure reached
    // disk.
    EXPECT_TRUE(std::ranges::equal(saves.value(), *probe.battery()));
    EXPECT_TRUE(std::filesystem::exists(library.thumb_path(entry.id)));
}
