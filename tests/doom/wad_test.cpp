/*
 * Exercises the engine's lump table and cache. Each W_AddWadFile appends its lumps to one table,
 * and a name lookup returns the latest lump of that name. Cached blocks carry a zone tag that
 * loads can only raise and releases can only lower. Broken files and bad lump numbers stop with an
 * engine error whose text is checked exactly. An IWAD named by -iwad gets its mission from its
 * file name. Files are registered in memory with register_file before they are added. The table
 * keeps growing from test to test, so lump numbers are counted from lump_count as it stood before
 * each add.
 */
#include "doom/engine/game/d_iwad.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"
#include "doom/host.h"

#include "engine_support.h"

#include <gtest/gtest.h>

#include <string>

using vorla::test::engine_error;
using vorla::test::register_file;
using vorla::test::WadBuilder;

// Inside the engine's namespace, so its stream functions win over the platform's.
namespace vorla::doom::engine {

namespace {

class Wad : public ::testing::Test {
protected:
    // The zone must exist before any lump is cached.
    void SetUp() override { vorla::test::ensure_zone(); }

    // Caches the lump at the static tag, copies exactly W_LumpLength bytes (the block can be
    // longer), then gives back that hold so the block turns purgeable again.
    std::string lump_text(int32_t lump)
    {
        auto* data = static_cast<char const*>(W_CacheLumpNum(lump, PU_STATIC));
        std::string text(data, size_t(W_LumpLength(lump)));
        W_ReleaseLumpNum(lump);
        return text;
    }

    vorla::test::FatalTrap m_trap;
};

// Points the engine's argument count and values at the given entries, as a command line would.
void use_arguments(std::initializer_list<char const*> entries)
{
    // Static, so the pointers in arg_values stay valid after this returns. Each call clears and
    // refills it.
    static std::vector<char*> stored;
    stored.clear();
    for (char const* entry : entries)
        stored.push_back(const_cast<char*>(entry));
    arg_count = int32_t(stored.size());
    arg_values = stored.data();
}

}

TEST_F(Wad, LaterLumpsWinWithAndWithoutTheHashTable)
{
    register_file("base.wad", WadBuilder("IWAD").lump("PLAYPAL", "base palette").lump("E1M1", "").lump("ExactLy8", "eight").build());
    register_file("patch.wad", WadBuilder().lump("playpal", "patched").build());
    uint32_t first = lump_count;
    ASSERT_NE(W_AddWadFile("base.wad"), nullptr);
    EXPECT_EQ(lump_count, first + 3);
    // Lookup ignores case: "playpal" finds the lump written as PLAYPAL.
    EXPECT_EQ(W_FindLump("playpal"), int32_t(first));
    // The path's directory and case do not stop the file from being found. Its lowercase "playpal"
    // lump becomes lump first+3 and wins over the base one.
    ASSERT_NE(W_AddWadFile("./Patch.WAD"), nullptr);
    EXPECT_EQ(W_FindLump("PLAYPAL"), int32_t(first + 3));
    EXPECT_EQ(lump_text(W_GetNumForName("PlayPal")), "patched");
    // The hash table must give the same answers as the linear search did before it was built.
    W_BuildHashTable();
    EXPECT_EQ(W_FindLump("PLAYPAL"), int32_t(first + 3));
    // A name that fills all 8 bytes has no terminator in the table, so the comparison must stop at
    // 8.
    EXPECT_EQ(W_FindLump("exactly8"), int32_t(first + 2)); // 8 characters, no terminator
    EXPECT_EQ(W_FindLump("EXACTLY8X"), int32_t(first + 2)); // compared on 8 characters
    EXPECT_EQ(W_FindLump("EXACTLY"), -1);
    EXPECT_EQ(W_FindLump("NOSUCH"), -1);
    // W_FindLump answers -1 for an absent name, while W_GetNumForName stops the engine.
    EXPECT_EQ(engine_error([] { W_GetNumForName("NOSUCH"); }), "DOOM error: W_GetNumForName: NOSUCH not found!");
}

TEST_F(Wad, ANonWadFileIsOneLumpNamedAfterIt)
{
    // Empties the log of earlier tests, so the warning below is the only line.
    vorla::doom::host_take_log();
    register_file("mydemo.lmp", std::vector<uint8_t> { 1, 2, 3 });
    register_file("averylongname.lmp", std::vector<uint8_t> { 4 });
    uint32_t first = lump_count;
    W_AddWadFile("demos/mydemo.lmp");
    W_AddWadFile("averylongname.lmp");
    // The lump takes the file's base name without directory or extension, in upper case and padded
    // with zero bytes to 8.
    EXPECT_EQ(std::string(lump_info[first].name, 8), std::string("MYDEMO\0\0", 8));
    EXPECT_EQ(W_LumpLength(int32_t(first)), 3);
    EXPECT_EQ(std::string(lump_info[first + 1].name, 8), "AVERYLON");
    EXPECT_EQ(vorla::doom::host_take_log(), "Warning: Truncated 'averylongname.lmp' lump name to 'AVERYLON'.\n");

    // A file that cannot be opened returns null and logs rather than stopping.
    EXPECT_EQ(W_AddWadFile("absent.wad"), nullptr);
    EXPECT_EQ(vorla::doom::host_take_log(), " couldn't open absent.wad\n");
}

TEST_F(Wad, CachedLumpsStayUntilPurged)
{
    register_file("cache.wad", WadBuilder().lump("DATA", std::string(1000, 'd')).build());
    uint32_t first = lump_count;
    W_AddWadFile("cache.wad");
    void* a = W_CacheLumpNum(int32_t(first), PU_STATIC);
    // A second load returns the cached block instead of reading again. Each static load counts as
    // one hold.
    EXPECT_EQ(W_CacheLumpNum(int32_t(first), PU_STATIC), a);
    W_ReleaseLumpNum(int32_t(first));
    EXPECT_EQ(Z_HeaderOf(a).tag, PU_STATIC) << "one of the two holds is left";
    W_ReleaseLumpNum(int32_t(first));
    // With both holds given back, the block turns purgeable but stays cached in the table.
    EXPECT_EQ(Z_HeaderOf(a).tag, PU_CACHE);
    EXPECT_EQ(lump_info[first].cache, a);
    EXPECT_EQ(W_CacheLumpByName("DATA", PU_STATIC), a);
    W_ReleaseLumpByName("DATA");

    // Adding a file moves the table; the cache's owner pointer follows.
    register_file("more.wad", WadBuilder().lump("MORE", "m").build());
    // Adding a file reallocates lump_info. The block's owner pointer in the zone header must point
    // into the new table, so that freeing the block clears the right cache slot.
    W_AddWadFile("more.wad");
    EXPECT_EQ(Z_HeaderOf(lump_info[first].cache).user, &lump_info[first].cache);
    Z_Free(lump_info[first].cache);
    EXPECT_EQ(lump_info[first].cache, nullptr);
    // After the free, a load reads the lump from the file again.
    EXPECT_EQ(lump_text(int32_t(first)), std::string(1000, 'd'));
}

// A lump cached again keeps the longer of the two lives: one holder never makes another's
// block purgeable (or freed with the level) by loading it for a shorter while.
TEST_F(Wad, ALoadNeverShortensTheLifeOfACachedLump)
{
    struct Case {
        int32_t held, asked, kept;
    };
    // Lives rank static above level above cache. Each row keeps the higher of the held and asked
    // tags.
    Case const cases[] = {
        { PU_STATIC, PU_CACHE, PU_STATIC },
        { PU_STATIC, PU_LEVEL, PU_STATIC },
        { PU_LEVEL, PU_CACHE, PU_LEVEL },
        { PU_LEVEL, PU_STATIC, PU_STATIC },
        { PU_CACHE, PU_LEVEL, PU_LEVEL },
        { PU_CACHE, PU_STATIC, PU_STATIC },
        { PU_CACHE, PU_CACHE, PU_CACHE },
    };
    register_file("held.wad", WadBuilder().lump("HELD", std::string(100, 'h')).build());
    W_AddWadFile("held.wad");
    int32_t lump = int32_t(lump_count) - 1;
    for (auto const& c : cases) {
        void* block = W_CacheLumpNum(lump, c.held);
        EXPECT_EQ(W_CacheLumpNum(lump, c.asked), block);
        EXPECT_EQ(Z_HeaderOf(block).tag, c.kept) << c.held << " then " << c.asked;
        // Freeing clears the table's cache pointer, so each case starts with no block.
        Z_Free(block);
    }
}

// Each load at the static tag is a hold that its loader gives back with one release; the block
// becomes purgeable only when no hold is left, and goes back to the level when the level keeps
// it too. A block freed or purged takes its holds with it. Steps: S, L, C load at the static,
// level and cache tags, R releases, F frees the block, E ends the level (frees its blocks).
TEST_F(Wad, AReleaseNeverShortensTheLifeAnotherHolderGaveALump)
{
    struct Case {
        char const* steps;
        int32_t tag; // 0: no block
    };
    // "SSRRR": a release beyond the holds leaves the block purgeable. "SLER": E spares the block
    // still held static, and R then returns it to the level, not to the cache. "LESR": E frees the
    // level block, so the next S makes a fresh block with one hold, and R makes that purgeable.
    Case const cases[] = {
        { "SR", PU_CACHE },
        { "SSR", PU_STATIC },
        { "SSRR", PU_CACHE },
        { "SSRRR", PU_CACHE },
        { "SCR", PU_CACHE },
        { "CSR", PU_CACHE },
        { "CR", PU_CACHE },
        { "R", 0 },
        { "LSR", PU_LEVEL },
        { "SLR", PU_LEVEL },
        { "SLRE", 0 },
        { "SLER", PU_LEVEL },
        { "SLERE", 0 },
        { "LRC", PU_LEVEL },
        { "SFSR", PU_CACHE },
        { "SFCR", PU_CACHE },
        { "LESR", PU_CACHE },
        { "LFSR", PU_CACHE },
    };
    register_file("holds.wad", WadBuilder().lump("HOLDS", std::string(100, 'h')).build());
    W_AddWadFile("holds.wad");
    int32_t lump = int32_t(lump_count) - 1;
    for (auto const& c : cases) {
        for (char const* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'S': W_CacheLumpNum(lump, PU_STATIC); break;
            case 'L': W_CacheLumpNum(lump, PU_LEVEL); break;
            case 'C': W_CacheLumpNum(lump, PU_CACHE); break;
            case 'R': W_ReleaseLumpNum(lump); break;
            case 'F': Z_Free(lump_info[lump].cache); break;
            // Frees every block tagged from PU_LEVEL up to just below PU_PURGELEVEL, as ending a
            // level does.
            case 'E': Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1); break;
            }
        }
        // Null when the steps freed the block, which the case table writes as tag 0.
        void* block = lump_info[lump].cache;
        EXPECT_EQ(block ? Z_HeaderOf(block).tag : 0, c.tag) << c.steps;
        // Frees the block so the next case starts with the lump uncached.
        if (block)
            Z_Free(block);
    }
}

// A block is rounded up and may keep a small remainder, so it can be longer than its lump;
// the drawers read up to the block's end, and what they find there must not depend on what
// the zone held at that place before.
TEST_F(Wad, BytesPastALumpToItsBlocksEndReadZero)
{
    register_file("odd.wad", WadBuilder().lump("ODD", "abc").build());
    W_AddWadFile("odd.wad");
    int32_t lump = W_GetNumForName("ODD");
    // Litter the place the next block will take.
    void* litter = Z_Malloc(64, PU_STATIC, nullptr);
    std::memset(litter, 0xFF, 64);
    Z_Free(litter);
    auto const* bytes = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
    EXPECT_EQ(bytes, litter);
    // The block holds at least the 3 bytes of "abc". Every byte from 3 to the block's end must
    // read zero.
    int32_t block_bytes = Z_DataSize(bytes);
    ASSERT_GT(block_bytes, 3);
    EXPECT_EQ(std::string(bytes, bytes + 3), "abc");
    EXPECT_EQ(std::vector<uint8_t>(bytes + 3, bytes + block_bytes), std::vector<uint8_t>(size_t(block_bytes - 3), 0));
    W_ReleaseLumpNum(lump);
}

TEST_F(Wad, BrokenFilesStopWithAClearMessage)
{
    // Forty zero bytes give a full header whose magic is neither IWAD nor PWAD.
    register_file("noid.wad", std::vector<uint8_t>(40, 0));
    EXPECT_EQ(engine_error([] { W_AddWadFile("noid.wad"); }), "DOOM error: Wad file noid.wad doesn't have IWAD or PWAD id");
    register_file("tiny.wad", std::vector<uint8_t> { 'P', 'W', 'A', 'D' });
    EXPECT_EQ(engine_error([] { W_AddWadFile("tiny.wad"); }),
        "DOOM error: Wad file tiny.wad is too short for its header");

    auto bad_count = WadBuilder().lump("A", "a").build();
    // The builder lays out header (12 bytes), the data "a" (1 byte), then the directory, so the
    // directory offset is 13. A count of 0x7FFFFFFF runs far past the file.
    WadBuilder::put32(bad_count, 4, 0x7FFFFFFF);
    register_file("count.wad", bad_count);
    EXPECT_EQ(engine_error([] { W_AddWadFile("count.wad"); }),
        "DOOM error: Wad file count.wad has a broken lump directory (2147483647 lumps at offset 13)");
    auto negative = WadBuilder().lump("A", "a").build();
    // 0xFFFFFFF0 as a signed offset is -16, which the message shows.
    WadBuilder::put32(negative, 8, 0xFFFFFFF0);
    register_file("negative.wad", negative);
    EXPECT_EQ(engine_error([] { W_AddWadFile("negative.wad"); }),
        "DOOM error: Wad file negative.wad has a broken lump directory (1 lumps at offset -16)");
    auto negative_size = WadBuilder().lump("NEG", "a").build();
    // The directory starts at 13, and its first entry's size field sits 4 bytes in.
    WadBuilder::put32(negative_size, 13 + 4, 0x80000000);
    register_file("negsize.wad", negative_size);
    EXPECT_EQ(engine_error([] { W_AddWadFile("negsize.wad"); }),
        "DOOM error: Wad file negsize.wad has a lump of negative size (lump 0, NEG)");

    // A lump whose data runs past the end of the file fails when it is read.
    auto short_lump = WadBuilder().lump("SHORT", "abcd").build();
    // The lump's data starts at 12 and the directory at 16, so its size field is at 20. The file
    // is 32 bytes, so only 20 of the claimed 100 bytes exist. The add succeeds, and the shortfall
    // stops the engine only when the lump is read.
    WadBuilder::put32(short_lump, 20, 100);
    register_file("short.wad", short_lump);
    uint32_t first = lump_count;
    ASSERT_NE(W_AddWadFile("short.wad"), nullptr);
    EXPECT_EQ(engine_error([&] { W_CacheLumpNum(int32_t(first), PU_STATIC); }),
        "DOOM error: W_ReadLump: only read 20 of 100 on lump " + std::to_string(first));

    // A negative lump number is refused with the same message as one past the end.
    EXPECT_EQ(engine_error([] { W_LumpLength(-1); }), "DOOM error: W_LumpLength: -1 >= numlumps");
    EXPECT_EQ(engine_error([] { W_CacheLumpNum(int32_t(lump_count), PU_STATIC); }),
        "DOOM error: W_CacheLumpNum: " + std::to_string(lump_count) + " >= numlumps");
}

TEST_F(Wad, SisterGameIwadsAreRefused)
{
    // An IWAD holding IMPXA1 counts as another game's. The check stops with advice, which is
    // searched for rather than matched whole.
    register_file("sister.wad", WadBuilder("IWAD").lump("IMPXA1", "x").build());
    W_AddWadFile("sister.wad");
    std::string text = vorla::test::engine_fatal_text([] { W_CheckIwadKind(GameMission::Doom); });
    EXPECT_NE(text.find("You are trying to use a Heretic IWAD file with the morvanedoom binary.\nThis isn't going to "
                        "work.\nYou probably want to use the morvaneheretic binary."),
        std::string::npos);
}

TEST_F(Wad, ShareWareIwadLoadsWhole)
{
    auto const& bytes = vorla::test::shareware_iwad();
    // The exact size and lump count make sure this is the expected shareware file before its
    // contents are checked.
    ASSERT_EQ(bytes.size(), 4196020u);
    MF_RegisterStatic("doom1.wad", bytes.data(), bytes.size());
    uint32_t first = lump_count;
    ASSERT_NE(W_AddWadFile("doom1.wad"), nullptr);
    EXPECT_EQ(lump_count - first, 1264u);
    W_BuildHashTable();
    int32_t playpal = W_GetNumForName("PLAYPAL");
    EXPECT_EQ(W_LumpLength(playpal), 14 * 768);
    EXPECT_GE(W_FindLump("E1M1"), int32_t(first));
    // The shareware IWAD holds only the first episode.
    EXPECT_EQ(W_FindLump("E2M1"), -1);
}

TEST(IwadSearch, MissionFromTheFileName)
{
    vorla::test::FatalTrap trap;
    register_file("doom1.wad", WadBuilder("IWAD").build());
    register_file("mygame.wad", WadBuilder("IWAD").build());
    register_file("tnt.wad", WadBuilder("IWAD").build());
    struct Case {
        char const* option;
        int32_t mask;
        GameMission mission;
        char const* path;
    };
    // The name match ignores case. An unknown name still returns its path, with mission None. A
    // mask of 3 does not allow Tnt, so tnt.wad also gets None.
    Case const cases[] = {
        { "doom1.wad", 63, GameMission::Doom, "doom1.wad" },
        { "DOOM1.WAD", 63, GameMission::Doom, "DOOM1.WAD" },
        { "mygame.wad", 63, GameMission::None, "mygame.wad" },
        { "tnt.wad", 63, GameMission::Tnt, "tnt.wad" },
        { "tnt.wad", 3, GameMission::None, "tnt.wad" }, // mission not allowed by the mask
    };
    for (auto const& c : cases) {
        use_arguments({ "doom", "-iwad", c.option });
        // Starts from a mission no case expects, so each case shows the call writes the mission.
        GameMission mission = GameMission::Doom2;
        char* path = D_LocateIwad(c.mask, &mission);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.path);
        EXPECT_EQ(mission, c.mission) << c.option;
        vorla::doom::host_free(path);
    }
    use_arguments({ "doom", "-iwad", "gone.wad" });
    GameMission mission {};
    EXPECT_EQ(engine_error([&] { D_LocateIwad(63, &mission); }), "DOOM error: IWAD file 'gone.wad' not found!");
    // Clears the arguments, so later tests see an empty command line.
    use_arguments({});
}

TEST(IwadSearch, NamesAndDescriptions)
{
    EXPECT_STREQ(D_MissionShortName(GameMission::Plutonia), "plutonia");
    EXPECT_STREQ(D_MissionShortName(GameMission::None), "none");
    EXPECT_STREQ(D_MissionIwadName(GameMission::Strife), "strife1.wad");
    EXPECT_STREQ(D_MissionIwadName(GameMission::None), "unknown.wad");
    EXPECT_STREQ(D_DescribeGame(GameMission::Doom, GameMode::Shareware), "Doom Shareware");
    // A mission and mode pair with no description gives "Unknown game?". An unknown mode on Tnt
    // still gets its title.
    EXPECT_STREQ(D_DescribeGame(GameMission::Doom, GameMode::Registered), "Unknown game?");
    EXPECT_STREQ(D_DescribeGame(GameMission::Tnt, GameMode::Unknown), "Zavaz Arov: TNT: Evilution");
    EXPECT_STREQ(D_DescribeGame(GameMission::Heretic, GameMode::Shareware), "Heretic Shareware");

    register_file("found.wad", WadBuilder().build());
    // D_SearchWadFile returns an allocated path, or null when nothing is found. The OrName form
    // falls back to the given name. Both results are freed with host_free.
    char* found = D_SearchWadFile("found.wad");
    EXPECT_STREQ(found, "found.wad");
    vorla::doom::host_free(found);
    EXPECT_EQ(D_SearchWadFile("lost.wad"), nullptr);
    char* named = D_SearchWadFileOrName("lost.wad");
    EXPECT_STREQ(named, "lost.wad");
    vorla::doom::host_free(named);
}

}
