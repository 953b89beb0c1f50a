/*
 * Checks what the app draws in a frame by reading back what a recording renderer received. Each
 * test calls make() to build an App over a library in a temporary folder, with silent audio and a
 * chosen core factory, then may add games, launch one, set the mode and its progress by hand, and
 * draw. The renderer's instances (material in p[0], rectangle, colour c0, texture coordinates) and
 * the log of text runs and texture writes are then searched by text, material and colour; index_of
 * gives draw order, so a later index is painted over an earlier one. Several tests call the
 * drawing and layout functions directly on wide_layout or compact_layout.
 */
#include "app/app.h"
#include "app/cartridge_draw.h"
#include "app/frame_draw.h"
#include "app/scene_paint.h"
#include "support/fake_consoles.h"
#include "support/recording_backend.h"
#include "support/scene_core.h"
#include "support/temp_folder.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace vorla::app;
using vorla::test::RecordedTextRun;
using vorla::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// Reorders a DesignRect into the x, y, width, height layout of an instance's rect, so layout
// rectangles can be compared with near().
constexpr Float4 rect_of(DesignRect r) { return { r.x, r.y, r.w, r.h }; }

// True only when all four components differ by at most eps; the default 0.01 absorbs float
// rounding in positions computed through scales and offsets.
bool near(Float4 a, Float4 b, float eps = 0.01f)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > eps)
            return false;
    }
    return true;
}

// Goes through Color::rgb8 as the drawing code does, so expected and drawn colours agree within
// near()'s tolerance; alpha defaults to opaque.
Float4 colour(uint8_t r, uint8_t g, uint8_t b, float a = 1) { return Color::rgb8(r, g, b, a).array(); }

class FrameDrawing : public testing::Test {
protected:
    // Must run before any other helper, since app is null until then. Tests that need particular
    // answers from a core pass their own factory instead of the scene core.
    void make(CoreFactory factory = vorla::test::scene_core_factory())
    {
        app = std::make_unique<App>(Library::load(folder.path, std::nullopt),
            AppParts { AudioOut::silent("tests"), InputState(nullptr), std::move(factory), [] { return std::vector<fs::path> {}; } });
    }

    void draw(float width = 1920, float height = 1080)
    {
        // begin_frame starts a fresh record, so instances and the log hold only this frame; the
        // checks that a second draw writes no texture rely on this.
        renderer.begin_frame(width, height, 0);
        app->draw(renderer);
    }

    // A game file in the library; its bytes mean nothing to the fake cores.
    std::string add_game(std::string id, std::string title, std::string system)
    {
        // The file is written at the relative path the entry names, inside the library folder.
        vorla::test::write_file(folder.path / "roms" / (id + ".bin"), std::string(64, 'x'));
        app->game_library.entries.push_back(Entry { id, title, system, "", "roms/" + id + ".bin", false, 1, 0, 0 });
        // Rows are rebuilt so the shelf includes the new entry before the cursor is put on it.
        app->rebuild_rows();
        return id;
    }

    void play(std::string const& id, UiMode mode = UiMode::Playing, float progress = 0)
    {
        // The launch starts from the cursor, so the cursor must land on the game first; if no
        // session results, any toast text is printed with the failure.
        ASSERT_TRUE(app->put_cursor_on(id));
        app->launch();
        ASSERT_TRUE(app->session) << (app->toast ? app->toast->text : "");
        // Mode and progress are set after launch, overriding whatever launch chose, so a draw can
        // be checked at any chosen point of an animation.
        app->mode = mode;
        app->mode_progress = progress;
    }

    // The last run of a text: shadows come first, so this is the text itself.
    RecordedTextRun const* run(std::string_view text) const
    {
        // Stays nullptr when the text was never drawn, which tests use to assert that something is
        // absent.
        RecordedTextRun const* found = nullptr;
        for (auto const& run : recording.log->text_runs) {
            if (run.text == text)
                found = &run;
        }
        return found;
    }

    std::vector<Inst> with(float material, Float4 c0) const
    {
        std::vector<Inst> found;
        for (auto const& inst : renderer.insts) {
            // Materials are exact constants, so p[0] is compared with ==; colours use a tighter
            // 0.002 so close shades stay apart.
            if (inst.p[0] == material && near(inst.c0, c0, 0.002f))
                found.push_back(inst);
        }
        return found;
    }

    // The index of the first instance with this material and rectangle, or -1.
    long index_of(float material, Float4 rect) const
    {
        // Instances are kept in draw order, so comparing two indices tells which one was painted
        // over the other.
        for (size_t i = 0; i < renderer.insts.size(); ++i) {
            if (renderer.insts[i].p[0] == material && near(renderer.insts[i].rect, rect))
                return long(i);
        }
        return -1;
    }

    TempFolder folder;
    vorla::test::RecordingRenderer recording;
    // A reference into the recording, so checks read the same renderer the app drew with.
    Renderer& renderer = recording.renderer;
    std::unique_ptr<App> app;
};

}

TEST_F(FrameDrawing, CameraFitsTheRoomAndZoomsTowardTheScreen)
{
    make();
    struct Fit {
        float width, height, display_scale;
        bool compact;
        float scale, offset_x, offset_y;
    };
    // Rows give width, height, display scale and compactness, then the expected scale and offsets.
    // 1280 × 720 fits 1080 high at 720/1080 = 2/3. At display scale 1.5 it turns compact:
    // 1280/1120 ≈ 1.1429, and 520 × 1.1429 ≈ 594.3 leaves (720 − 594.3)/2 ≈ 62.9 above. 1920 ×
    // 1200 keeps scale 1 and centres at (1200 − 1080)/2 = 60.
    Fit const fits[] = {
        { 1920, 1080, 1, false, 1, 0, 0 },
        { 1280, 720, 1, false, 2.0f / 3.0f, 0, 0 },
        { 1280, 720, 1.5f, true, 1280.0f / 1120.0f, 0, (720 - 520 * 1280.0f / 1120.0f) / 2 },
        { 1920, 1200, 1, false, 1, 0, 60 },
    };
    for (auto const& fit : fits) {
        app->display_scale = fit.display_scale;
        draw(fit.width, fit.height);
        EXPECT_EQ(app->layout.compact, fit.compact) << fit.width << "x" << fit.height;
        EXPECT_NEAR(app->view_scale, fit.scale, 1e-5);
        EXPECT_NEAR(app->view_offset.x, fit.offset_x, 1e-3);
        EXPECT_NEAR(app->view_offset.y, fit.offset_y, 1e-3);
        EXPECT_NEAR(renderer.scale, fit.scale, 1e-5) << "the shelf is not zoomed";
    }

    struct Zoom {
        UiMode mode;
        float progress;
        float amount;
    };
    // MenuOpening zooms out from 1 to 0 and MenuClosing is halfway back at 0.5. Launching follows
    // smoothstep((p − 0.58)/0.42), so 0.5 stays at 0 and 0.79 gives smoothstep(0.5) = 0.5. The
    // other modes never zoom.
    Zoom const zooms[] = {
        { UiMode::MenuOpening, 0, 1 }, { UiMode::MenuOpening, 1, 0 }, { UiMode::MenuClosing, 0.5f, 0.5f },
        { UiMode::Launching, 0.79f, 0.5f }, { UiMode::Launching, 0.5f, 0 }, { UiMode::Launching, 1, 1 },
        { UiMode::MenuOpen, 0.5f, 0 }, { UiMode::Shelf, 0.5f, 0 }, { UiMode::Leaving, 0.5f, 0 },
    };
    for (auto const& zoom : zooms)
        EXPECT_NEAR(zoom_amount(zoom.mode, zoom.progress), zoom.amount, 1e-5) << int(zoom.mode) << " at " << zoom.progress;

    // Halfway (geometrically) between the room's scale and the one where the screen fills
    // the window's height, the screen's centre halfway to the window's centre.
    float screen_scale = 1080.0f / 417.0f;
    // The screen's centre is (492, 470.5) in room units and the window's is (960, 540), so halfway
    // is (726, 505.25); at scale √(1080/417) ≈ 1.609, offset plus scale × 492 must land on 726.
    auto half = zoom_camera(wide_layout, 1920, 1080, 1, {}, 0.5f);
    EXPECT_NEAR(half.scale, std::sqrt(screen_scale), 1e-4);
    EXPECT_NEAR(half.offset.x + half.scale * 492, 726, 1e-2);
    EXPECT_NEAR(half.offset.y + half.scale * 470.5f, 505.25f, 1e-2);
    // At full zoom the 417-unit screen spans the 1080-pixel window, and its top edge at 262 maps
    // to y = 0.
    auto full = zoom_camera(wide_layout, 1920, 1080, 1, {}, 1);
    EXPECT_NEAR(full.scale * 417, 1080, 1e-2);
    EXPECT_NEAR(full.offset.y + full.scale * 262, 0, 1e-2);

    // Launching at 0.79 draws the room through that camera; pointer input keeps the fit.
    add_game("00000000000000a1", "Hill Walk", "nes");
    play("00000000000000a1", UiMode::Launching, 0.79f);
    app->display_scale = 1;
    draw();
    // The renderer draws through the zoomed camera, while view_scale keeps the unzoomed fit of 1.
    EXPECT_NEAR(renderer.scale, half.scale, 1e-4);
    EXPECT_EQ(app->view_scale, 1.0f);
}

TEST_F(FrameDrawing, ZoomMaskDarkensAroundTheScreenFromSixTenths)
{
    make();
    add_game("00000000000000a1", "Hill Walk", "nes");
    play("00000000000000a1", UiMode::Launching, 0);
    // Launching progress p zooms by smoothstep((p - 0.58) / 0.42); the mask starts above 0.6.
    for (float progress : { 0.6f, 0.85f, 1.0f }) {
        // Traced through the smoothstep: 0.6 gives t ≈ 0.048 and zoom ≈ 0.007, so no mask; 0.85
        // gives t ≈ 0.643, zoom ≈ 0.708 and alpha (0.708 − 0.6)/0.4 ≈ 0.27; 1 gives zoom 1 and
        // alpha 1.
        app->mode_progress = progress;
        draw();
        float zoom = zoom_amount(UiMode::Launching, progress);
        auto const& last = renderer.insts.back();
        if (zoom <= 0.6f) {
            // Below the threshold the last quad must have some colour, so it cannot be one of the
            // mask's black bands.
            EXPECT_NE(last.c0[0] + last.c0[1] + last.c0[2], 0) << "the last quad is not a mask";
            continue;
        }
        float alpha = std::min((zoom - 0.6f) / 0.4f, 1.0f);
        auto camera = zoom_camera(wide_layout, 1920, 1080, 1, {}, zoom);
        auto const& screen = wide_layout.tv_screen;
        // The screen's edges in window pixels, through the same camera the frame used.
        float left = screen.x * camera.scale + camera.offset.x;
        float top = screen.y * camera.scale + camera.offset.y;
        float right = left + screen.w * camera.scale;
        float bottom = top + screen.h * camera.scale;
        // Top, bottom, left and right bands frame the screen; each size is clamped at 0 for when
        // the zoomed screen's edge passes the window's.
        Float4 const bands[] = {
            { 0, 0, 1920, std::max(top, 0.0f) },
            { 0, bottom, 1920, std::max(1080 - bottom, 0.0f) },
            { 0, top, std::max(left, 0.0f), bottom - top },
            { right, top, std::max(1920 - right, 0.0f), bottom - top },
        };
        // The mask is expected as the frame's last four instances, in the order of the bands.
        auto first = renderer.insts.size() - 4;
        for (size_t i = 0; i < 4; ++i) {
            auto const& band = renderer.insts[first + i];
            EXPECT_TRUE(near(band.rect, bands[i], 0.05f)) << progress << " band " << i;
            EXPECT_TRUE(near(band.c0, { 0, 0, 0, alpha }, 1e-5f));
        }
        if (progress == 1) {
            EXPECT_NEAR(bottom - top, 1080, 0.05f) << "the screen fills the window's height";
        }
    }
}

TEST_F(FrameDrawing, PlayingShowsTheLetterboxedPictureThroughTheFilter)
{
    struct Box {
        float width, height, aspect;
        Rect expected;
    };
    // At 1920 × 1080 and 4/3, height 1080 gives width 1440 at x = (1920 − 1440)/2 = 240; 10/9
    // gives width 1200 at x = 360. The portrait 1080 × 1920 window fills its width: 1080 × 3/4 =
    // 810 high at y = (1920 − 810)/2 = 555.
    Box const boxes[] = {
        { 1920, 1080, 4.0f / 3, { 240, 0, 1440, 1080 } },
        { 1920, 1080, 10.0f / 9, { 360, 0, 1200, 1080 } },
        { 1080, 1920, 4.0f / 3, { 0, 555, 1080, 810 } },
    };
    for (auto const& box : boxes) {
        auto got = letterbox(box.width, box.height, box.aspect);
        EXPECT_TRUE(near({ got.x, got.y, got.width, got.height }, { box.expected.x, box.expected.y, box.expected.width, box.expected.height }));
    }

    make();
    // The two settings differ, so the picture's fourth parameter shows which one a system takes:
    // the NES game gets filter, the Game Boy game handheld_filter.
    app->settings.filter = 1;
    app->settings.handheld_filter = 0;
    struct Game {
        std::string id, system;
        float filter;
    };
    Game const games[] = { { "00000000000000a1", "nes", 1 }, { "00000000000000b2", "gb", 0 } };
    for (auto const& game : games) {
        add_game(game.id, "Hill Walk", game.system);
        play(game.id);
        app->overlay = Overlay::Fast;
        draw();
        ASSERT_EQ(renderer.insts.empty(), false);
        auto const& picture = renderer.insts[0];
        // Both games land in the same 4:3 box 240 from the left, as in the first letterbox case.
        EXPECT_TRUE(near(picture.rect, { 240, 0, 1440, 1080 }));
        EXPECT_TRUE(near(picture.p, { MAT_GAME, 0, 1, game.filter }));
        // 0.5 and 0.46875 equal 256/512 and 240/512, the used share of the texture's width and
        // height.
        EXPECT_TRUE(near(picture.uv, { 0, 0, 0.5f, 0.46875f }));
        EXPECT_TRUE(near(picture.c0, { 1, 1, 1, 1 }));
        ASSERT_FALSE(recording.log->texture_writes.empty());
        EXPECT_EQ(recording.log->texture_writes[0].width, 256u);
        auto const* overlay = run("FAST  x4");
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->x, 40);
        EXPECT_EQ(overlay->y, 28);
        // Back on the shelf with no session, so the next game launches as the first one did.
        app->to_shelf();
        app->session.reset();
        app->mode = UiMode::Shelf;
    }
}

TEST_F(FrameDrawing, GamePictureIsCutToTheTextureAndEmptyPicturesWriteNothing)
{
    // Raw pointer to the core the factory hands over; it is only usable while the app keeps that
    // core.
    vorla::test::ProbeCore* core = nullptr;
    make([&](CoreSource) -> vorla::core::LoadResult {
        vorla::test::ProbeOptions options;
        options.buffer = { 600, 520 };
        auto made = std::make_unique<vorla::test::ProbeCore>(options);
        core = made.get();
        return std::unique_ptr<vorla::core::Core>(std::move(made));
    });
    add_game("00000000000000a1", "Big Picture", "md");
    play("00000000000000a1");
    draw();
    ASSERT_EQ(recording.log->texture_writes.size(), 1u);
    // A 600 × 520 picture is written cut to 512 × 512, and game_used records that cut size.
    EXPECT_EQ(recording.log->texture_writes[0].width, 512u);
    EXPECT_EQ(recording.log->texture_writes[0].height, 512u);
    EXPECT_EQ(renderer.game_used, (std::array<uint32_t, 2> { 512, 512 }));

    // An empty picture leaves the texture untouched and sets game_used to zero.
    core->set_picture_size({ 0, 0 });
    draw();
    EXPECT_TRUE(recording.log->texture_writes.empty());
    EXPECT_EQ(renderer.game_used, (std::array<uint32_t, 2> { 0, 0 }));
}

TEST_F(FrameDrawing, ShelfShowsBoardsFillersAndTheHintsOfTheInputMode)
{
    make();
    // Only DOOM: one labelled board, books on the second, a plant on the third.
    auto boards = shelf_board_views(*app);
    // Three boards: PC labels the first, the other two are fillers.
    ASSERT_EQ(boards.count, 3u);
    EXPECT_EQ(boards.boards[0].label, "PC");
    EXPECT_EQ(boards.boards[1].y, 658);
    EXPECT_EQ(boards.boards[2].label, "");

    struct Mode {
        InputMode input;
        size_t pairs;
    };
    // How many key hints each input mode shows, counted by their key colour.
    Mode const modes[] = { { InputMode::Keyboard, 5 }, { InputMode::Pad, 4 }, { InputMode::Touch, 3 } };
    for (auto const& mode : modes) {
        app->input.input_mode = mode.input;
        for (float dpi : { 1.0f, 2.0f }) {
            app->display_scale = dpi;
            draw(1280, 720);
            auto keys = std::ranges::count_if(recording.log->text_runs, [](auto const& run) { return run.color == Color::rgb8(242, 230, 208, 0.78f); });
            EXPECT_EQ(size_t(keys), mode.pairs);
            // At 1280 × 720 a display scale of 2 gives the compact room, and the drop hint is
            // expected only outside it.
            bool compact = dpi > 1;
            EXPECT_EQ(run("Drop game files anywhere on this window to add them") != nullptr, !compact);
        }
    }

    app->display_scale = 1;
    draw();
    auto const* label = run("PC");
    ASSERT_TRUE(label);
    // The label sits 11 across and 5.5 down from the board's left end at 1215.
    EXPECT_EQ(label->x, 1215 + 11);
    EXPECT_EQ(label->y, 392 + 5.5f);
    // Boards with their own grain, filler boards dressed.
    for (float y : { 392.0f, 658.0f, 924.0f })
        EXPECT_GE(index_of(MAT_WOOD, { 1215 - 22, y, 1850 - 1215 + 44, 24 }), 0) << y;
    EXPECT_EQ(with(MAT_FILL, colour(233, 223, 200)).size(), 4u) << "one stack of four books";
    auto rims = with(MAT_FILL, colour(200, 113, 74));
    ASSERT_EQ(rims.size(), 1u);
    // The plant's rim is 80 wide and centred 90 short of the shelf's end at 1850, so it runs from
    // 1720 to 1800, 68 above the third board.
    EXPECT_TRUE(near(rims[0].rect, { 1850 - 90 - 40, 924 - 68, 80, 14 }));
    // With one game the row fits, so neither arrow appears.
    EXPECT_EQ(run("\u2039"), nullptr);
    EXPECT_EQ(run("\u203A"), nullptr);
}

TEST_F(FrameDrawing, RowArrowsShowWhereTheRowGoesOn)
{
    make();
    // Eight games and the Add slot make nine slots on the NES board, which is row 1.
    for (int i = 0; i < 8; ++i)
        add_game(fmt::format("00000000000000{:02x}", i), fmt::format("Game {}", i), "nes");
    draw();
    // Eight NES slots and the Add slot run past the shelf's right end.
    auto const* more = run("\u203A");
    ASSERT_TRUE(more);
    // The forward arrow stands 6 past the shelf's right end and 70 above the second board.
    EXPECT_EQ(more->x, 1850 + 6);
    EXPECT_EQ(more->y, 658 - 70);
    EXPECT_EQ(run("\u2039"), nullptr);
    // Scrolling row 1 by 1.5 slots brings up the back arrow, 16 before the shelf's left end.
    app->row_scroll[1] = 1.5f;
    draw();
    auto const* back = run("\u2039");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, 1215 - 16);
    EXPECT_EQ(back->color, Color::rgb8(232, 217, 192, 0.6f));
}

TEST_F(FrameDrawing, BoardDecorationsFollowTheFillerOrder)
{
    make();
    struct Case {
        std::vector<ShelfRowView> boards;
        size_t books;
        size_t plants;
    };
    // Labelled boards hold games. The cases show one free board getting a plant, two getting the
    // books and a plant, and three the books and two plants; books are counted across their four
    // cover colours.
    Case const cases[] = {
        { { { 100, "PC" }, { 200, "" }, { 300, "" } }, 4, 1 },
        { { { 100, "" }, { 200, "" }, { 300, "" } }, 4, 2 },
        { { { 100, "PC" }, { 200, "NES" }, { 300, "" } }, 0, 1 },
    };
    for (auto const& test : cases) {
        renderer.begin_frame(1920, 1080, 0);
        draw_board_decorations(renderer, wide_layout, test.boards);
        EXPECT_EQ(with(MAT_PLASTIC, colour(107, 42, 34)).size() + with(MAT_PLASTIC, colour(35, 49, 74)).size()
                + with(MAT_PLASTIC, colour(79, 85, 48)).size() + with(MAT_PLASTIC, colour(122, 90, 44)).size(),
            test.books);
        EXPECT_EQ(with(MAT_FILL, colour(200, 113, 74)).size(), test.plants);
    }
}

TEST_F(FrameDrawing, CartridgeLabelsShrinkUntilTheyFit)
{
    make();
    renderer.begin_frame(1920, 1080, 0);
    struct Case {
        std::string title;
        float size;
        size_t lines;
    };
    // The NES title area of a 104 x 116 tile: 78 x 57.28.
    Case const cases[] = {
        { "DOOM", 22, 1 },
        { "", 22, 0 },
        // Too wide even at the smallest size: broken into lines that fit.
        { "Supercalifragilisticexpialidocious", 9, 2 },
        { "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z a b c d e f g h i j k l m n o p q r s t u v w x y z", 9, 3 },
    };
    for (auto const& test : cases) {
        // Arguments are the area's width and height, the title, then the largest size to try.
        auto fitted = fit_cartridge_label(renderer, 78, 57.28f, test.title, 22);
        EXPECT_EQ(fitted.size, test.size) << test.title;
        EXPECT_EQ(fitted.lines.size(), test.lines) << test.title;
    }
    // A title that fits only after shrinking: the checks hold for whatever size is chosen between
    // the limits, with 1.02 as the line height factor.
    auto shrunk = fit_cartridge_label(renderer, 78, 57.28f, "The Legend of the Lighthouse Keeper", 22);
    EXPECT_LT(shrunk.size, 22);
    EXPECT_GT(shrunk.size, 9);
    EXPECT_LE(shrunk.lines.size(), 3u);
    for (auto const& line : shrunk.lines)
        EXPECT_LE(renderer.measure(FONT_CONDENSED_BOLD, shrunk.size, line), 78);
    EXPECT_LE(float(shrunk.lines.size()) * shrunk.size * 1.02f, 57.28f);

    // One line at 22 stands 0.42 of the free height below the area's top.
    renderer.begin_frame(1920, 1080, 0);
    draw_cartridge_label(renderer, { 10, 20, 78, 57.28f }, "DOOM", Color {}, 22);
    ASSERT_EQ(recording.log->text_runs.size(), 1u);
    // Worked: the free height is 57.28 − 22 × 1.02 = 34.84, times 0.42 gives 14.63, so y ≈ 34.63.
    EXPECT_NEAR(recording.log->text_runs[0].y, 20 + (57.28f - 22 * 1.02f) * 0.42f, 1e-4);
    renderer.begin_frame(1920, 1080, 0);
    // An empty title draws no text at all.
    draw_cartridge_label(renderer, { 10, 20, 78, 57.28f }, "", Color {}, 22);
    EXPECT_TRUE(recording.log->text_runs.empty());
}

// Titles made from file names run to long words; each line keeps to the cartridge's title
// area, at the room's own scale and at a smaller window's.
TEST_F(FrameDrawing, CartridgeTitlesStayOnTheirLabels)
{
    make();
    struct Cartridge {
        CartridgeKind kind;
        float w, h;
        DesignRect area; // the title area, from the cartridge's top-left corner
    };
    // Each area's height is a share of the cartridge's height minus a margin; for the NES, 0.58 ×
    // 116 − 10 = 57.28, the area used in the label test.
    Cartridge const cartridges[] = {
        { CartridgeKind::Nes, 104, 116, { 13, 21, 78, 0.58f * 116 - 10 } },
        { CartridgeKind::GameBoy, 78, 88, { 11, 19, 56, 0.6f * 88 - 10 } },
        { CartridgeKind::GameBoyColor, 78, 88, { 11, 19, 56, 0.6f * 88 - 10 } },
        { CartridgeKind::MegaDrive, 94, 122, { 12, 15, 70, 0.7f * 122 - 10 } },
        { CartridgeKind::Floppy, 100, 102, { 11, 0.44f * 102 + 7, 78, 0.5f * 102 - 9 } },
    };
    // Long hyphenated words, many short words, multi-byte UTF-8 text and a short title.
    std::string_view const titles[] = {
        "Supercalifragilisticexpialidocious-and-Other-Magic-Words",
        "the-adventures-of-a-hill-walker",
        "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z a b c d e f g h i j k l m n o p q r s t u v w x y z",
        "\xC3\x9C" "ber-die-Gr\xC3\xB6\xC3\x9F" "e-der-W\xC3\xB6rter-ohne-Leerzeichen-dazwischen",
        "Hill Walk",
    };
    float const eps = 1e-3f;
    // Scale 2/3 is the fit of a 1280 × 720 window, so wrapping must hold when measured at that
    // scale too.
    for (float scale : { 1.0f, 2.0f / 3 }) {
        for (auto const& cartridge : cartridges) {
            for (auto title : titles) {
                renderer.begin_frame(1920, 1080, 0);
                renderer.scale = scale;
                DesignRect box { 200, 300, cartridge.w, cartridge.h };
                draw_cartridges(renderer, box, cartridge.kind, title, 0);
                auto const& runs = recording.log->text_runs;
                ASSERT_FALSE(runs.empty()) << title;
                float left = box.x + cartridge.area.x;
                float top = box.y + cartridge.area.y;
                for (auto const& run : runs) {
                    EXPECT_GE(run.x, left - eps) << run.text << " at scale " << scale;
                    EXPECT_LE(run.x + run.width, left + cartridge.area.w + eps) << run.text << " at scale " << scale;
                    EXPECT_GE(run.y, top - eps) << run.text;
                    // A line's height is 1.02 times its size, as in the label fitting.
                    EXPECT_LE(run.y + 1.02f * run.size, top + cartridge.area.h + eps) << run.text;
                }
            }
        }
    }
    // A word too long for the label is broken, not cut short, while the lines hold it.
    renderer.begin_frame(1920, 1080, 0);
    draw_cartridges(renderer, { 0, 0, 104, 116 }, CartridgeKind::Nes, "the-adventures-of-a-hill-walker", 0);
    std::string shown;
    for (auto const& run : recording.log->text_runs)
        shown += run.text;
    // Joining the runs gives back every character, so the word is split across lines with nothing
    // dropped.
    EXPECT_EQ(shown, "the-adventures-of-a-hill-walker");
}

// The info card's title and description and the television's band keep a long title (and
// long tags) inside the card and the band, in the wide room at two window sizes and in the
// compact room.
TEST_F(FrameDrawing, InfoCardAndTelevisionKeepLongTitlesInside)
{
    make();
    auto id = add_game("00000000000000a1", "The-Extraordinarily-Long-File-Name-Of-A-Game-Nobody-Ever-Renamed (Europe)", "nes");
    app->game_library.entries.back().tags = "Supercalifragilisticexpialidocious-tag-without-any-spaces-at-all";
    ASSERT_TRUE(app->put_cursor_on(id));
    struct Window {
        float width, height, display_scale;
    };
    float const eps = 1e-3f;
    // Two wide windows and one compact; the card is checked only where the layout has one.
    for (auto window : { Window { 1920, 1080, 1 }, Window { 1280, 720, 1 }, Window { 1280, 720, 1.5f } }) {
        app->display_scale = window.display_scale;
        draw(window.width, window.height);
        auto const& screen = app->layout.tv_screen;
        size_t band_lines = 0;
        size_t card_lines = 0;
        for (auto const& run : recording.log->text_runs) {
            // The band's title is the size 40 text in the screen's green, and it must stay 30
            // units inside each side of the screen.
            if (run.size == 40 && run.color == Color::rgb8(140, 245, 154)) {
                ++band_lines;
                EXPECT_GE(run.x, screen.x + 30 - eps) << run.text;
                EXPECT_LE(run.x + run.width, screen.x + screen.w - 30 + eps) << run.text << " in " << window.width;
            }
            // Card title and description are told apart by font and size; both must end 22 units
            // short of the panel's right edge.
            bool title = run.font == FONT_SEMIBOLD && run.size == 25;
            bool description = run.font == FONT_MEDIUM && run.size == 14;
            if (app->layout.panel.present && (title || description)) {
                ++card_lines;
                auto const& panel = app->layout.panel.rect;
                EXPECT_LE(run.x + run.width, panel.x + panel.w - 22 + eps) << run.text << " in " << window.width;
            }
        }
        EXPECT_EQ(band_lines, 1u) << window.width;
        if (app->layout.panel.present) {
            EXPECT_EQ(card_lines, 3u + 2u) << "three lines of title, two of description";
        }
    }
}

TEST_F(FrameDrawing, CartridgesGlowOnlyWhenLifted)
{
    make();
    Float4 glow = colour(255, 194, 122, 0.16f);
    // The radial glow appears only when the lift is above zero.
    for (float lift : { 0.0f, 1.0f }) {
        renderer.begin_frame(1920, 1080, 0);
        draw_cartridges(renderer, { 0, 0, 104, 116 }, CartridgeKind::Nes, "DOOM", lift);
        EXPECT_EQ(with(MAT_RADIAL, glow).size(), lift > 0 ? 1u : 0u);
    }
    // Floppies ignore the cover colours.
    renderer.begin_frame(1920, 1080, 0);
    draw_cartridges(renderer, { 0, 0, 100, 102 }, CartridgeKind::Floppy, "Anything", 0);
    EXPECT_EQ(with(MAT_FILL, colour(233, 226, 210)).size(), 1u);
    EXPECT_EQ(recording.log->text_runs.at(0).color, Color::rgb8(143, 29, 20));
}

TEST_F(FrameDrawing, AddCardHasDashedEdgesAPlusAndItsText)
{
    make();
    renderer.begin_frame(1920, 1080, 0);
    draw_add_card(renderer, { 0, 0, 96, 112 }, true);
    // Dashes are told apart by their colour: alpha 0.55 when the card is highlighted, 0.28 when it
    // is not.
    auto dashes = with(MAT_FILL, colour(232, 217, 192, 0.55f));
    ASSERT_EQ(dashes.size(), 22u);
    // Top and bottom pairs first (five each), then the sides (six each).
    EXPECT_TRUE(near(dashes[8].rect, { 80, 0, 10, 2 }));
    EXPECT_TRUE(near(dashes[9].rect, { 80, 110, 10, 2 }));
    EXPECT_TRUE(near(dashes[20].rect, { 0, 100, 2, 10 }));
    EXPECT_TRUE(near(dashes[21].rect, { 94, 100, 2, 10 }));
    // The plus is two bars.
    EXPECT_EQ(with(MAT_FILL, colour(232, 217, 192, 0.75f)).size(), 2u);
    auto const* text = run("Add games");
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->color.a, 0.8f, 1e-6);
    // The text starts 4 below the card's middle at 112/2 = 56.
    EXPECT_EQ(text->y, 56 + 4);

    renderer.begin_frame(1920, 1080, 0);
    draw_add_card(renderer, { 0, 0, 96, 112 }, false);
    EXPECT_EQ(with(MAT_FILL, colour(232, 217, 192, 0.28f)).size(), 22u);
}

TEST_F(FrameDrawing, TelevisionViewFollowsTheMode)
{
    make();
    // The cursor on DOOM, which has no thumbnail: snow with its title.
    EXPECT_EQ(choose_tv_view(*app), TvView::snow("DOOM"));
    app->preview_ready = true;
    // A ready preview replaces the snow with the saved picture and the CONTINUE label.
    EXPECT_EQ(choose_tv_view(*app), TvView::preview("CONTINUE"));
    app->cursor_col = 1;
    // Column 1 lies past DOOM, on the Add slot.
    EXPECT_EQ(choose_tv_view(*app), TvView::snow("Add games"));

    struct Case {
        UiMode mode;
        float progress;
        TvView view;
    };
    // Launching shows snow without a label until 0.35, then fades the picture in: 0.5 at 0.45,
    // full by 0.6. MenuOpen dims the picture by 0.62 and Leaving turns the set off; in these modes
    // the view follows the mode, not the cursor's slot.
    Case const cases[] = {
        { UiMode::Launching, 0.34f, TvView::snow(std::nullopt) },
        { UiMode::Launching, 0.35f, TvView::picture(0, 0) },
        { UiMode::Launching, 0.45f, TvView::picture(0.5f, 0) },
        { UiMode::Launching, 0.6f, TvView::picture(1, 0) },
        { UiMode::MenuOpening, 0, TvView::picture(1, 0) },
        { UiMode::MenuOpen, 0, TvView::picture(1, 0.62f) },
        { UiMode::MenuClosing, 1, TvView::picture(1, 0) },
        { UiMode::Leaving, 0.5f, TvView::off() },
    };
    for (auto const& test : cases) {
        app->mode = test.mode;
        app->mode_progress = test.progress;
        auto view = choose_tv_view(*app);
        EXPECT_EQ(view.kind, test.view.kind) << int(test.mode) << " " << test.progress;
        EXPECT_NEAR(view.fade, test.view.fade, 1e-5);
        EXPECT_NEAR(view.dim, test.view.dim, 1e-5);
        EXPECT_EQ(view.label, test.view.label);
    }
}

TEST_F(FrameDrawing, TelevisionGeometryInTheWideRoom)
{
    make();
    renderer.begin_frame(1920, 1080, 0);
    draw_tv(renderer, wide_layout, TvView::snow("DOOM"));
    auto const* banner = run("CH 3");
    EXPECT_EQ(banner->x, 684);
    EXPECT_EQ(banner->y, 286);
    EXPECT_EQ(banner->color, Color::rgb8(140, 245, 154));
    // The dark title band spans the 556-wide screen, and its text sits 20 below the band's top at
    // 424.5.
    EXPECT_GE(index_of(MAT_FILL, { 214, 424.5f, 556, 92 }), 0);
    auto const* title = run("DOOM");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->y, 444.5f);
    EXPECT_EQ(run("VORLA")->y, 720);
    // The power light, lit while snow shows.
    EXPECT_GE(index_of(MAT_FILL, { 822, 653.98f, 10, 10 }), 0);
    EXPECT_EQ(with(MAT_FILL, colour(8, 7, 7, 0.9f)).size(), 12u) << "speaker slots";

    // A title too long for one line shows its first line and an ellipsis; an empty one shows
    // the dark band alone.
    renderer.begin_frame(1920, 1080, 0);
    draw_tv(renderer, wide_layout, TvView::snow("The Quite Remarkably Long Adventures of Nobody in Particular"));
    // Runs 0 to 2 are the banner twice and the badge, so the fourth is the title's single line, at
    // size 40.
    auto const& line = recording.log->text_runs.at(3).text;
    EXPECT_TRUE(line.ends_with("\u2026")) << line;
    EXPECT_EQ(recording.log->text_runs.at(3).size, 40);
    renderer.begin_frame(1920, 1080, 0);
    // The compact set has 7 speaker slots against 12 in the wide one.
    draw_tv(renderer, compact_layout, TvView::snow(""));
    EXPECT_EQ(recording.log->text_runs.size(), 3u) << "banner twice and the badge";
    EXPECT_EQ(with(MAT_FILL, colour(8, 7, 7, 0.9f)).size(), 7u);

    // Switching on: a bright 3-unit line with a bloom; the used part of the texture.
    renderer.begin_frame(1920, 1080, 0);
    renderer.game_used = { 256, 240 };
    draw_tv(renderer, wide_layout, TvView::picture(0, 0));
    auto pictures = std::ranges::count_if(renderer.insts, [](Inst const& inst) { return inst.p[0] == MAT_GAME; });
    ASSERT_EQ(pictures, 1);
    auto const& picture = *std::ranges::find_if(renderer.insts, [](Inst const& inst) { return inst.p[0] == MAT_GAME; });
    // A 3-unit line across the screen with its top at 262 + 207 = 469, centred on the screen's
    // middle at 262 + 417/2 = 470.5; c0's alpha is 3.5 rather than 1.
    EXPECT_TRUE(near(picture.rect, { 214, 262 + 207, 556, 3 }));
    EXPECT_NEAR(picture.c0[3], 3.5f, 1e-5);
    EXPECT_TRUE(near(picture.uv, { 0, 0, 0.5f, 0.46875f }));
    EXPECT_EQ(with(MAT_RADIAL, colour(232, 244, 255, 0.25f)).size(), 1u);
    // The power light is dark when the set is off.
    renderer.begin_frame(1920, 1080, 0);
    draw_tv(renderer, wide_layout, TvView::off());
    // When off, the light shows only its dark colour and never its lit one.
    EXPECT_EQ(with(MAT_FILL, colour(58, 20, 16)).size(), 1u);
    EXPECT_EQ(with(MAT_FILL, colour(255, 106, 74)).size(), 0u);
}

TEST_F(FrameDrawing, CartridgeFliesIntoTheConsoleAndBack)
{
    auto from = DesignRect { 1237, 274, 104, 116 };
    auto to = slot_rect(wide_layout, 104, 116);
    // The slot is centred at 968 + 57 = 1025, so x = 1025 − 52; its top stands 0.62 of the height
    // above 680, at 680 − 71.92 = 608.08.
    EXPECT_TRUE(near(rect_of(to), { 968 + 57 - 52, 680 - 0.62f * 116, 104, 116 }));
    auto half = flight_rect(from, to, 0.5f);
    EXPECT_NEAR(half.x, (from.x + to.x) / 2, 1e-3);
    // Halfway, the path is 110 above the straight midpoint, so the cartridge flies in an arc.
    EXPECT_NEAR(half.y, (from.y + to.y) / 2 - 110, 1e-3);
    EXPECT_TRUE(near(rect_of(flight_rect(from, to, 1)), rect_of(to), 1e-3f));

    make();
    add_game("00000000000000a1", "Hill Walk", "nes");
    Float4 body = colour(155, 150, 143);
    // Launching at 0.2: in flight from the tile, drawn after the console.
    play("00000000000000a1", UiMode::Launching, 0.2f);
    auto tile = app->launch_rect;
    draw();
    // Launching at 0.2 is halfway through the flight, which ends by 0.4.
    auto flying = flight_rect(tile, to, 0.5f);
    long cartridge = index_of(MAT_PLASTIC, rect_of(flying));
    long console = index_of(MAT_PLASTIC, rect_of(wide_layout.console));
    ASSERT_GE(cartridge, 0);
    EXPECT_GT(cartridge, console);
    // From 0.4 it stands in the slot under the console's front, and the tile stays empty.
    app->mode_progress = 0.4f;
    draw();
    cartridge = index_of(MAT_PLASTIC, rect_of(to));
    console = index_of(MAT_PLASTIC, rect_of(wide_layout.console));
    ASSERT_GE(cartridge, 0);
    EXPECT_LT(cartridge, console);
    // Only one cartridge body is drawn, so none is left on the tile.
    EXPECT_EQ(with(MAT_PLASTIC, body).size(), 1u);
    EXPECT_EQ(with(MAT_FILL, colour(141, 255, 158)).size(), 1u) << "the console is on";

    // Leaving ends exactly on the tile, with the console already off.
    app->to_shelf();
    // Leaving at 1 puts the cartridge back on row 1, column 0, the game's tile.
    app->mode_progress = 1;
    draw();
    auto tiles = app->tile_layout();
    auto home = std::ranges::find_if(tiles, [](ShelfTile const& t) { return t.row == 1 && t.col == 0; });
    ASSERT_NE(home, tiles.end());
    EXPECT_GE(index_of(MAT_PLASTIC, { home->x, home->y, home->width, home->height }), 0);
    EXPECT_EQ(with(MAT_FILL, colour(141, 255, 158)).size(), 0u);
    EXPECT_EQ(with(MAT_FILL, colour(31, 58, 36)).size(), 1u);
}

TEST_F(FrameDrawing, PauseMenuMarksTheSelectedItemAndHintsTheControls)
{
    make();
    add_game("00000000000000a1", "Hill Walk", "nes");
    play("00000000000000a1", UiMode::MenuOpen);
    // Cursor 2 selects the third item, Load state.
    app->menu_cursor = 2;
    auto [sx, sy, sw, sh] = wide_layout.tv_screen;
    for (auto input : { InputMode::Keyboard, InputMode::Pad }) {
        app->input.input_mode = input;
        draw();
        auto bars = with(MAT_FILL, colour(140, 245, 154));
        ASSERT_EQ(bars.size(), 1u);
        // The marker bar sits 38 in from the screen's left edge, with its top 4 below the selected
        // label's and the label 16 to its right (54 − 38).
        EXPECT_TRUE(near(bars[0].rect, { sx + 38, sy + 66 + 84 + 6, 6, 28 }));
        auto const* selected = run("Load state");
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->x, sx + 54);
        EXPECT_EQ(selected->y, sy + 66 + 84 + 2);
        EXPECT_EQ(selected->color, Color::rgb8(214, 255, 220));
        EXPECT_EQ(run("Resume")->color, Color::rgb8(140, 245, 154, 0.7f));
        EXPECT_EQ(run("Hill Walk")->y, sy + 24);
        // The hint's wording follows the input mode.
        std::string_view hint = input == InputMode::Pad ? "While playing:  RT fast-forward   LT rewind"
                                                         : "While playing:  hold Tab to fast-forward,  R to rewind";
        ASSERT_TRUE(run(hint));
        EXPECT_EQ(run(hint)->y, sy + sh - 38);
        EXPECT_EQ(run("Add your games"), nullptr) << "no shelf panel behind the menu";
    }
    // Fully faded: nothing of the menu.
    app->mode = UiMode::MenuClosing;
    app->mode_progress = 1;
    draw();
    EXPECT_EQ(run("Resume"), nullptr);
}

// A title too long for the screen is cut short with an ellipsis, in either room.
TEST_F(FrameDrawing, PauseMenuShortensALongTitle)
{
    make();
    std::string title = "The Very Long Adventures of a Hill Walker Who Never Stops Walking Up Hills (Europe) (En,Fr,De,Es,It)";
    add_game("00000000000000a2", title, "nes");
    play("00000000000000a2", UiMode::MenuOpen);
    for (auto [width, height] : { std::pair { 640u, 360u }, { 1280u, 720u } }) {
        draw(width, height);
        auto const& screen = app->layout.tv_screen;
        RecordedTextRun const* shown = nullptr;
        // The title is found by its dim green, since the shortened text no longer matches the
        // title.
        for (auto const& text : recording.log->text_runs)
            if (text.color == Color::rgb8(140, 245, 154, 0.6f))
                shown = &text;
        ASSERT_TRUE(shown) << width;
        EXPECT_TRUE(shown->text.ends_with("\u2026")) << shown->text;
        // The ellipsis U+2026 is three bytes in UTF-8, so dropping three bytes leaves the kept
        // beginning of the title.
        EXPECT_TRUE(title.starts_with(shown->text.substr(0, shown->text.size() - 3))) << shown->text;
        EXPECT_GT(shown->text.size(), 20u) << "as much of the title as fits";
        EXPECT_LE(shown->x + shown->width, screen.x + screen.w) << width;
    }
}

TEST_F(FrameDrawing, PauseMenuStaysOnTheCompactScreen)
{
    // A short window takes the compact room, whose screen is 264 units high: the menu shrinks
    // with it, and the pointer finds each row where it is drawn.
    make();
    add_game("00000000000000a1", "Hill Walk", "nes");
    play("00000000000000a1", UiMode::MenuOpen);
    // The cursor is on the seventh and last item, to check the lowest row.
    app->menu_cursor = 6;
    draw(640, 360);
    ASSERT_TRUE(app->layout.compact);
    auto const& screen = app->layout.tv_screen;
    auto items = app->menu_items();
    ASSERT_EQ(items.size(), 7u);

    // The hint, the title and the seven item labels, nine texts in all.
    std::vector<RecordedTextRun const*> menu_texts { run("While playing:  hold Tab to fast-forward,  R to rewind") };
    for (auto const& text : recording.log->text_runs) {
        if (text.text == "Hill Walk" && text.color == Color::rgb8(140, 245, 154, 0.6f))
            menu_texts.push_back(&text);
    }
    for (size_t k = 0; k < items.size(); ++k) {
        auto const* label = run(app->menu_label(items[k]));
        ASSERT_TRUE(label) << k;
        menu_texts.push_back(label);
        // A point 1 unit in from each label and half its size down must hit that label's own row.
        EXPECT_EQ(app->menu_item_at(label->x + 1, label->y + label->size / 2), k) << label->text;
    }
    ASSERT_EQ(menu_texts.size(), 9u);
    for (auto const* text : menu_texts) {
        ASSERT_TRUE(text);
        EXPECT_GE(text->x, screen.x) << text->text;
        EXPECT_LE(text->x + text->width, screen.x + screen.w) << text->text;
        EXPECT_GE(text->y, screen.y) << text->text;
        EXPECT_LE(text->y + text->size, screen.y + screen.h) << text->text;
    }

    auto bars = with(MAT_FILL, colour(140, 245, 154));
    ASSERT_EQ(bars.size(), 1u);
    // The bar's bottom is taken back to room units by undoing the view offset and scale, then must
    // fall inside row 6 of menu_geometry.
    float bar_bottom = (bars[0].rect[1] + bars[0].rect[3] - app->view_offset.y) / app->view_scale;
    auto last_row = menu_geometry(app->layout).row(6);
    EXPECT_GT(bar_bottom, last_row.y);
    EXPECT_LE(bar_bottom, last_row.y + last_row.h);
}

TEST_F(FrameDrawing, MenuOfACoreWithoutSaveStatesHasNoRewindHint)
{
    vorla::test::FakeConsoles consoles;
    consoles.base.supports_states = false;
    make(consoles.factory());
    add_game("00000000000000a1", "Hill Walk", "nes");
    play("00000000000000a1", UiMode::MenuOpen);
    draw();
    // The menu still draws, but without the rewind hint.
    EXPECT_TRUE(run("Put it back on the shelf"));
    EXPECT_EQ(run("While playing:  hold Tab to fast-forward,  R to rewind"), nullptr);
}

TEST_F(FrameDrawing, InfoCardAndAddPanel)
{
    make();
    auto id = add_game("00000000000000a1", "A Rather Long Title That Keeps Going On And On Forever More", "nes");
    ASSERT_TRUE(app->put_cursor_on(id));
    draw();
    auto title_lines = std::ranges::count_if(recording.log->text_runs, [](auto const& run) { return run.size == 25 && run.font == FONT_SEMIBOLD; });
    EXPECT_EQ(title_lines, 3) << "at most three lines of title";
    auto const* play_line = run("Enter to play");
    ASSERT_TRUE(play_line);
    // The plain play line; with a thumbnail and a resume state it moves 6 higher.
    EXPECT_EQ(play_line->y, 150 + 396 - 34);
    EXPECT_EQ(run("NES")->y, 150 + 26 + 29 * 3 + 2);

    // With a thumbnail of the last session (and the state it was left in) the play line grows
    // and starts 6 units higher, and the thumbnail is copied once for this selection.
    std::string thumb(8 + 4 * 4 * 2, '\x7f');
    // An 8-byte header whose first bytes are 4 and 2, then 4 × 4 × 2 bytes; the renderer then
    // reports a 4 × 2 preview.
    thumb[0] = 4, thumb[1] = thumb[2] = thumb[3] = 0;
    thumb[4] = 2, thumb[5] = thumb[6] = thumb[7] = 0;
    vorla::test::write_file(app->game_library.thumb_path(id), thumb);
    vorla::test::write_file(app->game_library.resume_path(id), std::string("state"));
    // Clearing preview_id makes the current selection count as new, so the files just written are
    // read.
    app->preview_id.reset();
    draw();
    EXPECT_TRUE(app->preview_ready);
    ASSERT_EQ(recording.log->texture_writes.size(), 1u);
    EXPECT_EQ(recording.log->texture_writes[0].slot, TextureSlot::Preview);
    EXPECT_EQ(renderer.preview_used, (std::array<uint32_t, 2> { 4, 2 }));
    auto continued = std::ranges::find_if(recording.log->text_runs, [](auto const& run) { return run.text.starts_with("Enter to play \u00B7"); });
    ASSERT_NE(continued, recording.log->text_runs.end());
    EXPECT_EQ(continued->y, 150 + 396 - 34 - 6);
    // A second draw of the same selection writes no texture.
    draw();
    EXPECT_TRUE(recording.log->texture_writes.empty()) << "read once per selection";

    // The Add slot: the add panel, with the keys of the input mode.
    app->cursor_row = app->rows.size() - 1;
    // The column one past the last game of the last row is the Add slot.
    app->cursor_col = app->rows.back().ids.size();
    app->input.input_mode = InputMode::Pad;
    draw();
    // Moving to the Add slot drops the preview.
    EXPECT_FALSE(app->preview_ready);
    EXPECT_TRUE(run("Add your games"));
    EXPECT_TRUE(run("A  choose files"));
    EXPECT_TRUE(run("X  find games on this computer"));
    auto const* extensions = run(".md  .gen  .bin");
    ASSERT_TRUE(extensions);
    // The extensions end 22 short of 924 + 262, the same right margin the card keeps.
    EXPECT_NEAR(extensions->x + extensions->width, 924 + 262 - 22, 1e-3);
}

// Every game played and put back leaves its last picture, but only a core with save states
// goes on from there at Enter. Any other game (DOOM's engine has none) starts afresh, so its
// card shows the plain play line and the television its title on the snow.
TEST_F(FrameDrawing, OnlyGamesWithSaveStatesPromiseToPickUp)
{
    vorla::test::FakeConsoles consoles;
    make(consoles.factory());
    struct Case {
        char const* id;
        char const* system;
        // What every fake core is told it supports; DOOM's has none whatever it is told, so its
        // row says yes to show that the core's own answer decides.
        bool states_offered;
        bool promised;
    };
    Case const cases[] = {
        { "00000000000000a1", "nes", true, true },
        { "00000000000000a2", "nes", false, false },
        { "00000000000000a3", "doom", true, false },
    };
    for (auto const& test : cases) {
        // Set before play, so the core made for this game is told it.
        consoles.base.supports_states = test.states_offered;
        auto title = fmt::format("Game {}", test.id);
        add_game(test.id, title, test.system);
        if (std::string_view(test.system) == "doom")
            vorla::test::write_file(folder.path / "roms" / (std::string(test.id) + ".bin"), vorla::test::iwad_image());
        play(test.id);
        // Ten frames of play, then back to the shelf, stepping up to 300 frames for the leaving
        // animation to end.
        for (int frame = 0; frame < 10; ++frame)
            app->update(1.0f / 60);
        app->to_shelf();
        for (int frame = 0; frame < 300 && app->mode != UiMode::Shelf; ++frame)
            app->update(1.0f / 60);
        ASSERT_EQ(app->mode, UiMode::Shelf) << test.id;
        ASSERT_EQ(app->selected_id(), std::string(test.id));
        // Every case leaves a thumbnail, so the difference rests only on save-state support.
        ASSERT_TRUE(fs::exists(app->game_library.thumb_path(test.id))) << test.id;

        draw();
        EXPECT_EQ(app->preview_ready, test.promised) << test.id;
        auto play_line = std::ranges::find_if(recording.log->text_runs, [](auto const& run) { return run.text.starts_with("Enter to play"); });
        ASSERT_NE(play_line, recording.log->text_runs.end()) << test.id;
        EXPECT_EQ(play_line->text != "Enter to play", test.promised) << test.id << ": " << play_line->text;
        auto tv = test.promised ? TvView::preview("CONTINUE") : TvView::snow(title);
        EXPECT_EQ(choose_tv_view(*app), tv) << test.id;
    }
}

TEST_F(FrameDrawing, ToastFadesInItsLastFourTenths)
{
    // Full alpha until the last 0.4 seconds, then linear: 0.2 seconds left gives 0.2/0.4 = 0.5.
    EXPECT_EQ(toast_alpha(2.0f), 1.0f);
    EXPECT_NEAR(toast_alpha(0.2f), 0.5f, 1e-6);
    make();
    struct Case {
        float width, height, display_scale, time_left;
        float scale, alpha;
    };
    // In the compact 1280 × 720 window at display scale 1.5, the toast scale is the view's
    // 1280/1120 times 1.6.
    Case const cases[] = {
        { 1920, 1080, 1, 2.0f, 1, 1 },
        { 1920, 1080, 1, 0.2f, 1, 0.5f },
        { 1280, 720, 1.5f, 1.0f, 1280.0f / 1120 * 1.6f, 1 },
    };
    for (auto const& test : cases) {
        app->display_scale = test.display_scale;
        app->toast = Toast { "Added Hill Walk", test.time_left };
        draw(test.width, test.height);
        auto const* text = run("Added Hill Walk");
        ASSERT_TRUE(text);
        EXPECT_NEAR(text->color.a, test.alpha, 1e-6);
        EXPECT_NEAR(text->scale, test.scale, 1e-5);
        // Positions are in the toast's own units, the window size divided by its scale; the text
        // stands 110 − 9 = 101 above the bottom.
        EXPECT_NEAR(text->y, test.height / test.scale - 110 + 9, 1e-3);
        EXPECT_NEAR(text->x + text->width / 2, test.width / test.scale / 2, 1e-3) << "centred";
    }
    // Playing: over the game, with the room's last layout.
    add_game("00000000000000a1", "Hill Walk", "nes");
    play("00000000000000a1");
    // While playing, the toast still draws, over the game.
    app->toast = Toast { "State saved", 3 };
    draw();
    EXPECT_TRUE(run("State saved"));
}

// Toasts carry titles and paths: every glyph and the box with its shadow stay inside the
// window, a message that fits in a few lines is shown whole, and a short one is one line in
// its 40-unit box as ever.
TEST_F(FrameDrawing, ToastsStayOnTheScreen)
{
    make();
    std::string const title = "The Legend of an Exceptionally Long Title That Never Ends and Goes On and On Over the Hills and Far Away";
    std::string const path = "/home/walker/Downloads/an-extraordinarily-long-folder-name-nobody-would-type_twice/The.Legend.of.an.Exceptionally.Long.Title.nes";
    struct Case {
        std::string text;
        size_t lines; // at most, in the compact room; 0 for "four, the last cut short"
    };
    Case const cases[] = {
        { "Added Hill Walk", 1 },
        { "Added " + title, 2 },
        { "Press Delete again to remove " + title, 2 },
        { "can't read " + path + ": No such file or directory", 4 },
        { std::string(4000, 'W'), 0 },
    };
    float const eps = 1e-3f;
    // A small and a tiny window, the full wide one, and a compact one at display scale 1.5.
    for (auto [width, height, display_scale] : { std::tuple { 640.0f, 360.0f, 1.0f }, { 320, 180, 1 }, { 1920, 1080, 1 }, { 1280, 720, 1.5f } }) {
        app->display_scale = display_scale;
        for (auto const& test : cases) {
            SCOPED_TRACE(fmt::format("{} in {}x{}", test.text.substr(0, 40), width, height));
            app->toast = Toast { test.text, 2 };
            draw(width, height);
            // The toast alone, over the layout the frame chose.
            renderer.begin_frame(width, height, 0);
            app->draw_toast(renderer);
            size_t fills = 0;
            size_t outside = 0;
            for (auto const& inst : renderer.insts) {
                // Soft edges grow the quad by their feather on every side.
                float grow = inst.p[0] == MAT_FILL ? inst.p[2] : 0;
                fills += inst.p[0] == MAT_FILL;
                // A quad counts as outside when its grown edges pass the window by more than eps
                // on any side.
                outside += inst.rect[0] - grow < -eps || inst.rect[1] - grow < -eps || inst.rect[0] + inst.rect[2] + grow > width + eps
                    || inst.rect[1] + inst.rect[3] + grow > height + eps;
            }
            EXPECT_EQ(outside, 0u) << "quads off the window, of " << renderer.insts.size();
            EXPECT_EQ(fills, 2u) << "the shadow and the box";

            auto const& runs = recording.log->text_runs;
            ASSERT_FALSE(runs.empty());
            float s = runs.front().scale;
            // The box's bottom edge sits 70 units above the window's bottom, in toast units.
            float bottom = height / s - 70;
            for (size_t i = 0; i < runs.size(); ++i) {
                EXPECT_NEAR(runs[i].x + runs[i].width / 2, width / s / 2, 1e-3) << "centred";
                // Lines are 22 apart, and the last sits 9 below the top of a 40-unit single-line
                // box; with three lines the first stands 44 above the last.
                EXPECT_NEAR(runs[i].y, bottom - 40 + 9 - 22 * float(runs.size() - 1 - i), 1e-3) << "the box grows upward";
            }
            auto box = renderer.insts[1].rect;
            EXPECT_NEAR((box[1] + box[3]) / s, bottom, 1e-3) << "the box keeps its bottom edge";
            // Height 40 plus 22 for each extra line, so three lines make 84.
            EXPECT_NEAR(box[3] / s, 40 + 22 * float(runs.size() - 1), 1e-3);
            if (test.lines == 1) {
                EXPECT_EQ(runs.size(), 1u);
                EXPECT_EQ(runs.front().text, test.text) << "a toast that fits draws as it always did";
                // A single line keeps 20 units of padding on each side.
                EXPECT_NEAR(box[0] / s, runs.front().x - 20, 1e-3);
                EXPECT_NEAR(box[2] / s, runs.front().width + 40, 1e-3);
                continue;
            }
            // Wrapped: a wider window may need fewer lines than the compact one.
            std::string shown;
            for (auto const& run : runs)
                shown += run.text;
            std::string letters = test.text;
            // Spaces are removed from both strings, since line breaks may fall on them.
            std::erase(letters, ' ');
            std::erase(shown, ' ');
            if (test.lines == 0) {
                // The 4000-character message is cut to four lines, the last ending in an ellipsis.
                EXPECT_EQ(runs.size(), 4u);
                EXPECT_TRUE(runs.back().text.ends_with("\u2026")) << runs.back().text;
            } else {
                EXPECT_LE(runs.size(), test.lines);
                EXPECT_EQ(shown, letters) << "every character of the message is shown";
            }
        }
    }
}

TEST_F(FrameDrawing, TouchControlsAreDrawnOverTheGameInTouchMode)
{
    make();
    add_game("00000000000000a1", "Hill Walk", "nes");
    play("00000000000000a1");
    draw();
    // Outside touch mode there is no menu button.
    EXPECT_EQ(run("II"), nullptr);
    app->input.input_mode = InputMode::Touch;
    draw();
    auto const* menu = run("II");
    ASSERT_TRUE(menu);
    // The menu button of a 1920 x 1080 target: centre (1855.2, 86.4), radius 59.4.
    EXPECT_GE(index_of(MAT_FILL, { 1855.2f - 59.4f, 86.4f - 59.4f, 118.8f, 118.8f }), 0);
    EXPECT_NEAR(menu->x + menu->width / 2, 1855.2f, 1e-3);
}
