// The screenshot mode with the real front end, end to end on the software renderer: the
// shelf, the compact room, a game playing and the pause menu. Each test keeps its picture
// in the build's shots folder for people to look at, and probes pixels where the room's
// layout fixes them (not whole images: the noise materials vary with the driver).

#include "app/app.h"
#include "app/shot.h"
#include "support/png_file.h"
#include "support/scene_core.h"
#include "support/shared_data.h"
#include "support/temp_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace vorla::app;
using vorla::test::Png;
using vorla::test::TempFolder;
namespace fs = std::filesystem;

namespace {

using Pixel = std::array<uint8_t, 3>;

fs::path shots_folder()
{
    fs::path folder = VORLA_SHOTS_DIR;
    fs::create_directories(folder);
    return folder;
}

// The smallest NROM image: header, 16 KiB of program, 8 KiB of tiles.
std::vector<uint8_t> tiny_nes_image()
{
    std::vector<uint8_t> image(16 + 16384 + 8192, 0);
    image[0] = 'N', image[1] = 'E', image[2] = 'S', image[3] = 0x1A;
    image[4] = 1;
    image[5] = 1;
    image[16 + 100] = 0x42; // its own checksum, not any catalogued game's
    return image;
}

FrontEndFactory app_with(CoreFactory cores)
{
    return [cores](fs::path const& data) -> vorla::Result<std::unique_ptr<FrontEnd>, std::string> {
        return std::unique_ptr<FrontEnd>(std::make_unique<App>(Library::load(data, std::nullopt),
            AppParts { AudioOut::silent("shot test"), InputState(nullptr), cores, [] { return std::vector<fs::path> {}; } }));
    };
}

bool dominant(Pixel pixel, size_t channel, int margin = 40)
{
    for (size_t other = 0; other < 3; ++other) {
        if (other != channel && int(pixel[channel]) < int(pixel[other]) + margin)
            return false;
    }
    return true;
}

// The brightest pixel of a short column: scanlines darken every other row or so.
Pixel brightest(Png const& png, uint32_t x, uint32_t y)
{
    Pixel best {};
    for (uint32_t row = y; row < y + 6; ++row) {
        auto pixel = png.at(x, row);
        if (pixel[0] + pixel[1] + pixel[2] > best[0] + best[1] + best[2])
            best = pixel;
    }
    return best;
}

class FrontEndShot : public testing::Test {
protected:
    // Runs the script and returns the picture, which is also kept as shots/<name>.png.
    Png shoot(std::string const& name, std::vector<std::string> options, FrontEndFactory const* factory = nullptr)
    {
        fs::path out = shots_folder() / (name + ".png");
        std::vector<std::string> arguments { out.string(), "--data", (folder.path / name).string() };
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto result = factory ? run_shot(arguments, *factory) : run_shot(arguments);
        EXPECT_TRUE(result) << result.error();
        auto png = vorla::test::read_png(out);
        EXPECT_TRUE(png);
        return png.value_or(Png {});
    }

    std::string write_game()
    {
        auto path = folder.path / "Hill Walk.nes";
        vorla::test::write_file(path, tiny_nes_image());
        return path.string();
    }

    TempFolder folder;
};

}

TEST_F(FrontEndShot, DefaultShelf)
{
    auto png = shoot("shelf", { "--script", "frames 2" });
    ASSERT_EQ(png.width, 1920u);
    ASSERT_EQ(png.height, 1080u);
    // The television's power light (822, 653.98, 10 x 10) glows red.
    EXPECT_TRUE(dominant(png.at(827, 659), 0)) << int(png.at(827, 659)[0]);
    // The DOOM floppy stands first on the "PC" board: its cream label, left of the title.
    auto label = png.at(1249, 362);
    EXPECT_GT(label[0], 200);
    EXPECT_GT(label[1], 195);
    EXPECT_GT(label[2], 180);
    // The info card's paper beside the television.
    auto card = png.at(1100, 480);
    EXPECT_GT(card[0], 200);
    // The wall is a dark warm brown.
    auto wall = png.at(1500, 80);
    EXPECT_LT(wall[0], 110);
    EXPECT_GE(wall[0], wall[2]);
}

TEST_F(FrontEndShot, CompactRoom)
{
    auto png = shoot("shelf-compact", { "--size", "1280x720", "--dpi", "1.5", "--script", "frames 1" });
    ASSERT_EQ(png.width, 1280u);
    // The compact room fits 1120 x 520 into the window: scale 8/7, 62.86 pixels above.
    // Its television's power light is at (470, 359.16) in the room.
    EXPECT_TRUE(dominant(png.at(537, 473), 0));
    // No side panel in the compact room: wall where the wide room hangs its card.
    EXPECT_LT(png.at(700, 250)[0], 150);
}

TEST_F(FrontEndShot, GamePlayingAndThePauseMenu)
{
    auto factory = app_with(vorla::test::scene_core_factory());
    auto game = write_game();
    // Enter starts the imported game; a second Enter skips the launch animation.
    std::string play = fmt::format("import {}, key Enter, frames 1, key Enter, frames 10", game);
    auto png = shoot("game-playing", { "--script", play }, &factory);
    // The 4:3 picture is 1440 x 1080 at x = 240; the bars beside it stay black.
    EXPECT_EQ(png.at(120, 540), (Pixel { 0, 0, 0 }));
    EXPECT_EQ(png.at(1800, 540), (Pixel { 0, 0, 0 }));
    EXPECT_TRUE(dominant(brightest(png, 500, 150), 2)) << "the sky";
    EXPECT_TRUE(dominant(brightest(png, 960, 950), 0)) << "the ground";

    auto menu = shoot("pause-menu", { "--size", "1280x720", "--script", play + ", key F12, frames 22" }, &factory);
    // Resume is selected: the marker bar left of it, at (252, 334) to (258, 362) in the room.
    EXPECT_TRUE(dominant(menu.at(170, 232), 1, 60));
    // The whole room is back around the television.
    EXPECT_GT(menu.at(1000, 600)[0], 20);
}

TEST_F(FrontEndShot, FirstTapOnThePauseButtonOpensTheMenu)
{
    auto factory = app_with(vorla::test::scene_core_factory());
    auto game = write_game();
    // Started with keys, so no frame has laid the touch controls out yet; the pause button
    // "II" of a 1280 x 720 window is centred at (1236.8, 57.6).
    std::string script = fmt::format("import {}, key Enter, frames 1, key Enter, frames 10, tap 1237:58, frames 22", game);
    auto menu = shoot("pause-menu-tapped", { "--size", "1280x720", "--script", script }, &factory);
    // Resume is selected, as after F12 (GamePlayingAndThePauseMenu).
    EXPECT_TRUE(dominant(menu.at(170, 232), 1, 60));
}

TEST_F(FrontEndShot, PauseMenuStaysOnTheScreenAtEveryWindowSize)
{
    auto factory = app_with(vorla::test::scene_core_factory());
    auto game = write_game();
    std::string script = fmt::format("import {}, key Enter, frames 1, key Enter, frames 10, key F12, frames 22", game);
    for (auto [width, height] : { std::pair { 320u, 180u }, { 640u, 360u }, { 1280u, 720u } }) {
        auto size = fmt::format("{}x{}", width, height);
        auto png = shoot("pause-menu-" + size, { "--size", size, "--script", script }, &factory);
        ASSERT_EQ(png.width, width);
        // The room is fitted into the window as the front end does it; the bezel, the knobs
        // and the sideboard around the screen hold nothing as green as the menu's letters.
        auto const& layout = float(height) < 600 ? compact_layout : wide_layout;
        float scale = std::min(float(width) / layout.size.x, float(height) / layout.size.y);
        float left = (float(width) - layout.size.x * scale) / 2;
        float top = (float(height) - layout.size.y * scale) / 2;
        auto const& screen = layout.tv_screen;
        auto const& body = layout.tv_body;
        auto window_x = [&](float x) { return uint32_t(std::max(left + x * scale, 0.0f)); };
        auto window_y = [&](float y) { return uint32_t(std::max(top + y * scale, 0.0f)); };
        uint32_t screen_right = window_x(screen.x + screen.w) + 1;
        uint32_t screen_bottom = window_y(screen.y + screen.h) + 1;
        uint32_t lettered = 0;
        for (uint32_t y = window_y(screen.y); y < height; ++y) {
            for (uint32_t x = window_x(screen.x); x < std::min(window_x(body.x + body.w), width); ++x) {
                bool beside = x > screen_right && y < screen_bottom;
                if ((beside || y > screen_bottom) && png.at(x, y)[1] > 100 && dominant(png.at(x, y), 1))
                    ++lettered;
            }
        }
        EXPECT_EQ(lettered, 0u) << size << ": menu letters off the screen";
    }
}

TEST_F(FrontEndShot, NesGameFromTheSharedHomebrew)
{
    auto roms = vorla::test::testroms_dir();
    if (!roms || !fs::exists(*roms / "nes" / "homebrew" / "megamountain" / "megamountain.nes"))
        GTEST_SKIP() << "no shared test ROMs";
    auto rom = *roms / "nes" / "homebrew" / "megamountain" / "megamountain.nes";
    auto bytes = vorla::app::read_file(rom, 1 << 20);
    ASSERT_TRUE(bytes);
    auto core = create_core(CoreSource { vorla::core::SystemKind::Nes, bytes.value(), {} });
    ASSERT_TRUE(core) << core.error().text();
    auto png = shoot("nes-game", { "--script", fmt::format("import {}, key Enter, frames 1, key Enter, frames 60", rom.string()) });
    EXPECT_EQ(png.at(120, 540), (Pixel { 0, 0, 0 }));
    // Something of the game shows inside the picture.
    bool any = false;
    for (uint32_t y = 100; y < 1000 && !any; y += 20) {
        for (uint32_t x = 300; x < 1600 && !any; x += 20)
            any = png.at(x, y) != Pixel { 0, 0, 0 };
    }
    EXPECT_TRUE(any);
}

TEST_F(FrontEndShot, GameBoyColorGameFromTheSharedTestRoms)
{
    auto roms = vorla::test::testroms_dir();
    if (!roms || !fs::exists(*roms / "gb" / "acid2" / "cgb-acid2" / "cgb-acid2.gbc"))
        GTEST_SKIP() << "no shared test ROMs";
    auto rom = *roms / "gb" / "acid2" / "cgb-acid2" / "cgb-acid2.gbc";
    auto png = shoot("gbc-game", { "--script", fmt::format("import {}, key Enter, frames 1, key Enter, frames 60", rom.string()) });
    // The 10:9 picture is 1200 x 1080 at x = 360; the bars beside it stay black.
    EXPECT_EQ(png.at(180, 540), (Pixel { 0, 0, 0 }));
    EXPECT_EQ(png.at(1740, 540), (Pixel { 0, 0, 0 }));
    // The face is drawn in colour: somewhere inside the picture one channel stands out.
    bool coloured = false;
    for (uint32_t y = 100; y < 1000 && !coloured; y += 10) {
        for (uint32_t x = 400; x < 1520 && !coloured; x += 10)
            coloured = dominant(png.at(x, y), 0) || dominant(png.at(x, y), 1) || dominant(png.at(x, y), 2);
    }
    EXPECT_TRUE(coloured);
}

TEST_F(FrontEndShot, MegaDriveGameFromTheSharedHomebrew)
{
    auto roms = vorla::test::testroms_dir();
    if (!roms || !fs::exists(*roms / "md" / "homebrew" / "sega-2048" / "sega-2048.bin"))
        GTEST_SKIP() << "no shared test ROMs";
    auto rom = *roms / "md" / "homebrew" / "sega-2048" / "sega-2048.bin";
    // The puzzle's demo mode (A) moves its tiles by itself.
    auto png = shoot("md-game",
        { "--script", fmt::format("import {}, key Enter, frames 1, key Enter, frames 90, down Z, frames 6, up Z, frames 120", rom.string()) });
    ASSERT_EQ(png.width, 1920u);
    EXPECT_EQ(png.at(120, 540), (Pixel { 0, 0, 0 }));
    // The tiles' numbers are drawn in green on black.
    bool green = false;
    for (uint32_t y = 100; y < 1000 && !green; y += 5) {
        for (uint32_t x = 300; x < 1620 && !green; x += 5)
            green = dominant(png.at(x, y), 1);
    }
    EXPECT_TRUE(green);
}
