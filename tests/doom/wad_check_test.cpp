#include "doom/wad_check.h"

#include "engine_support.h"

#include <gtest/gtest.h>

namespace vorla::doom {

using vorla::test::WadBuilder;

namespace {

std::string verdict(std::vector<uint8_t> const& wad)
{
    auto checked = check_iwad(wad, "test.wad");
    return checked ? "ok" : checked.error().text();
}

std::vector<uint8_t> with_u32(std::vector<uint8_t> wad, size_t at, uint32_t value)
{
    WadBuilder::put32(wad, at, value);
    return wad;
}

}

TEST(WadCheck, RefusesWhatTheEngineWouldStopOn)
{
    auto level = WadBuilder("IWAD").lump("E1M1", "").lump("THINGS", "abcdefghij").build();
    size_t directory = level.size() - 32;
    struct Case {
        char const* what;
        std::vector<uint8_t> wad;
        char const* verdict;
    };
    Case const cases[] = {
        { "a first episode", level, "ok" },
        { "a first map, lower case", WadBuilder("IWAD").lump("map01", "x").build(), "ok" },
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

TEST(WadCheck, TheSharewareIwadPasses)
{
    EXPECT_EQ(verdict(vorla::test::shareware_iwad()), "ok");
}

}
