// DOOM on a fresh data folder through the real `vorla --shot`, as a user's first steps: Enter
// on the floppy shows the title and then the demos, and the engine's menu starts E1M1 with
// its status bar. The pictures stay in the build's shots folder for people to look at; what
// the game showed is checked on the thumbnail the player leaves, the engine's own 320 x 200
// picture.

#include "app/thumbnail.h"
#include "support/kill_loop.h"
#include "support/png_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace vorla::app;
using namespace vorla::test;
namespace fs = std::filesystem;

namespace {

using Pixel = std::array<uint8_t, 3>;

uint32_t pixels_crc(Thumbnail const& thumb, uint32_t first_row, uint32_t rows, uint32_t width)
{
    uLong crc = crc32(0, nullptr, 0);
    for (uint32_t row = first_row; row < first_row + rows; ++row)
        crc = crc32(crc, reinterpret_cast<Bytef const*>(thumb.pixels.data() + row * thumb.width), uInt(width * 4));
    return uint32_t(crc);
}

uint32_t picture_crc(Thumbnail const& thumb) { return pixels_crc(thumb, 0, thumb.height, thumb.width); }

class DoomShot : public testing::Test {
protected:
    // Runs the player over a fresh data folder; the picture is kept as shots/<name>.png.
    Png shoot(std::string const& name, std::string const& script)
    {
        fs::path shots = VORLA_SHOTS_DIR;
        fs::create_directories(shots);
        auto output = shots / (name + ".png");
        auto run = run_player(player, script, { output, "320x180" });
        EXPECT_FALSE(run) << *run;
        auto png = read_png(output);
        EXPECT_TRUE(png);
        return png.value_or(Png {});
    }

    Thumbnail thumb() const
    {
        auto thumb = read_thumbnail_file(player.data / "states" / "doom-shareware.thumb");
        EXPECT_TRUE(thumb);
        return thumb.value_or(Thumbnail {});
    }

    // The 4:3 picture fills the height of the 16:9 window, with black bars beside it.
    static void expect_game_on_screen(Png const& png)
    {
        ASSERT_EQ(png.width, 320u);
        ASSERT_EQ(png.height, 180u);
        EXPECT_EQ(png.at(10, 90), (Pixel { 0, 0, 0 }));
        EXPECT_EQ(png.at(310, 90), (Pixel { 0, 0, 0 }));
        int lit = 0;
        for (uint32_t y = 10; y < 170; y += 10) {
            for (uint32_t x = 50; x < 270; x += 10)
                lit += png.at(x, y) != Pixel { 0, 0, 0 };
        }
        EXPECT_GT(lit, 200);
    }

    TempFolder folder;
    KillLoop player { VORLA_PLAYER, folder.path / "data", folder.path };
};

constexpr char const* new_game = "key Enter; frames 60; key Enter; frames 4; key Enter; frames 4; key Enter; frames 4; "
                                 "key Enter; frames 120";

}

TEST_F(DoomShot, EnterOnTheFloppyShowsTheTitle)
{
    auto png = shoot("doom-title", "key Enter; frames 100");
    expect_game_on_screen(png);
    // The title's red sky at the top left of the picture.
    auto sky = png.at(60, 40);
    EXPECT_GT(sky[0], sky[1] + 40);
    auto title = thumb();
    ASSERT_EQ(title.width, 320u);
    ASSERT_EQ(title.height, 200u);
    EXPECT_EQ(picture_crc(title), 2332010929u);
}

TEST_F(DoomShot, TheTitleGoesOnToTheDemos)
{
    auto png = shoot("doom-demo", "key Enter; frames 400");
    expect_game_on_screen(png);
    EXPECT_EQ(picture_crc(thumb()), 3955049884u); // the first demo, on E1M1
}

TEST_F(DoomShot, TheEnginesMenuStartsE1M1WithItsStatusBar)
{
    auto png = shoot("doom-e1m1", new_game);
    expect_game_on_screen(png);
    auto e1m1 = thumb();
    // The bar's ammo and health at the start of a game, with their labels.
    EXPECT_EQ(pixels_crc(e1m1, 168, 32, 104), 568488835u);
    EXPECT_EQ(picture_crc(e1m1), 766966016u);
}
