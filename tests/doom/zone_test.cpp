#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/z_zone.h"
#include "doom/host.h"

#include "engine_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using vorla::test::engine_error;

// Inside the engine's namespace, so its stream functions win over the platform's.
namespace vorla::doom::engine {

namespace {

class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override { Z_Init(); }
    vorla::test::FatalTrap m_trap;
};

uint8_t* address(void* data) { return static_cast<uint8_t*>(data); }

// Headers are poisoned in the sanitizer build; this write damages one on purpose.
[[gnu::no_sanitize_address]] void break_header(void* data) { Z_BlockOf(data)->size += 8; }

}

TEST_F(ZoneTest, SmallBlocksTakeHeaderPlusRoundedSize)
{
    void* a = Z_Malloc(1, PU_STATIC, nullptr);
    void* b = Z_Malloc(17, PU_STATIC, nullptr);
    void* c = Z_Malloc(8, PU_STATIC, nullptr);
    EXPECT_EQ(Z_HeaderOf(a).size, 48);
    EXPECT_EQ(address(b) - address(a), 48);
    EXPECT_EQ(Z_HeaderOf(b).size, 64);
    EXPECT_EQ(address(c) - address(b), 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_EQ(Z_HeaderOf(a).id, ZONE_ID);
    Z_CheckHeap();
}

TEST_F(ZoneTest, SplitsOnlyWhenTheRestIsWorthKeeping)
{
    // A hole of 240 bytes (block size), then a wall that cannot move.
    void* hole = Z_Malloc(200, PU_STATIC, nullptr);
    void* wall = Z_Malloc(8, PU_STATIC, nullptr);
    void* tail = Z_Malloc(8, PU_STATIC, nullptr);
    Z_Free(hole);
    Z_Free(tail); // the rover now stands on the free block after the wall
    // Fill the rest so the next searches come round to the hole.
    void* rest = Z_Malloc(6 * 1048576 - 56 - 240 - 48 - 40 - 8, PU_STATIC, nullptr);
    EXPECT_EQ(Z_Header(Z_HeaderOf(rest).next).tag, PU_STATIC) << "zone should be full";

    void* split = Z_Malloc(96, PU_STATIC, nullptr); // needs 136: 104 spare
    EXPECT_EQ(split, hole);
    EXPECT_EQ(Z_HeaderOf(split).size, 136);
    EXPECT_EQ(Z_Header(Z_HeaderOf(split).next).tag, PU_FREE);
    Z_Free(split);

    void* whole = Z_Malloc(136, PU_STATIC, nullptr); // needs 176: 64 spare stay inside
    EXPECT_EQ(whole, hole);
    EXPECT_EQ(Z_HeaderOf(whole).size, 240);
    EXPECT_EQ(Z_HeaderOf(whole).next, Z_BlockOf(wall));
    Z_CheckHeap();
}

TEST_F(ZoneTest, FreeMergesWithBothNeighbours)
{
    void* a = Z_Malloc(64, PU_STATIC, nullptr);
    void* b = Z_Malloc(64, PU_STATIC, nullptr);
    void* c = Z_Malloc(64, PU_STATIC, nullptr);
    Z_Malloc(64, PU_STATIC, nullptr);
    Z_Free(a);
    Z_Free(c);
    Z_Free(b);
    EXPECT_EQ(Z_HeaderOf(a).tag, PU_FREE);
    EXPECT_EQ(Z_HeaderOf(a).size, 3 * 104);
    Z_CheckHeap();
}

TEST_F(ZoneTest, PurgesCacheBlocksAndClearsTheirOwners)
{
    void* cache = nullptr;
    Z_Malloc(4 * 1048576, PU_CACHE, &cache);
    ASSERT_NE(cache, nullptr);
    void* level = nullptr;
    Z_Malloc(1048576, PU_LEVEL, &level);
    EXPECT_EQ(Z_HeaderOf(level).user, &level);
    // Too big for what is left: the cache block must go.
    void* big = Z_Malloc(3 * 1048576, PU_STATIC, nullptr);
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(cache, nullptr);
    EXPECT_NE(level, nullptr);
    Z_CheckHeap();
}

TEST_F(ZoneTest, LargestFreeBlockRoomAndRewoundSearch)
{
    int32_t const whole = 6 * 1048576 - 56;
    EXPECT_EQ(Z_LargestFreeBlock(), whole);
    void* kept = Z_Malloc(1000, PU_STATIC, nullptr);
    void* cache = nullptr;
    Z_Malloc(100000, PU_CACHE, &cache);
    EXPECT_EQ(Z_LargestFreeBlock(), whole - 1040 - 100040);
    // The cache block would be purged for a larger request: it counts as room.
    EXPECT_EQ(Z_LargestRoom(), whole - 1040);

    // The search would start past the cache block; rewound, it starts at the zone's first
    // block and purges the cache block to sit right after the block kept before.
    Z_RewindRover();
    void* next = Z_Malloc(1000, PU_STATIC, nullptr);
    EXPECT_EQ(address(next), address(kept) + 1040);
    EXPECT_EQ(cache, nullptr);
    Z_CheckHeap();
}

// The last MiB of the zone behind a block that never moves, so the search starts right after
// the cache blocks laid out there: what a 1 MiB zone would look like.
TEST_F(ZoneTest, MakesRoomWheneverPurgingCan)
{
    constexpr int32_t room = 1048576 - 56;
    struct Case {
        char const* layout;
        int32_t front_cache; // a cache block and a free gap before the large one; 0 for none
        int32_t request;
        bool fits;
    };
    Case const cases[] = {
        { "[cache 600000][free rest]", 0, 700000, true },
        { "[cache 100000][free][cache 600000][free rest]", 100000, 700000, true },
        { "the same, asking for more than the whole room", 100000, room, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.layout);
        Z_Init();
        Z_Malloc(6 * 1048576 - 56 - room - 40, PU_STATIC, nullptr);
        void* front = nullptr;
        void* gap = nullptr;
        if (c.front_cache) {
            Z_Malloc(c.front_cache, PU_CACHE, &front);
            gap = Z_Malloc(100000, PU_STATIC, nullptr);
        }
        void* cache = nullptr;
        Z_Malloc(600000, PU_CACHE, &cache);
        if (gap)
            Z_Free(gap);
        ASSERT_EQ(Z_LargestRoom(), room);

        std::string error = engine_error([&] { Z_Malloc(c.request, PU_STATIC, nullptr); });
        if (c.fits)
            EXPECT_EQ(error, "no error");
        else
            EXPECT_EQ(error, "DOOM error: Z_Malloc: failed on allocation of 1048560 bytes");
        // Each layout needs the large cache block's room, and the walk reaches it only past
        // the front one: both are gone, whether the request fitted or not.
        EXPECT_EQ(cache, nullptr);
        EXPECT_EQ(front, nullptr);
        Z_CheckHeap();
    }
}

TEST_F(ZoneTest, FreeTagRangeLeavesOtherTags)
{
    void* level = nullptr;
    void* special = nullptr;
    void* kept = nullptr;
    Z_Malloc(100, PU_LEVEL, &level);
    Z_Malloc(100, PU_LEVSPEC, &special);
    Z_Malloc(100, PU_STATIC, &kept);
    Z_FreeTagRange(PU_LEVEL, PU_PURGELEVEL - 1);
    EXPECT_EQ(level, nullptr);
    EXPECT_EQ(special, nullptr);
    EXPECT_NE(kept, nullptr);
    Z_CheckHeap();
}

TEST_F(ZoneTest, ChangeTagAndUser)
{
    void* owner = nullptr;
    void* other = nullptr;
    void* data = Z_Malloc(32, PU_STATIC, &owner);
    Z_ChangeTag(data, PU_CACHE, "w_wad", 461);
    EXPECT_EQ(Z_HeaderOf(data).tag, PU_CACHE);
    Z_ChangeUser(data, &other);
    EXPECT_EQ(other, data);
    EXPECT_EQ(Z_HeaderOf(data).user, &other);
}

TEST_F(ZoneTest, ErrorsStopTheEngine)
{
    void* plain = Z_Malloc(32, PU_STATIC, nullptr);
    EXPECT_EQ(engine_error([] { Z_Malloc(16, PU_CACHE, nullptr); }),
        "DOOM error: Z_Malloc: an owner is required for purgable blocks");
    EXPECT_EQ(engine_error([&] { Z_ChangeTag(plain, PU_CACHE, "w_wad", 461); }),
        "DOOM error: w_wad:461: Z_ChangeTag: an owner is required for purgable blocks");
    EXPECT_EQ(engine_error([] { Z_Malloc(7 * 1048576, PU_STATIC, nullptr); }),
        "DOOM error: Z_Malloc: failed on allocation of 7340072 bytes");
    EXPECT_EQ(engine_error([] { Z_Malloc(-5, PU_STATIC, nullptr); }), "DOOM error: Z_Malloc: failed on allocation of -5 bytes");
    Z_Free(plain);
    EXPECT_EQ(engine_error([&] { Z_Free(plain); }), "DOOM error: Z_Free: freed a pointer without ZONEID");
    EXPECT_EQ(engine_error([&] { Z_ChangeTag(plain, PU_STATIC, "w_wad", 410); }),
        "DOOM error: w_wad:410: Z_ChangeTag: block without a ZONEID!");
    void* owner = nullptr;
    EXPECT_EQ(engine_error([&] { Z_ChangeUser(plain, &owner); }),
        "DOOM error: Z_ChangeUser: Tried to change user for invalid block!");

    void* a = Z_Malloc(32, PU_STATIC, nullptr);
    break_header(a);
    EXPECT_EQ(engine_error([] { Z_CheckHeap(); }), "DOOM error: Z_CheckHeap: block size does not touch the next block");
}

TEST(ZoneMemory, SizeComesFromTheMbOption)
{
    int32_t size = 0;
    uint8_t* memory = I_AllocZone(&size);
    EXPECT_EQ(size, 6 * 1048576);
    vorla::doom::host_free(memory);

    char const* entries[] = { "doom", "-mb", "16" };
    arg_count = 3;
    arg_values = const_cast<char**>(entries);
    memory = I_AllocZone(&size);
    EXPECT_EQ(size, 16 * 1048576);
    vorla::doom::host_free(memory);

    char const* absurd[] = { "doom", "-mb", "99999" };
    arg_values = const_cast<char**>(absurd);
    EXPECT_EQ(engine_error([&] { I_AllocZone(&size); }), "DOOM error: Unable to allocate 99999 MiB of RAM for zone");
    arg_count = 0;
    arg_values = nullptr;
}

}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZONE_POISONED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZONE_POISONED 1
#endif

// Outside the engine's namespace, whose stream names the death test macros would take.
// The zone is one host allocation: only its poisoning lets the sanitizer see a stale pointer.
TEST(ZonePoison, SanitizerReportsUseOfWhatIsNotHandedOut)
{
#ifndef ZONE_POISONED
    GTEST_SKIP() << "the zone is poisoned in the sanitizer build only";
#else
    namespace engine = vorla::doom::engine;
    engine::Z_Init();
    struct Case {
        char const* what;
        void (*use)();
    };
    static Case const cases[] = {
        { "read of a freed block", [] {
             auto* data = static_cast<uint8_t volatile*>(engine::Z_Malloc(64, engine::PU_LEVEL, nullptr));
             engine::Z_Free(const_cast<uint8_t*>(data));
             (void)data[10];
         } },
        { "write into a purged block", [] {
             void* cache = nullptr;
             engine::Z_Malloc(4 * 1048576, engine::PU_CACHE, &cache);
             auto* stale = static_cast<uint8_t volatile*>(cache);
             engine::Z_Malloc(1048576, engine::PU_LEVEL, nullptr);
             engine::Z_Malloc(3 * 1048576, engine::PU_STATIC, nullptr);
             // Past the block that took the front of the purged one's room.
             stale[3 * 1048576 + 4096] = 1;
         } },
        { "write past a block into the next header", [] {
             auto* data = static_cast<uint8_t volatile*>(engine::Z_Malloc(64, engine::PU_STATIC, nullptr));
             engine::Z_Malloc(64, engine::PU_STATIC, nullptr);
             data[64] = 1;
         } },
        { "read of free space", [] {
             auto* data = static_cast<uint8_t volatile*>(engine::Z_Malloc(64, engine::PU_STATIC, nullptr));
             (void)data[4096];
         } },
    };
    for (Case const& c : cases)
        EXPECT_DEATH(c.use(), "use-after-poison") << c.what;
    // Everything handed out stays usable, up to the block's end.
    auto* data = static_cast<uint8_t*>(engine::Z_Malloc(61, engine::PU_STATIC, nullptr));
    std::memset(data, 1, size_t(engine::Z_DataSize(data)));
#endif
}
