/*
 * Runs check_iwad, the check a WAD's bytes and file name pass before the engine loads them, and
 * compares its verdict against fixed message texts. Small WADs from WadBuilder cover a broken
 * header, a broken directory and a missing level. Copies of the shareware IWAD with one lump
 * removed, renamed or resized cover each lump the screens take by name. The file name picks the
 * kind of game when it is a known name; otherwise the first map does. The Freedoom IWADs are read
 * from disk when present, and the test skips without them.
 */
#include "doom/wad_check.h"

#include "engine_support.h"
#include "support/shared_data.h"
#include "support/wad_edit.h"

#include <gtest/gtest.h>

namespace vorla::doom {

using vorla::test::WadBuilder;

namespace {

// Folds the result into one string, "ok" or the error's text, so each case compares a single
// value. The default name is the one every message of the first test shows.
std::string verdict(std::vector<uint8_t> const& wad, std::string_view name = "test.wad")
{
    auto checked = check_iwad(wad, name);
    return checked ? "ok" : checked.error().text();
}

// Takes the WAD by value, so each case corrupts its own copy and the shared level stays intact.
std::vector<uint8_t> with_u32(std::vector<uint8_t> wad, size_t at, uint32_t value)
{
    WadBuilder::put32(wad, at, value);
    return wad;
}

}

TEST(WadCheck, RefusesWhatTheEngineWouldStopOn)
{
    // Two lumps, an empty E1M1 marker and a ten-byte THINGS, give a directory of two entries to
    // corrupt.
    auto level = WadBuilder("IWAD").lump("E1M1", "").lump("THINGS", "abcdefghij").build();
    // Each directory entry is 16 bytes (offset, size, name), and the builder writes the directory
    // last, so two entries start 32 bytes before the end.
    size_t directory = level.size() - 32;
    struct Case {
        char const* what;
        std::vector<uint8_t> wad;
        char const* verdict;
    };
    // The header is 12 bytes: magic at 0, lump count at 4, directory offset at 8, so 11 bytes is
    // too short. A count of 3 reads a third entry past the end. 0xFFFFFFFF and 0x80000000 are
    // negative as signed values. A size field 4 bytes into entry 1 set to the whole file's length
    // runs past the end, because its data starts after the header.
    Case const cases[] = {
        // Levels alone are not enough: the checks go on to what the screens need.
        { "a first episode", level, "corrupt file: test.wad has no PLAYPAL lump" },
        { "a first map, lower case", WadBuilder("IWAD").lump("map01", "x").build(), "corrupt file: test.wad has no PLAYPAL lump" },
        { "short", std::vector<uint8_t>(level.begin(), level.begin() + 11), "corrupt file: test.wad is too short for a WAD header" },
        { "no magic", with_u32(level, 0, 0x44415758), "corrupt file: test.wad is not a WAD file" },
        { "directory past the end", with_u32(level, 4, 3), "corrupt file: the lump directory of test.wad lies outside the file" },
        { "negative lump count", with_u32(level, 4, 0xFFFFFFFF), "corrupt file: the lump directory of test.wad lies outside the file" },
        { "huge directory offset", with_u32(level, 8, 0x7FFFFFF0), "corrupt file: the lump directory of test.wad lies outside the file" },
        { "lump past the end", with_u32(level, directory + 16 + 4, uint32_t(level.size())), "corrupt file: lump 1 (THINGS) of test.wad lies outside the file" },
        { "negative lump size", with_u32(level, directory + 16 + 4, 0x80000000), "corrupt file: lump 1 (THINGS) of test.wad lies outside the file" },
        { "no levels", WadBuilder("IWAD").lump("PLAYPAL", "x").build(), "unsupported: test.wad holds no DOOM levels" },
        { "a sister game", WadBuilder("IWAD").lump("E1M1", "").lump("IMPXA1", "").build(), "unsupported: test.wad is the IWAD of another game" },
    };
    for (auto const& test : cases)
        EXPECT_EQ(verdict(test.wad), test.verdict) << test.what;
}

// The start-up and every screen take their lumps by name; without one the engine would stop
// the whole program, at start-up or when the screen first shows.
TEST(WadCheck, RefusesIwadsWithoutWhatTheScreensNeed)
{
    // Each case builds a modified copy from the shared bytes, so the cases do not affect one
    // another.
    auto const& shareware = vorla::test::shareware_iwad();
    using vorla::test::with_lump_renamed;
    using vorla::test::with_lump_size;
    using vorla::test::without_lump;
    struct Case {
        char const* what;
        std::vector<uint8_t> wad;
        char const* name;
        char const* verdict;
    };
    // PLAYPAL needs 14 palettes of 768 bytes, so 13 is short. A COLORMAP of 32 maps of 256 lacks
    // the map after them. The last four cases change only the name or the maps: the name
    // freedoom2.wad makes the first game's IWAD count as the second game, so it needs HELP. An
    // unknown name falls back to the first map found. An E4M1 demands the fourth title demo.
    Case const cases[] = {
        { "palette", without_lump(shareware, "PLAYPAL"), "doom1.wad", "corrupt file: doom1.wad has no PLAYPAL lump" },
        { "thirteen palettes", with_lump_size(shareware, "PLAYPAL", 13 * 768), "doom1.wad",
            "corrupt file: the PLAYPAL lump of doom1.wad is too short" },
        { "no invulnerability colormap", with_lump_size(shareware, "COLORMAP", 32 * 256), "doom1.wad",
            "corrupt file: the COLORMAP lump of doom1.wad is too short" },
        { "textures", without_lump(shareware, "TEXTURE1"), "doom1.wad", "corrupt file: doom1.wad has no TEXTURE1 lump" },
        { "title picture", without_lump(shareware, "TITLEPIC"), "doom1.wad", "corrupt file: doom1.wad has no TITLEPIC lump" },
        { "a title demo", without_lump(shareware, "DEMO3"), "doom1.wad", "corrupt file: doom1.wad has no DEMO3 lump" },
        { "status bar", without_lump(shareware, "STBAR"), "doom1.wad", "corrupt file: doom1.wad has no STBAR lump" },
        { "a face", without_lump(shareware, "STFKILL4"), "doom1.wad", "corrupt file: doom1.wad has no STFKILL4 lump" },
        { "a font letter", without_lump(shareware, "STCFN065"), "doom1.wad", "corrupt file: doom1.wad has no STCFN065 lump" },
        { "menu skull", without_lump(shareware, "M_SKULL2"), "doom1.wad", "corrupt file: doom1.wad has no M_SKULL2 lump" },
        { "automap mark", without_lump(shareware, "AMMNUM9"), "doom1.wad", "corrupt file: doom1.wad has no AMMNUM9 lump" },
        { "episode map", without_lump(shareware, "WIMAP0"), "doom1.wad", "corrupt file: doom1.wad has no WIMAP0 lump" },
        { "an episode map animation", without_lump(shareware, "WIA00902"), "doom1.wad",
            "corrupt file: doom1.wad has no WIA00902 lump" },
        { "help page", without_lump(shareware, "HELP2"), "doom1.wad", "corrupt file: doom1.wad has no HELP2 lump" },
        { "title music", without_lump(shareware, "D_INTRO"), "doom1.wad", "corrupt file: doom1.wad has no D_INTRO lump" },
        // The kind of game comes from a known file name first, else from the first map.
        { "a first game named as the second", shareware, "freedoom2.wad", "corrupt file: freedoom2.wad has no HELP lump" },
        { "a first game named as itself", shareware, "FREEDOOM1.WAD", "ok" },
        { "MAP01 before E1M1", with_lump_renamed(shareware, "E1M1", "MAP01"), "0123456789abcdef.wad",
            "corrupt file: 0123456789abcdef.wad has no HELP lump" },
        { "a fourth episode", with_lump_renamed(shareware, "E1M9", "E4M1"), "doom1.wad", "corrupt file: doom1.wad has no DEMO4 lump" },
    };
    for (auto const& test : cases)
        EXPECT_EQ(verdict(test.wad, test.name), test.verdict) << test.what;
}

TEST(WadCheck, EverySupportedIwadPasses)
{
    EXPECT_EQ(verdict(vorla::test::shareware_iwad(), "doom1.wad"), "ok");
    // A name the check does not know, here the shape of an import's id, falls back to the first
    // map, which must still pass.
    EXPECT_EQ(verdict(vorla::test::shareware_iwad(), "0123456789abcdef.wad"), "ok") << "an import, known by its id";
    auto freedoom = vorla::test::freedoom_dir();
    // Without the Freedoom files on disk, only the shareware half of this test runs.
    if (!freedoom)
        GTEST_SKIP() << "no Freedoom IWADs (scripts/fetch-freedoom.sh)";
    for (char const* name : { "freedoom1.wad", "freedoom2.wad" }) {
        auto wad = vorla::test::read_file(*freedoom / name);
        EXPECT_EQ(verdict(wad, name), "ok") << name;
        // The same bytes under an unknown name must reach the same game kind from their first map.
        EXPECT_EQ(verdict(wad, "0123456789abcdef.wad"), "ok") << name << " as an import";
    }
    auto freedoom2 = vorla::test::read_file(*freedoom / "freedoom2.wad");
    // The second game's intermission needs INTERPIC, which the first game's checks never ask for.
    EXPECT_EQ(verdict(vorla::test::without_lump(freedoom2, "INTERPIC"), "freedoom2.wad"), "corrupt file: freedoom2.wad has no INTERPIC lump");
}

}
