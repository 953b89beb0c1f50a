/*
 * Checks that Settings survives a round trip through its JSON file. from_json parses bytes into an
 * optional Settings, to_json and save write keys in a fixed order, and load reads them from a data
 * folder. The tests cover the exact default file, the text written for volume, the forms that
 * parse, the inputs that reject a whole file, and how load sets aside a file it cannot use.
 */
#include "app/settings.h"
#include "support/temp_folder.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vorla::app;
using vorla::test::read_text;
using vorla::test::TempFolder;
using vorla::test::write_file;

namespace {

// Passes the text's characters to from_json as bytes. from_json returns no value for any input it
// rejects.
std::optional<Settings> parse(std::string_view text)
{
    return Settings::from_json({ reinterpret_cast<uint8_t const*>(text.data()), text.size() });
}

}

TEST(Settings, DefaultsAreWrittenExactly)
{
    // The new folder has no settings.json, so load returns the defaults.
    TempFolder data;
    auto settings = Settings::load(data.path);
    EXPECT_EQ(settings, Settings {});
    EXPECT_EQ(settings.filter, 2);
    EXPECT_EQ(settings.volume, 0.8f);
    EXPECT_TRUE(settings.save(data.path));
    // The output must match byte for byte: two-space indent, keys in field order, no trailing
    // newline.
    EXPECT_EQ(read_text(data.path / "settings.json"),
        "{\n  \"filter\": 2,\n  \"handheld_filter\": 0,\n  \"volume\": 0.8,\n  \"fullscreen\": false,\n  \"run_ahead\": true\n}");
    EXPECT_EQ(Settings::load(data.path), Settings {});
}

TEST(Settings, VolumeIsTheShortestTextOfTheFloat)
{
    // Each float is written with the fewest digits that read back to the same value. Infinity
    // becomes the largest finite float and NaN becomes 0.0, so only finite values are compared
    // after parsing.
    std::pair<float, char const*> const cases[] { { 0.8f, "0.8" }, { 1.0f, "1.0" }, { 0.0f, "0.0" }, { -2.0f, "-2.0" },
        { 0.1f, "0.1" }, { 0.33333334f, "0.33333334" }, { 1e20f, "1e+20" }, { INFINITY, "3.4028235e+38" }, { NAN, "0.0" } };
    for (auto [volume, text] : cases) {
        Settings settings;
        settings.volume = volume;
        auto json = settings.to_json();
        EXPECT_NE(json.find(std::string("\"volume\": ") + text + ",\n"), std::string::npos) << json;
        auto back = parse(json);
        ASSERT_TRUE(back) << json;
        if (std::isfinite(volume)) {
            EXPECT_EQ(back->volume, volume);
        }
    }
}

TEST(Settings, ReadsEveryAcceptedForm)
{
    struct Case {
        char const* json;
        Settings expected;
    };
    // Expected values are in field order: filter, handheld_filter, volume, fullscreen, run_ahead.
    // A missing handheld_filter reads as 0 and a missing run_ahead as true. Unknown keys are
    // skipped, along with any nested values. Four- or five-element arrays are read by position,
    // and 1e39 is clamped to the largest float.
    Case const cases[] {
        { R"({"filter": 1, "volume": 0.5, "fullscreen": true})", { 1, 0, 0.5f, true, true } },
        { R"( {"run_ahead": false, "fullscreen": false, "x": [1, {"y": 2}], "volume": 1, "handheld_filter": 255, "filter": 7} )", { 7, 255, 1.0f, false, false } },
        { R"([0, 1, 0.25, true])", { 0, 1, 0.25f, true, true } },
        { R"([0, 1, -3, true, false])", { 0, 1, -3.0f, true, false } },
        { R"({"filter": 0, "volume": 1e39, "fullscreen": false})", { 0, 0, 3.4028235e38f, false, true } },
        { R"({"filter": 0, "volume": 0.1000000000000000055511151231257827, "fullscreen": false})", { 0, 0, 0.1f, false, true } },
    };
    for (auto const& c : cases) {
        auto settings = parse(c.json);
        ASSERT_TRUE(settings) << c.json;
        EXPECT_EQ(*settings, c.expected) << c.json;
    }
}

TEST(Settings, AnyFaultDiscardsTheWholeFile)
{
    // Each input misses a required key, has a value out of range or of the wrong kind, repeats a
    // key, has the wrong array shape, starts with a byte-order mark, or carries trailing text or a
    // trailing comma.
    char const* const cases[] {
        R"({"filter": 2, "volume": 0.8})",
        R"({"filter": 300, "volume": 0.8, "fullscreen": false})",
        R"({"filter": -1, "volume": 0.8, "fullscreen": false})",
        R"({"filter": 1.5, "volume": 0.8, "fullscreen": false})",
        R"({"filter": 2, "volume": "0.8", "fullscreen": false})",
        R"({"filter": 2, "volume": 0.8, "fullscreen": 0})",
        R"({"filter": 2, "filter": 2, "volume": 0.8, "fullscreen": false})",
        R"([2, 0, 0.8])",
        R"([2, 0, 0.8, false, true, 1])",
        R"([[2, 0, 0.8, false]])",
        "\xEF\xBB\xBF{\"filter\": 2, \"volume\": 0.8, \"fullscreen\": false}",
        R"({"filter": 2, "volume": 0.8, "fullscreen": false} {})",
        R"({"filter": 2, "volume": 0.8, "fullscreen": false,})",
        "",
        "null",
    };
    for (auto json : cases)
        EXPECT_FALSE(parse(json)) << json;
}

TEST(Settings, AnUnusableFileIsKeptAside)
{
    TempFolder data;
    // Filter 300 is out of range, so load renames the file to settings.json.bad and returns the
    // defaults.
    write_file(data.path / "settings.json", std::string(R"({"filter": 300, "volume": 0.8, "fullscreen": true})"));
    EXPECT_EQ(Settings::load(data.path), Settings {});
    EXPECT_FALSE(fs::exists(data.path / "settings.json"));
    EXPECT_EQ(read_text(data.path / "settings.json.bad"), R"({"filter": 300, "volume": 0.8, "fullscreen": true})");

    // A key of another name is dropped by the next save.
    write_file(data.path / "settings.json", std::string(R"({"filter": 1, "volume": 0.5, "fullscreen": true, "theme": "dark"})"));
    auto settings = Settings::load(data.path);
    EXPECT_TRUE(settings.save(data.path));
    EXPECT_EQ(read_text(data.path / "settings.json").find("theme"), std::string::npos);
    EXPECT_EQ(Settings::load(data.path), settings);
}
