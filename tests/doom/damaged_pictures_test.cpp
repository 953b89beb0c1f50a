// Odd picture data and heights in copies of the shareware IWAD, played through the whole
// engine. The engine draws something sensible or stops with an engine error, and reads
// nothing outside the lumps and blocks it owns. Each case starts its own engine, which a
// process can do once: ctest runs every case alone.

#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include "engine_run.h"
#include "support/wad_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorla::doom::engine {

namespace {

using vorla::test::engine_error;
using vorla::test::entry_bytes;
using vorla::test::wad_entry;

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

}
