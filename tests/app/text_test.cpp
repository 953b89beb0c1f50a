#include "app/text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace vorla::app;

// Tests that do not depend on the packing state share one Text.
static Text& shared_text()
{
    static Text text;
    return text;
}

TEST(Text, PixelSizeRoundsHalfAwayAndClamps)
{
    struct Case {
        float size;
        uint32_t px;
    };
    Case const cases[] = {
        { 0.3f, 1 }, { 1.4f, 1 }, { 11.5f, 12 }, { 11.6f, 12 }, { 12.4f, 12 }, { -5, 1 },
        { NAN, 1 }, { INFINITY, UINT32_MAX }, { 1e20f, UINT32_MAX },
    };
    for (auto const& test : cases)
        EXPECT_EQ(Text::pixel_size(test.size), test.px) << test.size;
}

TEST(Text, EmptyStringTouchesNothing)
{
    Text text;
    std::vector<GlyphQuad> quads;
    EXPECT_EQ(text.measure(FONT_MEDIUM, 20, ""), 0);
    EXPECT_EQ(text.layout(FONT_MEDIUM, 20, "", quads), 0);
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(text.cached_count(), 0u);
    EXPECT_EQ(text.take_dirty(), std::nullopt);
}

TEST(Text, LayoutPlacesGlyphsOnTheBaseline)
{
    Text text;
    std::vector<GlyphQuad> quads;
    float width = text.layout(FONT_MEDIUM, 20, " A", quads);
    GlyphSlot space = text.glyph(FONT_MEDIUM, ' ', 20);
    GlyphSlot a = text.glyph(FONT_MEDIUM, 'A', 20);

    // The space packs first, as a blank one-column step; the A lands right after it.
    EXPECT_EQ(space.w, 0u);
    EXPECT_EQ(space.x, 1u);
    EXPECT_EQ(a.x, 2u);
    EXPECT_EQ(a.y, 1u);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].x, space.advance + a.xmin);
    // Ascent equals the em, so the baseline lies px below the top of the run.
    EXPECT_FLOAT_EQ(quads[0].y, 20 - a.ymin - float(a.h));
    EXPECT_FLOAT_EQ(quads[0].w, float(a.w));
    EXPECT_FLOAT_EQ(quads[0].u0, 2.0f / 1024);
    EXPECT_FLOAT_EQ(quads[0].v1, float(1 + a.h) / 1024);
    EXPECT_FLOAT_EQ(width, space.advance + a.advance);
    EXPECT_EQ(text.take_dirty(), (RowRange { 1, 1 + a.h }));
    EXPECT_EQ(text.take_dirty(), std::nullopt);
}

TEST(Text, EachGlyphIsRasterisedOncePerFaceCharacterAndPixelSize)
{
    Text text;
    std::vector<GlyphQuad> quads;
    float measured = text.measure(FONT_SEMIBOLD, 19.6f, "Shelf");
    uint64_t rasterized = text.rasterized_count();
    EXPECT_EQ(rasterized, 5u);
    // 19.6 and 20.4 both lay out at 20 px: same glyphs, same width, nothing new.
    EXPECT_FLOAT_EQ(text.layout(FONT_SEMIBOLD, 20.4f, "Shelf", quads), measured);
    EXPECT_EQ(text.rasterized_count(), rasterized);
    // Another face or another size is another glyph.
    text.measure(FONT_MEDIUM, 20, "S");
    text.measure(FONT_SEMIBOLD, 20.5f, "S");
    EXPECT_EQ(text.rasterized_count(), rasterized + 2);
}

TEST(Text, PackingWrapsRowsAndClearsWhenFull)
{
    Text text;
    // At 300 px a glyph is about 200 pixels square: a few per row, a few rows fill the atlas.
    GlyphSlot previous = text.glyph(FONT_MEDIUM, 'M', 300);
    EXPECT_EQ(previous.x, 1u);
    EXPECT_EQ(previous.y, 1u);
    uint32_t row_height = previous.h;
    int rows_started = 0;
    char32_t ch = '0';
    GlyphSlot slot;
    for (;; ++ch) {
        ASSERT_LT(ch, U'~') << "the atlas never filled";
        slot = text.glyph(FONT_MEDIUM, ch, 300);
        if (slot.x == 1 && slot.y == 1)
            break;
        if (slot.y == previous.y) {
            EXPECT_EQ(slot.x, previous.x + previous.w + 1);
        } else {
            // A new row starts at x 1, one free row below the tallest glyph of the last one.
            EXPECT_EQ(slot.x, 1u);
            EXPECT_EQ(slot.y, previous.y + row_height + 1);
            EXPECT_GE(previous.x + previous.w + 1 + slot.w + 1, Text::atlas_side);
            row_height = 0;
            ++rows_started;
        }
        row_height = std::max(row_height, slot.h);
        previous = slot;
    }
    EXPECT_GE(rows_started, 2);

    // The glyph that did not fit cleared everything and took the first place.
    EXPECT_EQ(text.cached_count(), 1u);
    EXPECT_EQ(text.take_dirty(), (RowRange { 0, Text::atlas_side }));
    auto atlas = text.atlas();
    size_t stray = 0;
    for (uint32_t y = 0; y < Text::atlas_side; ++y)
        for (uint32_t x = 0; x < Text::atlas_side; ++x)
            if (atlas[size_t(y) * Text::atlas_side + x] && (x < 1 || x >= 1 + slot.w || y < 1 || y >= 1 + slot.h))
                ++stray;
    EXPECT_EQ(stray, 0u);
    // A glyph dropped by the clear is rasterised again.
    uint64_t rasterized = text.rasterized_count();
    text.glyph(FONT_MEDIUM, 'M', 300);
    EXPECT_EQ(text.rasterized_count(), rasterized + 1);
}

TEST(Text, GlyphTooLargeForTheAtlasIsRefused)
{
    Text text;
    for (uint32_t px : { 1500u, 100000u, UINT32_MAX }) {
        GlyphSlot slot = text.glyph(FONT_MEDIUM, 'W', px);
        EXPECT_EQ(slot.w, 0u) << px;
        EXPECT_EQ(slot.h, 0u) << px;
        EXPECT_GT(slot.advance, 0) << px;
    }
    // The largest placeable glyph still packs; nothing was written outside the atlas (the
    // sanitizer build watches the copy).
    GlyphSlot big = text.glyph(FONT_MEDIUM, 'W', 700);
    EXPECT_GT(big.w, 0u);
    EXPECT_LT(big.y + big.h + 1, Text::atlas_side);
    std::vector<GlyphQuad> quads;
    EXPECT_GT(text.layout(FONT_CONDENSED_BOLD, 5000, "Huge", quads), 0);
    EXPECT_TRUE(quads.empty());
}

TEST(Text, MissingCharacterDrawsGlyphZero)
{
    auto& text = shared_text();
    // Neither character is in the faces; both draw and advance as the missing-glyph shape.
    float missing = text.measure(FONT_MEDIUM, 20, "\xE4\xB8\x80");
    EXPECT_GT(missing, 0);
    EXPECT_FLOAT_EQ(text.measure(FONT_MEDIUM, 20, "\xE4\xB8\x81"), missing);
    // Malformed bytes stand for U+FFFD, which the faces lack too.
    EXPECT_FLOAT_EQ(text.measure(FONT_MEDIUM, 20, "\xFF"), missing);
}

TEST(Text, FacesAreNotKerned)
{
    auto& text = shared_text();
    // The faces carry no kern table, and no other kerning source is read.
    float pair = text.measure(FONT_MEDIUM, 40, "AV");
    EXPECT_FLOAT_EQ(pair, text.measure(FONT_MEDIUM, 40, "A") + text.measure(FONT_MEDIUM, 40, "V"));
}

TEST(Text, InvalidUtf8NeverReadsPastTheString)
{
    auto& text = shared_text();
    std::string_view truncated = "Zelda\xE2\x80";
    auto buffer = std::make_unique<char[]>(truncated.size());
    std::copy(truncated.begin(), truncated.end(), buffer.get());
    std::string_view view(buffer.get(), truncated.size());
    std::vector<GlyphQuad> quads;
    float width = text.layout(FONT_SEMIBOLD, 18, view, quads);
    EXPECT_FLOAT_EQ(width, text.measure(FONT_SEMIBOLD, 18, "Zelda\xEF\xBF\xBD"));
}
