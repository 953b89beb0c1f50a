#include "app/startup.h"

#include "app/app.h"
#include "doom/host.h"
#include "support/app_harness.h"

#include <cstdlib>
#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace vorla::app;

TEST(RunArguments, PlayAndFiles)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> play;
        std::vector<std::string> files;
    };
    Case const cases[] = {
        { { "vorla" }, std::nullopt, {} },
        { { "vorla", "--play" }, std::nullopt, {} },
        { { "vorla", "--play", "abc", "--play" }, std::nullopt, {} },
        { { "vorla", "--play", "abc", "--play", "def" }, "def", {} },
        { { "vorla", "--fullscreen", "game.nes", "", "--play", "x" }, "x", { "game.nes", "" } },
        { { "vorla", "a.gb", "--play", "--verbose" }, "--verbose", { "a.gb" } },
    };
    for (auto const& test : cases) {
        auto parsed = parse_run_arguments(test.args);
        EXPECT_EQ(parsed.play_id, test.play);
        EXPECT_EQ(parsed.files, test.files);
    }
}

TEST(MainEntry, ShotDispatchFailsWithItsOwnMessages)
{
    // Only the arguments after --shot reach the runner; a file before it changes nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(main_entry({ "vorla", "game.nes", "--shot" }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "shot failed: usage: --shot out.png [--size WxH] [--data DIR] [--script ...]\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(main_entry({ "vorla", "--shot", "o.png", "--size", "640x480x2" }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shot failed: bad height\n");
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
    harness.consoles.base.before_frame = [](uint64_t frame) {
        if (frame == failing_frame)
            vorla::doom::host_fatal("R_DrawSpan: 0 to 400 at 12");
    };
    auto entry = harness.add_entry("00000000000000d0", "Doom Mod", "doom");
    harness.build();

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
    EXPECT_TRUE(std::ranges::equal(saves.value(), *probe.battery()));
    EXPECT_TRUE(std::filesystem::exists(library.thumb_path(entry.id)));
}
