/*
 * Exercises the engine's 2D drawing on a 320 x 200 test screen. It covers patches placed by their
 * offsets and refused when they leave the target, and broken or short picture lumps refused when
 * they are loaded from a WAD. It also covers rectangle and block copies, bounding boxes, PCX
 * output and screenshots, the melt wipe and the mouse gauge. The fixture sets up the zone, points
 * drawing at the test screen and clears it before every test, then restores the default target
 * afterwards. Errors are compared as the text engine_error returns, which reads "no error" when
 * the call finishes normally.
 */
#include "doom/engine/game/m_config.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_bbox.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/render/f_wipe.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/w_wad.h"

#include "render_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorla::doom::engine {

using vorla::test::engine_error;
using vorla::test::Post;
using vorla::test::test_screen;

namespace {

// Reads the test screen row-major, 320 bytes to a row.
uint8_t pixel(int x, int y) { return test_screen[y * 320 + x]; }

class Video : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorla::test::ensure_zone();
        vorla::test::use_test_screen();
        std::fill(std::begin(test_screen), std::end(test_screen), uint8_t(0));
    }
    void TearDown() override { V_ResetTarget(); }
};

}

TEST_F(Video, PatchesMustFitTheScreen)
{
    // An 8 x 4 patch of colour 9 with left offset 2 and top offset 1, so drawing at (x, y) covers
    // columns x - 2 to x + 5 and rows y - 1 to y + 2.
    Patch const* patch = vorla::test::zone_patch(vorla::test::solid_patch(8, 4, 9, 2, 1));
    struct Case {
        int x, y;
        char const* error;
    };
    // The error names the position after the offsets are taken off: (315, 1) becomes x = 313, and
    // 313 + 8 = 321 passes the 320-pixel edge.
    Case const cases[] = {
        { 2, 1, "no error" },
        // Right edge exactly at 320, bottom edge exactly at 200.
        { 314, 197, "no error" },
        { 315, 1, "DOOM error: Bad V_DrawPatch x=313 y=0 patch.width=8 patch.height=4 topoffset=1 leftoffset=2" },
        { 1, 1, "DOOM error: Bad V_DrawPatch x=-1 y=0 patch.width=8 patch.height=4 topoffset=1 leftoffset=2" },
        { 2, 198, "DOOM error: Bad V_DrawPatch x=0 y=197 patch.width=8 patch.height=4 topoffset=1 leftoffset=2" },
        { 2, 0, "DOOM error: Bad V_DrawPatch x=0 y=-1 patch.width=8 patch.height=4 topoffset=1 leftoffset=2" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(engine_error([&] { V_DrawPatch(c.x, c.y, patch); }), c.error) << c.x << "," << c.y;
    EXPECT_EQ(engine_error([&] { V_DrawPatchFlipped(315, 1, patch); }), "DOOM error: Bad V_DrawPatchFlipped");
    // These pixels come from the case drawn at (314, 197), which covers columns 312 to 319 and
    // rows 196 to 199.
    EXPECT_EQ(pixel(312, 196), 9);
    EXPECT_EQ(pixel(319, 199), 9);
    EXPECT_EQ(pixel(311, 199), 0);
}

TEST_F(Video, PostsLandOnTheirRowsAndFlippingMirrorsColumns)
{
    // Three columns: two posts with a gap, one post low down, an empty column.
    Patch const* patch = vorla::test::zone_patch(vorla::test::patch_bytes(3, 6, 0, 0,
        { { Post { 0, { 1, 2 } }, Post { 4, { 3 } } }, { Post { 3, { 4, 5, 6 } } }, {} }));
    // Each post starts at its own row below the patch top. Column 0's posts at rows 0 and 4 leave
    // row 22 untouched, and column 1's post at row 3 covers rows 23 to 25.
    V_DrawPatch(10, 20, patch);
    EXPECT_EQ((std::vector<int> { pixel(10, 20), pixel(10, 21), pixel(10, 22), pixel(10, 24) }), (std::vector<int> { 1, 2, 0, 3 }));
    EXPECT_EQ((std::vector<int> { pixel(11, 22), pixel(11, 23), pixel(11, 25) }), (std::vector<int> { 0, 4, 6 }));
    EXPECT_EQ(pixel(12, 23), 0);

    // Flipping draws column 0 at the right edge, x = 102, and the empty column 2 at x = 100, while
    // rows keep their places.
    V_DrawPatchFlipped(100, 20, patch);
    EXPECT_EQ(pixel(100, 23), 0);
    EXPECT_EQ(pixel(101, 24), 5);
    EXPECT_EQ(pixel(102, 20), 1);
    EXPECT_EQ(pixel(102, 24), 3);
}

TEST_F(Video, ASmallerTargetRefusesWhatRunsBelowIt)
{
    uint8_t bar[320 * 32] = {};
    Patch const* patch = vorla::test::zone_patch(vorla::test::solid_patch(4, 8, 7));
    // A 32-row target: a patch 8 tall fits at y = 24, filling rows 24 to 31, but at y = 25 it
    // would reach row 32.
    V_SetTarget(bar, 32);
    V_DrawPatch(0, 24, patch);
    EXPECT_EQ(bar[31 * 320 + 3], 7);
    EXPECT_EQ(engine_error([&] { V_DrawPatch(0, 25, patch); }),
        "DOOM error: Bad V_DrawPatch x=0 y=25 patch.width=4 patch.height=8 topoffset=0 leftoffset=0");
    // Posts that reach below the stated height are refused at the target's edge too.
    Patch const* tall = vorla::test::zone_patch(vorla::test::patch_bytes(1, 2, 0, 0, { { Post { 20, { 1, 2, 3 } } } }));
    // The tall patch states a height of 2, but its post starts at row 20 with 3 pixels, so at y =
    // 10 it runs to row 32.
    EXPECT_EQ(engine_error([&] { V_DrawPatch(0, 10, tall); }),
        "DOOM error: Bad V_DrawPatch x=0 y=10 patch.width=1 patch.height=2 topoffset=0 leftoffset=0");
    V_ResetTarget();
    // Resetting returns drawing to the main screen.
    EXPECT_EQ(draw_target, screen0);
}

TEST_F(Video, BrokenPatchesStopWithTheirColumn)
{
    // A 2-column, 4-high solid patch whose bytes are edited below to break column 1.
    std::vector<uint8_t> good = vorla::test::solid_patch(2, 4, 1);
    std::vector<uint8_t> bad_offset = good;
    bad_offset[13] = 0x13; // column 1's offset, now far past the end
    // The last post claims 200 pixels: far past the lump (and past the zone's rounding).
    std::vector<uint8_t> long_post = good;
    long_post[long_post.size() - 8] = 200;
    // Both faults lie in column 1, so the error names that column whether the offset or the post
    // runs past the lump.
    for (auto const* bytes : { &bad_offset, &long_post }) {
        Patch const* patch = vorla::test::zone_patch(*bytes);
        EXPECT_EQ(engine_error([&] { V_DrawPatch(0, 0, patch); }), "DOOM error: V_DrawPatch: broken patch column 1");
    }
}

// Pictures come from the WAD checked whole before anything reads them: a lump too short for
// what its header says is refused by name, wherever the engine asks for it.
TEST_F(Video, PicturesAreCheckedWholeWhenTheyAreGot)
{
    vorla::test::add_shareware();
    std::vector<uint8_t> const good = vorla::test::solid_patch(4, 3, 7);
    std::vector<uint8_t> bad_column = good;
    bad_column[12] = 0xFF; // column 1 starts past the end
    std::vector<uint8_t> long_post = good;
    long_post[long_post.size() - 7] = 9; // the last post claims 9 pixels
    std::vector<uint8_t> unended = good;
    unended.pop_back(); // the last column has no end mark
    std::vector<uint8_t> negative = good;
    negative[3] = 0x80; // a height below 0
    // A header, stating 320 columns, and nothing after it.
    std::vector<uint8_t> const bare_header { 0x40, 0x01, 0x20, 0x00, 0, 0, 0, 0 };
    // The static initializer adds the WAD only once per process, so repeated runs of this test do
    // not register it twice. The hash table is rebuilt so the new lump names resolve.
    static bool added = [&] {
        // PICSHORT stops inside its own header, and PICTABLE keeps only 20 bytes, too few for the
        // column table of a 4-column picture.
        vorla::test::register_file("pictures.wad", vorla::test::WadBuilder()
                                                        .lump("PICGOOD", good)
                                                        .lump("PICSHORT", std::vector<uint8_t> { 4, 0, 3, 0, 0, 0 })
                                                        .lump("PICTABLE", std::vector<uint8_t>(good.begin(), good.begin() + 20))
                                                        .lump("PICCOL", bad_column)
                                                        .lump("PICPOST", long_post)
                                                        .lump("PICEND", unended)
                                                        .lump("PICNEG", negative)
                                                        // The heads-up font's first glyph and the bar.
                                                        .lump("STCFN033", std::vector<uint8_t> { 4, 0 })
                                                        .lump("STBAR", bare_header)
                                                        .build());
        bool loaded = W_AddWadFile("pictures.wad") != nullptr;
        W_BuildHashTable();
        return loaded;
    }();
    ASSERT_TRUE(added);
    // The intact picture loads without error.
    EXPECT_EQ(engine_error([] { V_CachePatchByName("PICGOOD", PU_CACHE); }), "no error");
    for (char const* name : { "PICSHORT", "PICTABLE", "PICCOL", "PICPOST", "PICEND", "PICNEG" }) {
        EXPECT_EQ(engine_error([&] { V_CachePatchByName(name, PU_CACHE); }),
            std::string("DOOM error: V_CachePatch: ") + name + " is not a picture");
    }
    // The heads-up font and the status bar load their pictures through the same check, so their
    // start-up stops and names the bad lump.
    EXPECT_EQ(engine_error([] { HU_Init(); }), "DOOM error: V_CachePatch: STCFN033 is not a picture");
    EXPECT_EQ(engine_error([] { ST_Init(); }), "DOOM error: V_CachePatch: STBAR is not a picture");
}

TEST_F(Video, RectanglesAndBlocks)
{
    // Values cycle through 251, so pixels in different rows and columns differ and a misplaced
    // copy would show.
    std::vector<uint8_t> source(320 * 200);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i % 251);
    // Copies 5 x 3 pixels from (10, 20) in the source to (100, 150) on the screen; column 105 lies
    // just past the copy.
    V_CopyRect(10, 20, source.data(), 5, 3, 100, 150);
    EXPECT_EQ(pixel(100, 150), source[20 * 320 + 10]);
    EXPECT_EQ(pixel(104, 152), source[22 * 320 + 14]);
    EXPECT_EQ(pixel(105, 152), 0);

    uint8_t block[6] = { 1, 2, 3, 4, 5, 6 };
    // The block is read row by row at the given width. At width 2 its second row is 3, 4, so (319,
    // 199) gets 4; at width 3 the second row starts with 4.
    V_DrawBlock(318, 198, 2, 2, block);
    EXPECT_EQ(pixel(319, 199), 4);
    V_DrawBlock(0, 0, 3, 2, block);
    EXPECT_EQ(pixel(0, 1), 4);

    // Each of these calls leaves the screen: 316 + 5 = 321 columns, a destination row of 200, a
    // negative width, 319 + 2 = 321 columns, and a row of -1.
    EXPECT_EQ(engine_error([&] { V_CopyRect(316, 0, source.data(), 5, 1, 0, 0); }), "DOOM error: Bad V_CopyRect");
    EXPECT_EQ(engine_error([&] { V_CopyRect(0, 0, source.data(), 5, 1, 0, 200); }), "DOOM error: Bad V_CopyRect");
    EXPECT_EQ(engine_error([&] { V_CopyRect(0, 0, source.data(), -1, 1, 0, 0); }), "DOOM error: Bad V_CopyRect");
    EXPECT_EQ(engine_error([&] { V_DrawBlock(319, 0, 2, 1, block); }), "DOOM error: Bad V_DrawBlock");
    EXPECT_EQ(engine_error([&] { V_DrawBlock(0, -1, 1, 1, block); }), "DOOM error: Bad V_DrawBlock");
}

TEST_F(Video, BoundingBoxesWidenOneEndPerAxisAndPoint)
{
    Fixed box[4];
    // Clearing sets top and right to INT32_MIN and left and bottom to INT32_MAX, so any point
    // widens them.
    M_BoxClear(box);
    EXPECT_EQ(box[BOX_TOP], INT32_MIN);
    EXPECT_EQ(box[BOX_LEFT], INT32_MAX);
    // Each axis widens only one end per point: a value that lowers the low end does not also raise
    // the high end, so the first point leaves right and top unchanged.
    M_BoxAddPoint(box, 5, 7);
    // The first point lowers left and bottom only.
    EXPECT_EQ(box[BOX_LEFT], 5);
    EXPECT_EQ(box[BOX_RIGHT], INT32_MIN);
    EXPECT_EQ(box[BOX_BOTTOM], 7);
    EXPECT_EQ(box[BOX_TOP], INT32_MIN);
    // (9, -2) raises right and lowers bottom; (6, 30) then raises only top.
    M_BoxAddPoint(box, 9, -2);
    M_BoxAddPoint(box, 6, 30);
    EXPECT_EQ(box[BOX_LEFT], 5);
    EXPECT_EQ(box[BOX_RIGHT], 9);
    EXPECT_EQ(box[BOX_BOTTOM], -2);
    EXPECT_EQ(box[BOX_TOP], 30);
}

TEST_F(Video, PcxRunsOfOneAndThePalette)
{
    // Bytes of 0xC0 and above cannot be written raw, so each becomes a run of one, 0xC1 followed
    // by the byte; 0xBF and 0x00 are written as they are.
    uint8_t pixels[4] = { 0xBF, 0xC0, 0xFF, 0x00 };
    uint8_t palette[768];
    // Neighbouring palette bytes differ, so a shifted palette would be caught.
    for (int i = 0; i < 768; ++i)
        palette[i] = uint8_t(i * 7);
    V_WritePcx("tiny.pcx", pixels, 2, 2, palette);
    MemFile const* file = MF_Find("tiny.pcx");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(MF_Data(file), MF_Data(file) + file->length);
    // 128 header bytes, 6 encoded pixel bytes, the marker byte and 768 palette bytes.
    ASSERT_EQ(bytes.size(), 128u + 6 + 1 + 768);
    // The standard PCX leading bytes: manufacturer 10, version 5, run-length encoding 1 and 8 bits
    // per pixel.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), (std::vector<uint8_t> { 10, 5, 1, 8 }));
    EXPECT_EQ(bytes[8], 1);  // x max
    EXPECT_EQ(bytes[12], 2); // horizontal resolution
    EXPECT_EQ(bytes[65], 1); // planes
    EXPECT_EQ(bytes[66], 2); // bytes per line
    EXPECT_EQ(bytes[68], 2); // palette type
    // The image data is BF, C1 C0, C1 FF, 00, followed by the 0x0C marker that precedes the
    // palette.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 128, bytes.begin() + 135)),
        (std::vector<uint8_t> { 0xBF, 0xC1, 0xC0, 0xC1, 0xFF, 0x00, 0x0C }));
    EXPECT_EQ(bytes[135 + 767], palette[767]);
}

TEST_F(Video, ScreenshotsTakeTheFirstFreeNameOfAHundred)
{
    // Loads the shareware WAD so its PLAYPAL lump is there for the screenshot's palette.
    vorla::test::add_shareware();
    // 0xC5 is 0xC0 or more, so it is written as the run C1 C5 at the start of the image data.
    test_screen[0] = 0xC5;
    V_ScreenShot("DOOM%02i.%s");
    V_ScreenShot("DOOM%02i.%s");
    MemFile const* first = MF_Find("DOOM00.pcx");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(MF_Find("DOOM01.pcx"), nullptr);
    EXPECT_EQ(MF_Data(first)[128], 0xC1);
    EXPECT_EQ(MF_Data(first)[129], 0xC5);
    // The game's palette follows the marker.
    auto const* palette = static_cast<uint8_t const*>(W_CacheLumpByName("PLAYPAL", PU_CACHE));
    EXPECT_TRUE(std::equal(palette, palette + 768, MF_Data(first) + first->length - 768));

    // Fills DOOM02 to DOOM99; with all hundred names taken, the next shot fails.
    for (int i = 2; i < 100; ++i)
        V_ScreenShot("DOOM%02i.%s");
    EXPECT_EQ(engine_error([] { V_ScreenShot("DOOM%02i.%s"); }), "DOOM error: V_ScreenShot: Couldn't create a PCX");
}

TEST_F(Video, MeltMovesColumnsByTheirDelaysUntilTheEndPictureShows)
{
    // The start picture shows its row number, the end picture 250.
    for (int y = 0; y < 200; ++y)
        std::fill_n(test_screen + y * 320, 320, uint8_t(y));
    // After both captures the screen shows the start picture again, as the check of (7, 9)
    // confirms.
    Wipe_CaptureStart(0, 0, 320, 200);
    std::fill(std::begin(test_screen), std::end(test_screen), uint8_t(250));
    Wipe_CaptureEnd(0, 0, 320, 200);
    EXPECT_EQ(pixel(7, 9), 9);

    // The first random value makes column pair 0 wait the longest, 15 tics.
    int index = 0;
    // Finds the table position just before a value that gives 15 modulo 16; the melt's first
    // random draw then reads that value for column pair 0.
    while (random_table[(index + 1) & 0xFF] % 16 != 15)
        ++index;
    misc_random_index = index;

    // How many rows of a pair column show the end picture, checking the start picture
    // moved down by as many.
    auto melted = [](int unit) {
        // Counts end-picture rows from the top, then checks that the rest of both columns of the
        // pair is the start picture shifted down by that count.
        int rows = 0;
        while (rows < 200 && pixel(2 * unit, rows) == 250)
            ++rows;
        for (int y = rows; y < 200; ++y) {
            EXPECT_EQ(pixel(2 * unit, y), y - rows);
            EXPECT_EQ(pixel(2 * unit + 1, y), y - rows);
        }
        return rows;
    };

    // A column with no delay moves 1, 2 and 4 rows in its first three tics.
    EXPECT_EQ(Wipe_Step(WIPE_MELT, 0, 0, 320, 200, 3), 0);
    // Moves of 1, 2 and 4 rows add up to 1, 3 and 7, so after 3 tics a pair shows 0, 1, 3 or 7
    // rows depending on its delay; 7 means no delay.
    bool saw_undelayed = false;
    for (int unit = 0; unit < 160; ++unit) {
        int rows = melted(unit);
        EXPECT_TRUE(rows == 0 || rows == 1 || rows == 3 || rows == 7) << unit << ": " << rows;
        saw_undelayed |= rows == 7;
    }
    EXPECT_TRUE(saw_undelayed);
    EXPECT_EQ(melted(0), 0);
    // Pair 0's delay of 15 keeps it still through 15 tics, and the 16th tic moves it its first
    // row.
    EXPECT_EQ(Wipe_Step(WIPE_MELT, 0, 0, 320, 200, 12), 0);
    EXPECT_EQ(melted(0), 0);
    EXPECT_EQ(Wipe_Step(WIPE_MELT, 0, 0, 320, 200, 1), 0);
    EXPECT_EQ(melted(0), 1);

    int steps = 0;
    // Wipe_Step returns nonzero once every column shows the end picture; the 60-step limit keeps a
    // stuck melt from looping forever.
    while (Wipe_Step(WIPE_MELT, 0, 0, 320, 200, 1) == 0)
        ASSERT_LT(++steps, 60);
    EXPECT_TRUE(std::all_of(std::begin(test_screen), std::end(test_screen), [](uint8_t p) { return p == 250; }));
}

TEST_F(Video, TheMouseGaugeShowsTheSpeedWithItsAccelerationUndone)
{
    // A palette far from every gauge colour but the six, at indices 1 to 6.
    uint8_t palette[768];
    // Every colour is set far from the gauge colours, so the nearest match for each gauge colour
    // is one of indices 1 to 6.
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = 40;
        palette[3 * i + 1] = 160;
        palette[3 * i + 2] = 200;
    }
    uint8_t const colours[6][3] = { { 119, 119, 119 }, { 85, 85, 85 }, { 255, 0, 0 }, { 0, 0, 0 }, { 255, 255, 0 },
        { 255, 255, 255 } };
    for (int i = 0; i < 6; ++i)
        std::copy(colours[i], colours[i] + 3, palette + 3 * (i + 1));
    I_LoadPalette(palette);
    // Pixel values are clamped to 7, which reads the terminating NUL, so any index outside 0 to 6
    // fails the comparison.
    char const letters[] = " gbrkyw"; // index 0 (untouched), background, border, red, black, yellow, white
    auto row = [&](int y) {
        std::string out;
        for (int x = 190; x < 310; ++x)
            out += letters[std::min<int>(pixel(x, y), 7)];
        return out;
    };
    // Row 19 from x 190: the border, 118 line pixels, the border; the mark is the 41st.
    auto line = [](int white, int yellow) {
        // The white fill starts at pixel 1 and the yellow at pixel 40, and the red threshold mark
        // then overwrites pixel 40.
        std::string out = "b" + std::string(118, 'k') + "b";
        out.replace(1, size_t(white), size_t(white), 'w');
        out.replace(40, size_t(yellow), size_t(yellow), 'y');
        out[40] = 'r';
        return out;
    };

    struct Case {
        int32_t use;
        float acceleration;
        int32_t speed;
        std::string row19;
    };
    // Each unit of speed takes four line pixels. Below the threshold of 10 the speed shows in
    // white. The part above it is divided by the acceleration and shown in yellow from the mark,
    // stopping at pixel 119. No gauge is drawn when the mouse is off or the acceleration is 1.
    Case const cases[] = {
        { 0, 2.0f, 30, std::string(120, ' ') },
        { 1, 1.0f, 30, std::string(120, ' ') },
        { 1, 2.0f, 0, line(0, 0) },
        { 1, 2.0f, 5, line(20, 0) },    // below the threshold of 10 the speed shows as it is
        { 1, 2.0f, 10, line(40, 0) },
        { 1, 2.0f, 30, line(40, 40) },  // 10 + 20 / 2
        { 1, 4.0f, 30, line(40, 20) },  // 10 + 20 / 4
        { 1, 2.0f, 1000, line(40, 79) }, // at most 119
    };
    // The gauge reads these globals, so they are saved here and restored after the loop for later
    // tests.
    int32_t saved_use = use_mouse;
    float saved_acceleration = mouse_acceleration;
    for (Case const& c : cases) {
        std::fill(std::begin(test_screen), std::end(test_screen), uint8_t(0));
        use_mouse = c.use;
        mouse_acceleration = c.acceleration;
        V_DrawMouseGauge(c.speed);
        EXPECT_EQ(row(19), c.row19) << c.speed << " " << c.acceleration;
        // Cases that draw nothing have no frame to check.
        if (c.row19[0] == ' ')
            continue;
        // Rows 15 and 23 are the top and bottom borders and rows 14 and 24 stay untouched, so the
        // gauge spans rows 15 to 23. Row 16 is background with the threshold mark in red.
        EXPECT_EQ(row(15), std::string(120, 'b'));
        EXPECT_EQ(row(23), std::string(120, 'b'));
        EXPECT_EQ(row(16), "b" + std::string(39, 'g') + "r" + std::string(78, 'g') + "b");
        EXPECT_EQ(row(14), std::string(120, ' '));
        EXPECT_EQ(row(24), std::string(120, ' '));
    }
    use_mouse = saved_use;
    mouse_acceleration = saved_acceleration;
}

}
