// The screenshot mode with the real front end, end to end on the software renderer: the
// shelf, the compact room, a game playing and the pause menu. Each test keeps its picture
// in the build's shots folder for people to look at, and probes pixels where the room's
// layout fixes them (not whole images: the noise materials vary with the driver).

#include "app/app.h"
#include "app/frame_draw.h"
#include "app/shot.h"
#include "support/nes_program.h"
#include "support/png_file.h"
#include "support/scene_core.h"
#include "support/shared_data.h"
#include "support/temp_folder.h"

#include <cmath>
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

// The room fitted into a window as the front end does it, and the television's screen in it.
struct RoomFit {
    SceneLayout const& layout;
    float scale;
    float left;
    float top;

    RoomFit(uint32_t width, uint32_t height)
        : layout(float(height) < 600 ? compact_layout : wide_layout)
        , scale(std::min(float(width) / layout.size.x, float(height) / layout.size.y))
        , left((float(width) - layout.size.x * scale) / 2)
        , top((float(height) - layout.size.y * scale) / 2)
    {
    }
    uint32_t window_x(float x) const { return uint32_t(std::max(left + x * scale, 0.0f)); }
    uint32_t window_y(float y) const { return uint32_t(std::max(top + y * scale, 0.0f)); }
    Rect screen() const
    {
        auto const& screen = layout.tv_screen;
        return { left + screen.x * scale, top + screen.y * scale, screen.w * scale, screen.h * scale };
    }
};

// The part of a picture between the given fractions of its width and height.
Rect inner(Rect picture, float x0, float x1, float y0, float y1)
{
    return { picture.x + x0 * picture.width, picture.y + y0 * picture.height, (x1 - x0) * picture.width, (y1 - y0) * picture.height };
}

// The worst 8 x 8 pixel block of an area against the mean of the 5 x 5 blocks around it, as
// a fraction of that mean: interference bands make blocks stand out from their neighbours,
// while the smooth shading of a screen and of the room's light stays well under a few percent.
double worst_block_deviation(Png const& png, Rect area)
{
    uint32_t x0 = uint32_t(area.x);
    uint32_t y0 = uint32_t(area.y);
    uint32_t columns = uint32_t(area.width) / 8;
    uint32_t rows = uint32_t(area.height) / 8;
    EXPECT_GE(std::min(columns, rows), 5u) << "too small an area to measure";
    std::vector<double> blocks(size_t(columns) * rows);
    for (uint32_t y = 0; y < rows * 8; ++y) {
        for (uint32_t x = 0; x < columns * 8; ++x) {
            auto pixel = png.at(x0 + x, y0 + y);
            blocks[(y / 8) * columns + x / 8] += pixel[0] + pixel[1] + pixel[2];
        }
    }
    double worst = 0;
    for (uint32_t row = 2; row + 2 < rows; ++row) {
        for (uint32_t column = 2; column + 2 < columns; ++column) {
            double around = 0;
            for (uint32_t y = row - 2; y <= row + 2; ++y)
                for (uint32_t x = column - 2; x <= column + 2; ++x)
                    around += blocks[y * columns + x];
            around /= 25;
            worst = std::max(worst, std::abs(blocks[row * columns + column] - around) / std::max(around, 1.0));
        }
    }
    return worst;
}

// An NES program that leaves rendering off, so the whole picture is the backdrop: it waits
// out the picture unit's warm-up, writes one colour to the first palette entry and moves
// the address off the palette again.
std::vector<uint8_t> backdrop_image(uint8_t colour)
{
    vorla::test::Program program;
    program.reset = {
        0x2C, 0x02, 0x20, 0x10, 0xFB, // BIT $2002, BPL back: wait for a vertical blank
        0x2C, 0x02, 0x20, 0x10, 0xFB, // and for a second one
        0xA9, 0x3F, 0x8D, 0x06, 0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20, // address $3F00
        0xA9, colour, 0x8D, 0x07, 0x20, // the colour
        0xA9, 0x00, 0x8D, 0x06, 0x20, 0x8D, 0x06, 0x20, // address $0000
        0x4C, 0x21, 0xC0, // JMP to itself
    };
    return vorla::test::program_image(program);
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

    // A data folder for the shot `name` whose settings choose a screen filter.
    void choose_filter(std::string const& name, float filter)
    {
        Settings settings;
        settings.filter = uint8_t(filter);
        fs::create_directories(folder.path / name);
        ASSERT_TRUE(settings.save(folder.path / name));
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
        RoomFit fit(width, height);
        auto const& screen = fit.layout.tv_screen;
        auto const& body = fit.layout.tv_body;
        uint32_t screen_right = fit.window_x(screen.x + screen.w) + 1;
        uint32_t screen_bottom = fit.window_y(screen.y + screen.h) + 1;
        uint32_t lettered = 0;
        for (uint32_t y = fit.window_y(screen.y); y < height; ++y) {
            for (uint32_t x = fit.window_x(screen.x); x < std::min(fit.window_x(body.x + body.w), width); ++x) {
                bool beside = x > screen_right && y < screen_bottom;
                if ((beside || y > screen_bottom) && png.at(x, y)[1] > 100 && dominant(png.at(x, y), 1))
                    ++lettered;
            }
        }
        EXPECT_EQ(lettered, 0u) << size << ": menu letters off the screen";
    }
}

// A flat picture stays flat through the scanline and CRT filters, on the television (a game
// put back leaves its last picture there, always through the CRT filter) and in the game
// view: sampled once per pixel, the beam's profile beat against the pixel grid into bands
// and rings wherever a source line covered only a pixel or two. At 640 x 480 and 854 x 480
// an NES pixel is 2.5 screen pixels wide, where the CRT's grille comes in: it must not come
// and go from one block of pixels to the next.
TEST_F(FrontEndShot, FlatPictureStaysFlatThroughTheScreenFilters)
{
    enum class View : uint8_t { Television, Game };
    struct Case {
        View view;
        uint32_t width;
        uint32_t height;
        float filter;
    };
    static constexpr Case cases[] = {
        { View::Television, 800, 450, FILTER_CRT },
        { View::Television, 960, 540, FILTER_CRT },
        { View::Television, 1280, 720, FILTER_CRT },
        { View::Television, 1920, 1080, FILTER_CRT },
        { View::Game, 800, 450, FILTER_CRT },
        { View::Game, 960, 540, FILTER_SCANLINES },
        { View::Game, 960, 540, FILTER_CRT },
        { View::Game, 640, 480, FILTER_CRT },
        { View::Game, 854, 480, FILTER_CRT },
    };
    auto game = folder.path / "Backdrop.nes";
    vorla::test::write_file(game, backdrop_image(0x21));
    std::string play = fmt::format("import {}, key Enter, frames 1, key Enter, frames 6", game.string());
    for (auto const& c : cases) {
        bool television = c.view == View::Television;
        auto size = fmt::format("{}x{}", c.width, c.height);
        auto name = fmt::format("flat-{}-{}-{}", television ? "tv" : "game", int(c.filter), size);
        choose_filter(name, c.filter);
        // Up from Resume wraps to the pause menu's last item, "Put it back on the shelf".
        auto script = television ? play + ", key F12, frames 22, key Up, key Enter, frames 30" : play;
        auto png = shoot(name, { "--size", size, "--script", script });
        ASSERT_EQ(png.width, c.width);
        // The screen's inside, clear of its bent edges, the game's name in its top corner and
        // the toast below.
        Rect area = television ? inner(RoomFit(c.width, c.height).screen(), 0.15f, 0.85f, 0.25f, 0.8f)
                               : inner(letterbox(float(c.width), float(c.height), 4.0f / 3), 0.1f, 0.9f, 0.08f, 0.68f);
        EXPECT_LT(worst_block_deviation(png, area), 0.04) << name;
    }
}

// Where a source line covers enough pixels the scanlines stay as they were: in the game
// view of a 1920 x 1080 window (almost five pixels a line) the gaps between the lines stay
// dark.
TEST_F(FrontEndShot, ScanlinesStayWhereLinesCoverEnoughPixels)
{
    auto game = folder.path / "Backdrop.nes";
    vorla::test::write_file(game, backdrop_image(0x21));
    choose_filter("scanlines-1920x1080", FILTER_SCANLINES);
    auto png = shoot("scanlines-1920x1080", { "--script", fmt::format("import {}, key Enter, frames 1, key Enter, frames 6", game.string()) });
    ASSERT_EQ(png.width, 1920u);
    // Rows across the middle of the picture, over four source lines.
    double brightest = 0;
    double darkest = 3 * 255;
    for (uint32_t y = 530; y < 548; ++y) {
        double sum = 0;
        for (uint32_t x = 928; x < 992; ++x) {
            auto pixel = png.at(x, y);
            sum += pixel[0] + pixel[1] + pixel[2];
        }
        brightest = std::max(brightest, sum / 64);
        darkest = std::min(darkest, sum / 64);
    }
    EXPECT_LT(darkest, brightest / 10) << darkest << " against " << brightest;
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
