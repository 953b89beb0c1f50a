#include "app/startup.h"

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
