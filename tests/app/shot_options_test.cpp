/*
 * Checks the shot mode's argument parser, its script parser and the two number parsers beneath
 * them. Most tests run a table of cases through parse_shot_options or parse_script and compare the
 * parsed fields or the exact error text, so these strings pin the messages users see. Error cases
 * must fail before their message is compared, and success cases print the parser's error if they
 * fail.
 */
#include "app/shot_options.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using vorla::core::Key;

TEST(ShotOptions, Errors)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each case expects the first problem found. For 640x480x2 the width 640 passes and the text
    // after the first x, 480x2, is no plain number, so the height is refused. 99999 is refused as
    // a width, and so is 4294967296, one past the largest 32-bit value. A name after -- still
    // counts as a second output, and options with no output give the usage.
    Case const cases[] = {
        { {}, "usage: --shot out.png [--size WxH] [--data DIR] [--script ...]" },
        { { "o.png", "--size", "640x480x2" }, "bad height" },
        { { "o.png", "--size", "640" }, "--size WxH" },
        { { "o.png", "--size" }, "--size WxH" },
        { { "o.png", "--size", "-640x480" }, "bad width" },
        { { "o.png", "--size", "0x480" }, "bad width" },
        { { "o.png", "--size", "640x0" }, "bad height" },
        { { "o.png", "--size", "99999x480" }, "bad width" },
        { { "o.png", "--size", "4294967296x480" }, "bad width" },
        { { "o.png", "--dpi" }, "--dpi N" },
        { { "o.png", "--dpi", "abc" }, "--dpi N" },
        { { "o.png", "--dpi", "nan" }, "--dpi N" },
        { { "o.png", "--dpi", "0" }, "--dpi N" },
        { { "o.png", "--dpi", "-2" }, "--dpi N" },
        { { "o.png", "--data" }, "--data DIR" },
        { { "o.png", "--script" }, "--script ..." },
        { { "o.png", "other.png" }, "unknown option other.png" },
        { { "o.png", "--fullscreen" }, "unknown option --fullscreen" },
        { { "--fullscreen", "o.png" }, "unknown option --fullscreen" },
        { { "-o.png" }, "unknown option -o.png" },
        { { "o.png", "--", "other.png" }, "unknown option other.png" },
        { { "--size", "8x8" }, "usage: --shot out.png [--size WxH] [--data DIR] [--script ...]" },
    };
    for (auto const& test : cases) {
        auto parsed = parse_shot_options(test.args);
        ASSERT_FALSE(parsed.ok()) << test.error;
        EXPECT_EQ(parsed.error(), test.error);
    }
}

TEST(ShotOptions, ValuesAndDefaults)
{
    auto defaults = parse_shot_options({ "out.png" });
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->output, "out.png");
    EXPECT_EQ(defaults->width, 1920u);
    EXPECT_EQ(defaults->height, 1080u);
    EXPECT_EQ(defaults->script, "frames 20");
    EXPECT_EQ(defaults->display_scale, 1.0f);
    EXPECT_FALSE(defaults->touch);
    EXPECT_FALSE(defaults->data_folder);

    // Later options override earlier ones: the first --size, written with a leading plus, is
    // replaced by 320x200. An option's value is taken whatever it looks like, so --data swallows
    // the word --script and only the second --script takes the script.
    auto set = parse_shot_options({ "o.png", "--size", "+640x480", "--dpi", "2", "--touch", "--data", "--script",
        "--script", "key Enter", "--size", "320x200" });
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_EQ(set->width, 320u);
    EXPECT_EQ(set->height, 200u);
    EXPECT_EQ(set->display_scale, 2.0f);
    EXPECT_TRUE(set->touch);
    EXPECT_EQ(set->data_folder, std::filesystem::path("--script"));
    EXPECT_EQ(set->script, "key Enter");
}

// Options may come before the output; after "--" the output may begin with "-"; "--help" asks
// only for the usage, wherever it stands as an option.
TEST(ShotOptions, OutputHelpAndTheEndOfOptions)
{
    struct Case {
        std::vector<std::string> args;
        bool help;
        std::string output;
    };
    // After -- the next argument is the output even when it looks like an option. An empty string
    // or a lone dash is still an output, and -h after the output asks for help while keeping that
    // output.
    Case const cases[] = {
        { { "--size", "8x8", "--touch", "o.png" }, false, "o.png" },
        { { "--", "-o.png" }, false, "-o.png" },
        { { "--touch", "--", "--help" }, false, "--help" },
        { { "-" }, false, "-" },
        { { "" }, false, "" },
        { { "--help" }, true, "" },
        { { "o.png", "-h" }, true, "o.png" },
        { { "o.png", "--script", "--help" }, false, "o.png" },
    };
    for (auto const& test : cases) {
        auto parsed = parse_shot_options(test.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed->help, test.help) << test.args.back();
        EXPECT_EQ(parsed->output, test.output);
    }
}

TEST(ShotScript, Commands)
{
    // Commands split on commas and semicolons, and empty pieces are skipped. A name and its
    // argument may be joined by = or a space. The import path keeps its inner space, and Ctrl and
    // Esc become LCtrl and Escape.
    auto script = parse_script(" key=Enter, frames 3; tap 100:200 ;; import /x/y z.nes,down Ctrl,up Esc");
    ASSERT_TRUE(script.ok()) << script.error();
    using Kind = ScriptCommand::Kind;
    // Each entry gives the kind, the key, the two tap coordinates, the frame count and the import
    // path, in the aggregate's member order.
    std::vector<ScriptCommand> expected = {
        { Kind::Key, Key::Enter, 0, 0, 0, "" },
        { Kind::Frames, {}, 0, 0, 3, "" },
        { Kind::Tap, {}, 100, 200, 0, "" },
        { Kind::Import, {}, 0, 0, 0, "/x/y z.nes" },
        { Kind::Down, Key::LCtrl, 0, 0, 0, "" },
        { Kind::Up, Key::Escape, 0, 0, 0, "" },
    };
    EXPECT_EQ(*script, expected);
    EXPECT_TRUE(parse_script("").ok());
    EXPECT_TRUE(parse_script(" ; , ")->empty());
    // Zero frames is a valid count, not an error.
    EXPECT_EQ(parse_script("frames 0")->at(0).count, 0u);
}

TEST(ShotScript, Errors)
{
    struct Case {
        char const* script;
        char const* error;
    };
    // Key names match case-sensitively. tap says which coordinate failed and refuses inf. Frame
    // counts must be non-negative integers. An unknown command is named by its first word alone,
    // even when valid commands come before it.
    Case const cases[] = {
        { "key F1", "unknown key F1" },
        { "key  Enter", "unknown key  Enter" }, // the argument keeps its leading space
        { "key enter", "unknown key enter" },
        { "tap 100", "tap x:y" },
        { "tap a:1", "tap x" },
        { "tap 1:b", "tap y" },
        { "tap 1:inf", "tap y" },
        { "frames x", "bad frame count in frames x" },
        { "frames -1", "bad frame count in frames -1" },
        { "frames", "bad frame count in frames" },
        { "jump 3", "unknown script command jump" },
        { "frames 2; wait", "unknown script command wait" },
    };
    for (auto const& test : cases) {
        auto script = parse_script(test.script);
        ASSERT_FALSE(script.ok()) << test.script;
        EXPECT_EQ(script.error(), test.error);
    }
}

TEST(ShotScript, Numbers)
{
    // parse_u32 allows a leading plus and the full 32-bit range but no whitespace. parse_float
    // takes signs, a leading dot and exponents, and refuses hexadecimal, whitespace, a bare
    // exponent marker and a lone dot.
    EXPECT_EQ(parse_u32("+7"), 7u);
    EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
    EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
    EXPECT_EQ(parse_u32("+"), std::nullopt);
    EXPECT_EQ(parse_u32(" 1"), std::nullopt);
    EXPECT_EQ(parse_float("-2.5"), -2.5f);
    EXPECT_EQ(parse_float(".5"), 0.5f);
    EXPECT_EQ(parse_float("1e3"), 1000.0f);
    EXPECT_EQ(parse_float("0x10"), std::nullopt);
    EXPECT_EQ(parse_float(" 1"), std::nullopt);
    EXPECT_EQ(parse_float("1e"), std::nullopt);
    EXPECT_EQ(parse_float("."), std::nullopt);
}
