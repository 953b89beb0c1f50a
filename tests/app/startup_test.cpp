#include "app/startup.h"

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
