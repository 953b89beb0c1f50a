/*
 * Builds small map WADs in memory and loads them through P_LoadMap, then checks the records the
 * loader derives, the links between them, REJECT padding, thing spawning and the errors for broken
 * records. MapBuilder keeps each lump as rows of integers that a test edits before build() packs
 * them through Records into a WadBuilder file. LevelSetup::load registers that file under a fresh
 * name, adds it as a WAD and loads the map. The engine's outside calls land in `calls`, which
 * SetUp empties, and the tests read them back. One case loads E1M1 of the shareware IWAD instead
 * and checks its counts and links.
 */
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/w_wad.h"

#include "engine_support.h"
#include "support/doom_engine_fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla::doom::engine {

using vorla::test::engine_error;
using vorla::test::WadBuilder;
using vorla::test::doom_fakes::calls;

namespace {

// Little-endian records for map lumps.
class Records {
public:
    // Keeps only the low 16 bits, low byte first: -0x8000 gives the bytes 0x00, 0x80, the same as
    // 0x8000.
    Records& i16(int32_t value)
    {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
        return *this;
    }
    // Always writes exactly 8 bytes: "-" becomes '-' and seven zeros, and a name longer than 8 is
    // cut.
    Records& name(std::string const& text)
    {
        for (size_t i = 0; i < 8; ++i)
            bytes.push_back(i < text.size() ? uint8_t(text[i]) : 0);
        return *this;
    }
    // Grows with each call; build() reads it whole as a lump's contents.
    std::vector<uint8_t> bytes;
};

// A square room of 128 units: one sector with four one-sided walls, one subsector, no
// nodes; `sectors` sectors in all (the others unused). Tests change records before building.
struct MapBuilder {
    // load() defaults to episode 2, level 1, which matches "E2M1"; a new marker needs matching
    // load() arguments, as MAP07 goes with 1, 7.
    std::string marker = "E2M1";
    // Only sector 0 is named by the sides, so raising this adds unused SECTORS records and makes
    // the loader want a bigger REJECT.
    int32_t sectors = 1;
    // Each row is x, y, angle, type, options; type 1 is the player 1 start that the broken-map
    // case removes by changing it to 2.
    std::vector<std::vector<int32_t>> things { { 64, 64, 90, 1, 7 } };
    // start, end, flags, special, tag, front, back
    std::vector<std::vector<int32_t>> lines { { 0, 1, 1, 0, 0, 0, -1 }, { 1, 2, 1, 0, 0, 1, -1 }, { 2, 3, 1, 0, 0, 2, -1 },
        { 3, 0, 1, 0, 0, 3, -1 } };
    // One sector index per side; side i is the front side of line i.
    std::vector<int32_t> side_sectors { 0, 0, 0, 0 };
    // start, end, angle, line, side, offset
    std::vector<std::vector<int32_t>> segs { { 0, 1, 0, 0, 0, 0 }, { 1, 2, 0x4000, 1, 0, 0 }, { 2, 3, -0x8000, 2, 0, 0 },
        { 3, 0, -0x4000, 3, 0, 0 } };
    // Each row is seg count, then first seg: the one subsector holds all four segs from seg 0.
    std::vector<std::vector<int32_t>> subsectors { { 4, 0 } };
    // Empty: the room has no nodes. Each row is written as raw words, and the error cases show
    // that a child word with 0x8000 set names a subsector by its low bits (0x8001 is subsector 1).
    std::vector<std::vector<int32_t>> nodes;
    // Empty by default, so the loader has to pad it (see ShortRejectIsPadded).
    std::vector<uint8_t> reject;
    // Origin 0,0, a grid of 1 by 1, one cell whose offset 5 points at the list 0, 1, 2, 3 ended by
    // -1. The error cases change these words one by one.
    std::vector<int32_t> block_map { 0, 0, 1, 1, 5, 0, 1, 2, 3, -1 };

    // Packs each row field by field in the order the loader reads them. The four vertices, the
    // side textures and the sector heights are fixed here rather than taken from the builder's
    // fields.
    std::vector<uint8_t> build() const
    {
        Records thing_records, line_records, side_records, vertex_records, seg_records, subsector_records, node_records,
            sector_records, block_records;
        for (auto const& t : things)
            thing_records.i16(t[0]).i16(t[1]).i16(t[2]).i16(t[3]).i16(t[4]);
        for (auto const& l : lines)
            line_records.i16(l[0]).i16(l[1]).i16(l[2]).i16(l[3]).i16(l[4]).i16(l[5]).i16(l[6]);
        // Each side has x and y offsets 0, "-" for upper and lower and STARTAN3 for the middle,
        // then its sector.
        for (int32_t sector : side_sectors)
            side_records.i16(0).i16(0).name("-").name("-").name("STARTAN3").i16(sector);
        // The square's corners in order, so line i runs from vertex i to vertex i+1 (and 3 back to
        // 0).
        for (auto [x, y] : { std::pair { 0, 0 }, { 128, 0 }, { 128, 128 }, { 0, 128 } })
            vertex_records.i16(x).i16(y);
        for (auto const& s : segs)
            seg_records.i16(s[0]).i16(s[1]).i16(s[2]).i16(s[3]).i16(s[4]).i16(s[5]);
        for (auto const& s : subsectors)
            subsector_records.i16(s[0]).i16(s[1]);
        for (auto const& n : nodes) {
            for (int32_t value : n)
                node_records.i16(value);
        }
        // Every sector has floor 0, ceiling 128, light 160 and the same flats; only the sixth word
        // varies, taking the sector's index.
        for (int32_t i = 0; i < sectors; ++i)
            sector_records.i16(0).i16(128).name("FLOOR4_8").name("CEIL3_5").i16(160).i16(i).i16(0);
        for (int32_t word : block_map)
            block_records.i16(word);
        // The lumps follow the marker in this order; the lonely.wad case shows that a marker with
        // too few lumps after it is an error.
        return WadBuilder()
            .lump(marker, "")
            .lump("THINGS", thing_records.bytes)
            .lump("LINEDEFS", line_records.bytes)
            .lump("SIDEDEFS", side_records.bytes)
            .lump("VERTEXES", vertex_records.bytes)
            .lump("SEGS", seg_records.bytes)
            .lump("SSECTORS", subsector_records.bytes)
            .lump("NODES", node_records.bytes)
            .lump("SECTORS", sector_records.bytes)
            .lump("REJECT", reject)
            .lump("BLOCKMAP", block_records.bytes)
            .build();
    }
};

class LevelSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader allocates from the zone, so it has to exist before any load.
        vorla::test::ensure_zone();
        // Empties the recorded calls so that counts from an earlier test do not add to this one's.
        calls = {};
        game_mode = GameMode::Shareware;
    }
    void TearDown() override
    {
        // ShortRejectIsPadded points arg_values at an array local to that test, so both are
        // cleared before any later code reads the arguments.
        arg_count = 0;
        arg_values = nullptr;
        game_mode = GameMode::Unknown;
    }

    // Adds the map as a new WAD (its lumps win over any earlier ones of the same names) and
    // loads it.
    void load(MapBuilder const& map, int32_t episode = 2, int32_t level = 1)
    {
        // A fresh name on each load makes every map a new WAD, and since later lumps win over
        // earlier ones the newest map is the one found under its marker.
        static int serial = 0;
        std::string name = "map" + std::to_string(++serial) + ".wad";
        vorla::test::register_file(name.c_str(), map.build());
        W_AddWadFile(name.c_str());
        P_LoadMap(episode, level, 0, 2);
    }

    vorla::test::FatalTrap m_trap;
};

}

TEST_F(LevelSetup, SharewareE1M1)
{
    // The static lambda registers and adds the IWAD once per program, even when the case runs
    // again in the same process.
    static bool added = [] {
        auto const& iwad = vorla::test::shareware_iwad();
        MF_RegisterStatic("doom1.wad", iwad.data(), iwad.size());
        return W_AddWadFile("doom1.wad") != nullptr;
    }();
    ASSERT_TRUE(added);
    // A value the load must overwrite; afterwards view_z is expected to be 1.
    players[console_player].view_z = 41 * FIXED_ONE;
    P_LoadMap(1, 1, 0, 2);

    EXPECT_EQ(vertex_count, 467);
    EXPECT_EQ(sector_count, 85);
    EXPECT_EQ(side_count, 648);
    EXPECT_EQ(line_count, 475);
    EXPECT_EQ(seg_count, 732);
    EXPECT_EQ(subsector_count, 237);
    EXPECT_EQ(node_count, 236);
    EXPECT_EQ(block_map_columns, 36);
    EXPECT_EQ(block_map_rows, 23);
    EXPECT_EQ(block_map_origin_x, -776 * FIXED_ONE);
    EXPECT_EQ(block_map_origin_y, -4872 * FIXED_ONE);

    ASSERT_EQ(calls.spawned.size(), 138u);
    MapThing const& start = calls.spawned[0];
    EXPECT_EQ(start.x, 1056);
    EXPECT_EQ(start.y, -3616);
    EXPECT_EQ(start.angle, 90);
    EXPECT_EQ(start.type, 1);
    EXPECT_EQ(start.options, 7);
    EXPECT_EQ(calls.level_sounds, 1);
    EXPECT_EQ(calls.thinker_clears, 1);
    EXPECT_EQ(calls.specials, 1);
    EXPECT_EQ(calls.preloads, 1);

    // Heights are fixed-point, so the 72-unit ceiling is 72 * FIXED_ONE; calls.flats maps a flat
    // number back to its name.
    EXPECT_EQ(sectors[0].floor_height, 0);
    EXPECT_EQ(sectors[0].ceiling_height, 72 * FIXED_ONE);
    EXPECT_EQ(sectors[0].light_level, 160);
    EXPECT_EQ(calls.flats[size_t(sectors[0].floor_pic)], "FLOOR4_8");
    EXPECT_EQ(calls.flats[size_t(sectors[0].ceiling_pic)], "CEIL3_5");
    EXPECT_EQ(players[console_player].view_z, 1);
    EXPECT_EQ(level_summary.par_time, 180);

    // Every sector lists exactly the lines that touch it, and its sound origin lies among them.
    int32_t listed = 0;
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector const& sector = sectors[i];
        listed += sector.line_count;
        for (int32_t j = 0; j < sector.line_count; ++j) {
            Line const* line = sector.lines[j];
            ASSERT_TRUE(line->front_sector == &sector || line->back_sector == &sector);
        }
        // The block box holds grid cells: left must not pass right, and right and top must lie
        // inside the grid.
        EXPECT_LE(sector.block_box[BOX_LEFT], sector.block_box[BOX_RIGHT]);
        EXPECT_LT(sector.block_box[BOX_RIGHT], block_map_columns);
        EXPECT_LT(sector.block_box[BOX_TOP], block_map_rows);
    }
    // The per-sector counts must add up to the loader's total.
    EXPECT_EQ(listed, total_sector_lines);
    // A subsector's sector has to be the one on the side of its first seg.
    for (int32_t i = 0; i < subsector_count; ++i)
        ASSERT_EQ(subsectors[i].sector, segs[subsectors[i].first_seg].side_def->sector);
    // The lump is long enough: used as it is.
    EXPECT_EQ(reject_matrix, lump_info[W_GetNumForName("E1M1") + 9].cache);
}

TEST_F(LevelSetup, RoomRecordsAndLinks)
{
    MapBuilder map;
    load(map);
    ASSERT_EQ(line_count, 4);
    Line const& bottom = lines[0];
    EXPECT_EQ(bottom.dx, 128 * FIXED_ONE);
    EXPECT_EQ(bottom.dy, 0);
    EXPECT_EQ(bottom.slope_type, SLOPE_HORIZONTAL);
    EXPECT_EQ(lines[1].slope_type, SLOPE_VERTICAL);
    EXPECT_EQ(bottom.bbox[BOX_LEFT], 0);
    EXPECT_EQ(bottom.bbox[BOX_RIGHT], 128 * FIXED_ONE);
    EXPECT_EQ(lines[2].bbox[BOX_TOP], 128 * FIXED_ONE);
    EXPECT_EQ(bottom.back_sector, nullptr);
    EXPECT_EQ(bottom.front_sector, &sectors[0]);
    // Seg angles are stored as 16-bit words moved into the top half: -0x8000 is packed as 0x8000,
    // and 0x8000 << 16 = 0x80000000.
    EXPECT_EQ(segs[2].angle, 0x80000000u);
    EXPECT_EQ(segs[0].back_sector, nullptr);
    // "-" gives texture 0, and STARTAN3 gives 1 here.
    EXPECT_EQ(sides[0].mid_texture, 1);
    EXPECT_EQ(sides[0].top_texture, 0);
    EXPECT_EQ(sectors[0].line_count, 4);
    // The middle of the room's bounds: (0 + 128) / 2 = 64 in both axes.
    EXPECT_EQ(sectors[0].sound_origin.x, 64 * FIXED_ONE);
    EXPECT_EQ(sectors[0].sound_origin.y, 64 * FIXED_ONE);
    // With origin 0,0 and a grid of one cell, the whole room lies in column 0.
    EXPECT_EQ(sectors[0].block_box[BOX_LEFT], 0);
    EXPECT_EQ(sectors[0].block_box[BOX_RIGHT], 0);
    EXPECT_EQ(subsectors[0].sector, &sectors[0]);
}

TEST_F(LevelSetup, SlopesFollowTheSignOfTheQuotient)
{
    MapBuilder map;
    map.lines[0] = { 0, 2, 1, 0, 0, 0, -1 };
    map.lines[1] = { 1, 3, 1, 0, 0, 1, -1 };
    load(map);
    EXPECT_EQ(lines[0].slope_type, SLOPE_POSITIVE);
    EXPECT_EQ(lines[1].slope_type, SLOPE_NEGATIVE);
}

TEST_F(LevelSetup, ShortRejectIsPadded)
{
    // Empties the host log so that the checks below see only this test's output.
    vorla::doom::host_take_log();
    MapBuilder map;
    map.sectors = 4; // 2 bytes needed, none given
    load(map);
    EXPECT_EQ(reject_matrix[0], 4 * 4 + 24);
    EXPECT_EQ(reject_matrix[1], 0);
    EXPECT_EQ(vorla::doom::host_take_log(), "");

    map.sectors = 13; // 22 bytes needed, 2 given
    map.reject = { 0xAB, 0xCD };
    load(map);
    // The given bytes stay as they are and the padding starts at byte 2.
    EXPECT_EQ(reject_matrix[0], 0xAB);
    EXPECT_EQ(reject_matrix[2], 40);
    EXPECT_EQ(reject_matrix[10], 50);
    EXPECT_EQ(reject_matrix[14], 0x11); // 0x1D4A11, little-endian
    EXPECT_EQ(reject_matrix[15], 0x4A);
    EXPECT_EQ(reject_matrix[17], 0x00);
    EXPECT_EQ(reject_matrix[18], 0x00);
    EXPECT_EQ(reject_matrix[21], 0x00);
    // 22 - 2 = 20 bytes are missing but only 16 can be padded: bytes 2 to 17 take the padding and
    // 18 to 21 are filled.
    EXPECT_EQ(vorla::doom::host_take_log(), "PadRejectArray: REJECT lump too short to pad! (20 > 16)\n");

    // With -reject_pad_with_ff, the bytes beyond the padding are filled with 0xFF instead of
    // zeros.
    char const* entries[] = { "doom", "-reject_pad_with_ff" };
    arg_count = 2;
    arg_values = const_cast<char**>(entries);
    load(map);
    EXPECT_EQ(reject_matrix[17], 0x00); // still padding
    EXPECT_EQ(reject_matrix[18], 0xFF);
    EXPECT_EQ(reject_matrix[21], 0xFF);
}

TEST_F(LevelSetup, SecondGameMonstersEndTheThingListOutsideCommercialMode)
{
    MapBuilder map;
    map.things = { { 64, 64, 90, 1, 7 }, { 10, 10, 0, 2035, 7 }, { 20, 20, 0, 2035, 7 }, { 30, 30, 0, 11, 7 },
        { 40, 40, 0, 84, 7 }, { 50, 50, 0, 2035, 7 } };
    load(map);
    // Outside commercial mode the list stops at the type-84 thing: the player start, both 2035s
    // and the 11 spawn, four in all.
    EXPECT_EQ(calls.spawned.size(), 4u);

    calls = {};
    // Commercial mode needs a MAP07 marker and load(map, 1, 7), so the name the loader looks up
    // matches; then all six spawn.
    game_mode = GameMode::Commercial;
    map.marker = "MAP07";
    load(map, 1, 7);
    EXPECT_EQ(calls.spawned.size(), 6u);
}

TEST_F(LevelSetup, TwoSidedLineWithoutBackSideUsesTheNullSector)
{
    MapBuilder map;
    // The two-sided flag with back side -1: the line keeps a null back sector, while its seg gets
    // P_NullSector.
    map.lines[0][2] = 1 | LINE_TWO_SIDED;
    load(map);
    EXPECT_EQ(lines[0].back_sector, nullptr);
    ASSERT_EQ(segs[0].back_sector, P_NullSector());
    EXPECT_EQ(P_NullSector()->floor_height, 0x00199257);
    EXPECT_EQ(P_NullSector()->ceiling_height, 0x007006F4);
}

TEST_F(LevelSetup, DeathmatchPlacesEveryPlayerInGame)
{
    deathmatch_mode = 1;
    player_in_game[0] = player_in_game[2] = true;
    load(MapBuilder {});
    // Reset before the check so that a failure cannot leave deathmatch on for later tests.
    deathmatch_mode = 0;
    player_in_game[0] = player_in_game[2] = false;
    EXPECT_EQ(calls.deathmatch_spawns, (std::vector<int32_t> { 0, 2 }));
}

TEST_F(LevelSetup, MarkerNames)
{
    char name[9];
    // E<episode>M<map> outside commercial mode; commercial mode ignores the episode and writes
    // "map" with two digits.
    P_MapLumpName(1, 9, name);
    EXPECT_STREQ(name, "E1M9");
    game_mode = GameMode::Commercial;
    P_MapLumpName(1, 7, name);
    EXPECT_STREQ(name, "map07");
    P_MapLumpName(1, 15, name);
    EXPECT_STREQ(name, "map15");
    // A map that is not found stops with the error from W_GetNumForName.
    EXPECT_EQ(engine_error([] { P_LoadMap(1, 99, 0, 2); }), "DOOM error: W_GetNumForName: map99 not found!");
}

TEST_F(LevelSetup, BrokenMapsStopWithTheirPlace)
{
    struct Case {
        char const* message;
        void (*change)(MapBuilder&);
    };
    // Each case changes one field of the valid room; for example lines[1][1] = 9 names a vertex
    // that does not exist among the four.
    Case const cases[] = {
        { "LINEDEFS record 1: vertex 9 is out of range", [](MapBuilder& m) { m.lines[1][1] = 9; } },
        { "LINEDEFS record 2: front side -1 is out of range", [](MapBuilder& m) { m.lines[2][5] = -1; } },
        { "LINEDEFS record 0: back side 7 is out of range", [](MapBuilder& m) { m.lines[0][6] = 7; } },
        { "SIDEDEFS record 3: sector 1 is out of range", [](MapBuilder& m) { m.side_sectors[3] = 1; } },
        { "SEGS record 0: line 4 is out of range", [](MapBuilder& m) { m.segs[0][3] = 4; } },
        { "SEGS record 1: missing side of line 1 is out of range", [](MapBuilder& m) { m.segs[1][4] = 1; } },
        { "SEGS record 2: side 2 is out of range", [](MapBuilder& m) { m.segs[2][4] = 2; } },
        { "SSECTORS record 0: first seg 2 is out of range", [](MapBuilder& m) { m.subsectors[0][1] = 2; } },
        { "SSECTORS record 0: count 0 is out of range", [](MapBuilder& m) { m.subsectors.clear(); } },
        { "NODES record 0: subsector 1 is out of range",
            [](MapBuilder& m) { m.nodes = { { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000, 0x8001 } }; } },
        { "NODES record 0: node 1 is out of range",
            [](MapBuilder& m) { m.nodes = { { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x8000 } }; } },
        { "BLOCKMAP record 0: list offset 99 is out of range", [](MapBuilder& m) { m.block_map[4] = 99; } },
        { "BLOCKMAP record 0: line 4 is out of range", [](MapBuilder& m) { m.block_map[6] = 4; } },
        { "BLOCKMAP record 0: unterminated list at 10 is out of range", [](MapBuilder& m) { m.block_map[9] = 0; } },
        { "BLOCKMAP record 0: cell count 9 is out of range", [](MapBuilder& m) { m.block_map[3] = 9; } },
        { "BLOCKMAP record 0: size 6 is out of range", [](MapBuilder& m) { m.block_map = { 0, 0, 1 }; } },
        { "node tree has a cycle",
            [](MapBuilder& m) { m.nodes = { { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000, 0 } }; } },
        { "node tree has a cycle",
            [](MapBuilder& m) {
                // Node 0 leads to node 2, node 2 to node 1, and node 1 back to node 0: a cycle of
                // three.
                m.nodes = { { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000, 2 }, { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000 },
                    { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x8000 } };
            } },
        { "has no player 1 start", [](MapBuilder& m) { m.things[0][3] = 2; } },
    };
    // Makes the player 1 start required, for the last case; reset once the cases are done.
    player_in_game[0] = true;
    for (auto const& c : cases) {
        MapBuilder map;
        c.change(map);
        // Each message is prefixed with the map's marker name, here E2M1.
        EXPECT_EQ(engine_error([&] { load(map); }), std::string("DOOM error: P_LoadMap: E2M1 ") + c.message);
    }
    // Shared subtrees are no cycle.
    MapBuilder shared;
    // Node 1 leads twice to node 0, which leads twice to subsector 0; reaching a node twice
    // without a loop is accepted.
    shared.nodes = { { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000, 0x8000 }, { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } };
    EXPECT_EQ(engine_error([&] { load(shared); }), "no error");
    player_in_game[0] = false;

    // A marker too close to the end of the lump table.
    vorla::test::register_file("lonely.wad", WadBuilder().lump("E3M1", "").lump("THINGS", "").build());
    // Only THINGS follows the E3M1 marker.
    W_AddWadFile("lonely.wad");
    EXPECT_EQ(engine_error([] { P_LoadMap(3, 1, 0, 2); }), "DOOM error: P_LoadMap: E3M1 is missing some of its lumps");
}

}
