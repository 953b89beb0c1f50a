// Odd picture data and heights in copies of the shareware IWAD, played through the whole
// engine. The engine draws something sensible or stops with an engine error, and reads
// nothing outside the lumps and blocks it owns. Each case starts its own engine, which a
// process can do once: ctest runs every case alone.

#include "doom/engine/game/m_controls.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include "engine_run.h"
#include "support/wad_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorla::doom::engine {

namespace {

using vorla::test::engine_error;
using vorla::test::entry_bytes;
using vorla::test::lump_i16;
using vorla::test::lump_i32;
using vorla::test::map_lump_entry;
using vorla::test::put_lump_i16;
using vorla::test::wad_entry;

// The offset of texture `name`'s entry in a TEXTURE1 lump; fails the test when absent.
size_t texture_entry(std::span<uint8_t const> directory, std::string const& name)
{
    for (int32_t i = 0; i < lump_i32(directory, 0); ++i) {
        auto at = size_t(lump_i32(directory, 4 + 4 * size_t(i)));
        if (std::string(reinterpret_cast<char const*>(&directory[at]), strnlen(reinterpret_cast<char const*>(&directory[at]), 8)) == name)
            return at;
    }
    ADD_FAILURE() << "no texture " << name;
    return 0;
}

// Every E1M1 sector's floor and ceiling at the heights given (as they were where none is).
std::vector<uint8_t> e1m1_heights(std::optional<int16_t> floor, std::optional<int16_t> ceiling)
{
    auto wad = vorla::test::shareware_iwad();
    auto sectors = entry_bytes(wad, map_lump_entry(wad, "E1M1", "SECTORS"));
    for (size_t at = 0; at + 26 <= sectors.size(); at += 26) {
        if (floor)
            put_lump_i16(sectors, at, *floor);
        if (ceiling)
            put_lump_i16(sectors, at + 2, *ceiling);
    }
    return wad;
}

// Every floor and ceiling of `map` named `from` (all of them when empty) renamed `to`.
void map_flats(std::vector<uint8_t>& wad, std::string const& map, std::string const& from, std::string const& to)
{
    auto sectors = entry_bytes(wad, map_lump_entry(wad, map, "SECTORS"));
    for (size_t at = 0; at + 26 <= sectors.size(); at += 26) {
        for (size_t name : { at + 4, at + 12 }) {
            auto* stored = reinterpret_cast<char const*>(&sectors[name]);
            if (!from.empty() && std::string(stored, strnlen(stored, 8)) != from)
                continue;
            std::fill_n(sectors.begin() + long(name), 8, uint8_t(0));
            std::memcpy(&sectors[name], to.data(), to.size());
        }
    }
}

// The lump of directory entry `entry` renamed `name` and given the bytes of the last lump named
// `source`, which is renamed away.
std::vector<uint8_t> lump_moved(std::vector<uint8_t> wad, std::string const& source, size_t entry, std::string const& name)
{
    size_t from = wad_entry(wad, source);
    vorla::test::put_wad_u32(wad, entry, vorla::test::wad_u32(wad, from));
    vorla::test::put_wad_u32(wad, entry + 4, vorla::test::wad_u32(wad, from + 4));
    wad = vorla::test::without_lump(std::move(wad), source);
    std::fill_n(wad.begin() + long(entry) + 8, 8, uint8_t(0));
    std::memcpy(&wad[entry + 8], name.data(), name.size());
    return wad;
}

class DamagedPictures : public vorla::test::EngineRun {
protected:
    void SetUp() override { }

    static int32_t block_tag(char const* lump)
    {
        void* cache = lump_info[W_GetNumForName(lump)].cache;
        return cache ? Z_HeaderOf(cache).tag : 0;
    }
};

}

// The status bar keeps its picture for good; a wall that takes it as a patch only caches it,
// and must not leave it purgeable (the bar would then draw from a freed block).
TEST_F(DamagedPictures, APatchNamedAfterTheStatusBarLeavesTheBarItsPicture)
{
    auto wad = vorla::test::shareware_iwad();
    auto names = entry_bytes(wad, wad_entry(wad, "PNAMES"));
    for (size_t at = 4; at + 8 <= names.size(); at += 8) {
        std::fill_n(names.begin() + long(at), 8, uint8_t(0));
        std::memcpy(&names[at], "STBAR", 5);
    }
    start("doom1.wad", wad);
    start_e1m1();
    frame(2);
    EXPECT_EQ(block_tag("STBAR"), PU_STATIC);
    // Level after level: each is set up in room the purges make.
    EXPECT_EQ(engine_error([&] {
        for (int game = 0; game < 4; ++game) {
            type("bantiz1" + std::to_string(game + 1));
            frame(20);
        }
    }),
        "no error");
    EXPECT_EQ(block_tag("STBAR"), PU_STATIC);
}

// With COLORMAP as lump 0, a column no patch covers used to read the colormaps (or the zone's
// header before them) as a wall and leave them purgeable.
TEST_F(DamagedPictures, AColumnNoPatchCoversDrawsNothing)
{
    auto wad = vorla::test::shareware_iwad();
    size_t directory = vorla::test::wad_u32(wad, 8);
    std::swap_ranges(wad.begin() + long(directory), wad.begin() + long(directory) + 16, wad.begin() + long(directory) + 16);
    ASSERT_EQ(vorla::test::entry_name(wad, directory), "COLORMAP");
    // STARTAN3 is SW19_2 at x 0 and SW19_1 at x 64, both 64 wide: moved one column right,
    // SW19_1 leaves column 64 uncovered.
    auto textures = entry_bytes(wad, wad_entry(wad, "TEXTURE1"));
    size_t entry = texture_entry(textures, "STARTAN3");
    ASSERT_EQ(lump_i16(textures, entry + 22), 64);
    put_lump_i16(textures, entry + 22, 65);
    start("doom1.wad", wad);

    int32_t texture = R_TextureNumForName("STARTAN3");
    EXPECT_EQ(R_TextureColumn(texture, 64), nullptr);
    uint8_t const* limit = nullptr;
    uint8_t const* posts = R_TextureColumnPosts(texture, 64, &limit);
    ASSERT_NE(posts, nullptr);
    ASSERT_GE(limit - posts, 1);
    EXPECT_EQ(posts[0], POST_END);
    // The columns either side still show their patches.
    EXPECT_NE(R_TextureColumn(texture, 63), nullptr);
    EXPECT_NE(R_TextureColumn(texture, 65), nullptr);

    start_e1m1();
    D_EnginePostEvent(int32_t(EventType::KeyDown), key_right, 0, 0, 0);
    EXPECT_EQ(engine_error([&] { frame(70); }), "no error");
    EXPECT_EQ(block_tag("COLORMAP"), PU_STATIC);
}

// A column whose post list starts on the last byte of its patch: the post's length would lie
// past the lump. Both the composite builder and the post drawer refuse it unread.
TEST_F(DamagedPictures, APostOnItsPatchsLastByteIsRefusedUnread)
{
    auto wad = vorla::test::shareware_iwad();
    auto textures = entry_bytes(wad, wad_entry(wad, "TEXTURE1"));
    size_t entry = texture_entry(textures, "STARTAN3");
    // SW19_1 one column left: column 63 is then covered twice and composed.
    put_lump_i16(textures, entry + 22, 63);
    // SW19_1 made a picture 65 wide whose columns 0 and 1 start on its last byte (a post's
    // first row) and whose other columns are empty; 8 + 4 x 65 + 4 bytes, a multiple of 8,
    // so a zone block can end where the lump does.
    std::vector<uint8_t> patch(8 + 4 * 65 + 4, 0);
    put_lump_i16(patch, 0, 65);
    put_lump_i16(patch, 2, 128);
    size_t end_mark = 8 + 4 * 65;
    for (size_t column = 0; column < 65; ++column)
        vorla::test::put_wad_u32(patch, 8 + 4 * column, uint32_t(column < 2 ? patch.size() - 1 : end_mark));
    patch[end_mark] = POST_END;
    patch.back() = 4;
    start("doom1.wad", vorla::test::with_lump_bytes(wad, "SW19_1", patch));

    int32_t texture = R_TextureNumForName("STARTAN3");
    int32_t lump = W_GetNumForName("SW19_1");
    // Cached afresh, in a block with nothing after the lump's last byte.
    if (lump_info[lump].cache)
        Z_Free(lump_info[lump].cache);
    auto const* held = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
    ASSERT_EQ(Z_DataSize(held), W_LumpLength(lump));
    EXPECT_EQ(engine_error([&] { R_TextureColumn(texture, 63); }), "DOOM error: R_GenerateLookup: bad patch in texture STARTAN3");

    uint8_t const* limit = nullptr;
    uint8_t const* posts = R_TextureColumnPosts(texture, 64, &limit);
    ASSERT_EQ(posts, held + patch.size() - 1);
    ASSERT_EQ(limit, held + patch.size());
    EXPECT_EQ(engine_error([&] { R_DrawPostColumn(posts, limit); }), "DOOM error: R_DrawPostColumn: broken patch column");
    W_ReleaseLumpNum(lump);
}

// A lump that one part of the engine keeps a pointer into while another loads it for a moment
// and gives it back: the give-back leaves the block as the keeper asked (static, or the
// level's), never purgeable under the keeper.
struct SharedLump {
    char const* name;
    std::vector<uint8_t> (*wad)();
    char const* lump; // the shared lump's name
    int32_t tag;      // its block's tag while the first level runs
    friend void PrintTo(SharedLump const& shared, std::ostream* out) { *out << shared.name; }
};

class SharedLumpKept : public DamagedPictures, public ::testing::WithParamInterface<SharedLump> { };

// The colormaps are kept for good; every floor of E1M1 is drawn from them (a flat between the
// flat markers, named COLORMAP), and each flat drawn is loaded and given back.
std::vector<uint8_t> colormap_as_every_floor()
{
    auto wad = vorla::test::shareware_iwad();
    size_t unused_flat = wad_entry(wad, "FLAT1");
    wad = lump_moved(std::move(wad), "COLORMAP", unused_flat, "COLORMAP");
    map_flats(wad, "E1M1", "", "COLORMAP");
    return wad;
}

// The level keeps its REJECT lump; named FLOOR7_2 (and given that flat's bytes), it is also
// the flat the border round a small view is filled from. The maps played floor with another.
std::vector<uint8_t> reject_as_the_border_flat()
{
    auto wad = vorla::test::shareware_iwad();
    for (char const* map : { "E1M1", "E1M2", "E1M3", "E1M4" })
        map_flats(wad, map, "FLOOR7_2", "FLOOR7_1");
    size_t reject = map_lump_entry(wad, "E1M1", "REJECT");
    return lump_moved(std::move(wad), "FLOOR7_2", reject, "FLOOR7_2");
}

// The music playing is kept while the level is set up; named D_E1M1, E1M1's VERTEXES lump is
// also the level's music, and the level setup loads it and gives it back.
std::vector<uint8_t> vertexes_as_the_music()
{
    auto wad = vorla::test::shareware_iwad();
    size_t vertexes = map_lump_entry(wad, "E1M1", "VERTEXES");
    wad = vorla::test::without_lump(std::move(wad), "D_E1M1");
    std::memcpy(&wad[vertexes + 8], "D_E1M1\0\0", 8);
    return wad;
}

TEST_P(SharedLumpKept, WhenAnotherLoaderGivesItBack)
{
    start("doom1.wad", GetParam().wad());
    R_RequestViewSize(7, 0); // the border round the view is filled
    start_e1m1();
    D_EnginePostEvent(int32_t(EventType::KeyDown), key_right, 0, 0, 0);
    EXPECT_EQ(engine_error([&] { frame(35); }), "no error");
    D_EnginePostEvent(int32_t(EventType::KeyUp), key_right, 0, 0, 0);
    EXPECT_EQ(block_tag(GetParam().lump), GetParam().tag);
    // Level after level, each set up in room the purges make: a keeper left pointing into a
    // purged block is reported (in the sanitizer build) when it reads.
    EXPECT_EQ(engine_error([&] {
        for (int map = 2; map <= 4; ++map) {
            type("bantiz1" + std::to_string(map));
            frame(20);
        }
    }),
        "no error");
}

INSTANTIATE_TEST_SUITE_P(E1M1, SharedLumpKept,
    ::testing::Values(SharedLump { "ColormapAsEveryFloor", colormap_as_every_floor, "COLORMAP", PU_STATIC },
        SharedLump { "RejectAsTheBorderFlat", reject_as_the_border_flat, "FLOOR7_2", PU_LEVEL },
        SharedLump { "VertexesAsTheMusic", vertexes_as_the_music, "D_E1M1", PU_STATIC }),
    [](auto const& info) { return std::string(info.param.name); });

// Sectors as tall as a signed 16-bit height allows: the clip rows of the wall columns keep
// rows far off the screen without wrapping, and the view draws as the player walks up the
// first corridor and turns, at two screen sizes and both details.
struct TallSectors {
    char const* name;
    std::optional<int16_t> floor;
    std::optional<int16_t> ceiling;
    friend void PrintTo(TallSectors const& tall, std::ostream* out) { *out << tall.name; }
};

class TallSectorsDraw : public DamagedPictures, public ::testing::WithParamInterface<TallSectors> { };

TEST_P(TallSectorsDraw, WithoutAnEngineError)
{
    start("doom1.wad", e1m1_heights(GetParam().floor, GetParam().ceiling));
    start_e1m1();
    auto hold = [&](int32_t key, int frames) {
        D_EnginePostEvent(int32_t(EventType::KeyDown), key, 0, 0, 0);
        std::string error = engine_error([&] { frame(frames); });
        D_EnginePostEvent(int32_t(EventType::KeyUp), key, 0, 0, 0);
        return error;
    };
    EXPECT_EQ(hold(key_up, 15), "no error");
    EXPECT_EQ(hold(key_right, 140), "no error");
    R_RequestViewSize(7, 1);
    EXPECT_EQ(hold(key_left, 140), "no error");
    EXPECT_EQ(hold(key_up, 25), "no error");
    R_RequestViewSize(9, 0);
    EXPECT_EQ(hold(key_right, 140), "no error");
}

INSTANTIATE_TEST_SUITE_P(E1M1, TallSectorsDraw,
    ::testing::Values(TallSectors { "Ceilings16000", std::nullopt, 16000 }, TallSectors { "FloorsMinus16000", -16000, std::nullopt },
        TallSectors { "HighestCeilings", std::nullopt, 32767 }, TallSectors { "LowestFloors", -32768, std::nullopt },
        TallSectors { "HighestCeilingsLowestFloors", -32768, 32767 }),
    [](auto const& info) { return std::string(info.param.name); });

}
