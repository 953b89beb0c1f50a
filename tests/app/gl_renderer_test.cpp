// The renderer drawing on the GPU (Mesa's software renderer in the tests), checked pixel by
// pixel on an offscreen target.

#include "app/gl_backend.h"
#include "app/gl_offscreen.h"
#include "app/gpu_egl.h"
#include "app/renderer.h"
#include "support/test_card.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace vorla::app;

namespace {

using Pixel = std::array<int, 4>;

// Holds one frame read back from the offscreen target as tightly packed RGBA bytes, four per pixel
// and width pixels per row; the tests take row 0 as the picture's top, which
// TopLeftOfTheListIsTopLeftOfThePicture checks.
struct Picture {
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint8_t> rgba;

    // Does no bounds check, so x must be below width and y below height; in a 96-wide picture
    // at(3, 3) reads bytes (3 * 96 + 3) * 4 = 1164 to 1167.
    Pixel at(uint32_t x, uint32_t y) const
    {
        size_t i = (size_t(y) * width + x) * 4;
        return { rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3] };
    }
};

// Packs the bytes in memory order r, g, b, 255, so the word's bytes read as RGBA on any host while
// its numeric value follows the host's byte order; alpha is always opaque.
uint32_t rgba_word(uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t const bytes[4] = { r, g, b, 255 };
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// Builds an instance record directly, without the renderer's own helpers: material goes first in
// the fourth vector and extra last, and uv defaults to the whole texture; the tests' uv sums treat
// the game texture as 512 texels across.
Inst quad(float material, Rect rect, Color c0, Color c1 = {}, float extra = 0, Float4 uv = { 0, 0, 1, 1 })
{
    return Inst { { rect.x, rect.y, rect.width, rect.height }, c0.array(), c1.array(), { material, 0, 1, extra }, uv };
}

// As c0 of the game quads it leaves texels as written, which the exact-pixel checks rely on.
constexpr Color white { 1, 1, 1, 1 };

}

// One EGL context and GL function table serve the whole suite; each test gets a fresh target,
// backend and renderer from make.
class GlRendering : public testing::Test {
protected:
    // On failure this keeps the error text and leaves s_context null, so make's assertion fails
    // each test with that message instead of crashing on a missing context.
    static void SetUpTestSuite()
    {
        auto context = EglContext::create();
        if (!context) {
            s_error = context.error();
            return;
        }
        // The function table is loaded through EglContext::proc_address once the context exists.
        auto gl = GlApi::load(EglContext::proc_address);
        if (!gl) {
            s_error = gl.error();
            return;
        }
        // The context is kept only after both steps succeed, so a non-null s_context also means
        // s_gl was loaded.
        s_context = std::move(context.value());
        s_gl = *gl;
    }
    // Runs after every test's TearDown, so the per-test GL objects are already gone when the
    // context is released.
    static void TearDownTestSuite() { s_context.reset(); }

    void SetUp() override { make(96, 64); }
    // Releases the per-test objects while the shared context is still alive.
    void TearDown() override
    {
        renderer.reset();
        target.reset();
    }

    // SetUp calls this at 96 by 64, and a test may call it again for another size; it drops the
    // old renderer first, together with the backend that renderer owns. If SetUp's call fails
    // fatally, gtest skips the test body.
    void make(uint32_t width, uint32_t height)
    {
        ASSERT_TRUE(s_context) << s_error;
        renderer.reset();
        auto made_target = OffscreenTarget::create(s_gl, width, height);
        ASSERT_TRUE(made_target) << made_target.error();
        target = std::move(made_target.value());
        auto made_backend = GlBackend::create(s_gl);
        ASSERT_TRUE(made_backend) << made_backend.error();
        // A raw pointer into the backend the renderer takes over on the next line; it stays valid
        // until the renderer is reset.
        backend = made_backend->get();
        renderer = std::make_unique<Renderer>(std::move(made_backend.value()));
        // Sets the frame to the target's size at time 0, so instance rectangles are given in
        // target pixels.
        renderer->begin_frame(float(width), float(height), 0);
    }

    // Draws the queued instances over the clear colour and reads the target back. If the read
    // fails it records a failure and returns an all-zero picture of the right size, so later at()
    // calls stay in bounds.
    Picture frame(std::array<float, 3> clear = { 0, 0, 0 })
    {
        renderer->render(target->target(), clear);
        auto pixels = target->read_rgba();
        EXPECT_TRUE(pixels) << pixels.error();
        return Picture { target->width(), target->height(), pixels ? *pixels : std::vector<uint8_t>(size_t(target->width()) * target->height() * 4) };
    }

    void write_game(std::vector<uint32_t> const& pixels, uint32_t width, uint32_t height)
    {
        // The row stride equals the width, so the rows are tightly packed.
        ASSERT_TRUE(renderer->write_texture(TextureSlot::Game, pixels, width, height, width));
    }

    static inline std::unique_ptr<EglContext> s_context;
    static inline GlApi s_gl;
    static inline std::string s_error;

    std::unique_ptr<OffscreenTarget> target;
    GlBackend* backend { nullptr };
    std::unique_ptr<Renderer> renderer;
};

TEST_F(GlRendering, TopLeftOfTheListIsTopLeftOfThePicture)
{
    renderer->fill({ 0, 0, 8, 8 }, Color { 1, 0, 0, 1 }, 0);
    renderer->fill({ 88, 56, 8, 8 }, Color { 0, 1, 0, 1 }, 0);
    // Texture rows run top-down and columns left-right, like the pictures written into them.
    write_game({ rgba_word(255, 0, 0), rgba_word(0, 255, 0), rgba_word(0, 0, 255), rgba_word(255, 255, 255) }, 2, 2);
    // The 2 by 2 picture covers 2 / 512 of the texture on each axis.
    float texel = 1.0f / 512;
    // The sharp quad spans x 32 to 64, so each texel covers 16 by 16 pixels: (36, 4) falls on
    // texel (0, 0), which is red, and (60, 28) on texel (1, 1), which is white.
    renderer->insts.push_back(quad(MAT_GAME, { 32, 0, 32, 32 }, white, {}, FILTER_SHARP, { 0, 0, 2 * texel, 2 * texel }));

    auto picture = frame();
    EXPECT_EQ(picture.at(3, 3), (Pixel { 255, 0, 0, 255 }));
    EXPECT_EQ(picture.at(92, 60), (Pixel { 0, 255, 0, 255 }));
    EXPECT_EQ(picture.at(92, 3), (Pixel { 0, 0, 0, 255 }));
    EXPECT_EQ(picture.at(36, 4), (Pixel { 255, 0, 0, 255 }));
    EXPECT_EQ(picture.at(60, 4), (Pixel { 0, 255, 0, 255 }));
    EXPECT_EQ(picture.at(36, 28), (Pixel { 0, 0, 255, 255 }));
    EXPECT_EQ(picture.at(60, 28), (Pixel { 255, 255, 255, 255 }));
}

TEST_F(GlRendering, EmptyFrameClearsToTheClearColour)
{
    // The clear colour times 255 gives 0.2 → 51, 0.4 → 102 and 0.6 → 153.
    auto picture = frame({ 0.2f, 0.4f, 0.6f });
    EXPECT_EQ(picture.at(0, 0), (Pixel { 51, 102, 153, 255 }));
    EXPECT_EQ(picture.at(95, 63), (Pixel { 51, 102, 153, 255 }));
    // With no instances queued, render issues no draw call.
    EXPECT_EQ(backend->draw_calls(), 0u);
}

TEST_F(GlRendering, FillEdgesCornersAndGradients)
{
    renderer->fill({ 10, 10, 20, 20 }, white, 0);
    renderer->fill({ 40.5f, 10, 20, 20 }, white, 0); // the edge through pixel centres
    renderer->fill({ 70, 10, 20, 20 }, white, 10); // a disc
    renderer->insts.push_back(quad(MAT_FILL, { 0, 40, 24, 24 }, Color { 0, 0, 0, 1 }, white));
    renderer->insts.push_back(quad(MAT_FILL_H, { 30, 40, 24, 24 }, Color { 0, 0, 0, 1 }, white));
    auto picture = frame();

    // Fully covered half a pixel inside the edge, uncovered half a pixel outside.
    EXPECT_EQ(picture.at(10, 20)[0], 255);
    // Pixel 29's centre, 29.5, lies inside the edge at 30; pixel 30's centre, 30.5, lies outside
    // it.
    EXPECT_EQ(picture.at(29, 20)[0], 255);
    EXPECT_EQ(picture.at(9, 20)[0], 0);
    EXPECT_EQ(picture.at(30, 20)[0], 0);
    // The edge at 40.5 runs through pixel 40's centre, so half the pixel is covered: about 128.
    EXPECT_NEAR(picture.at(40, 20)[0], 128, 1);
    // The disc of radius 10 leaves the quad's corner uncovered, while its centre at (80, 20) is
    // full.
    EXPECT_EQ(picture.at(70, 10)[0], 0);
    EXPECT_EQ(picture.at(80, 20)[0], 255);
    // Vertical gradient top to bottom, horizontal left to right.
    for (uint32_t step = 1; step < 24; ++step) {
        EXPECT_GT(picture.at(12, 40 + step)[0], picture.at(12, 40 + step - 1)[0]);
        EXPECT_GT(picture.at(30 + step, 52)[0], picture.at(30 + step - 1, 52)[0]);
    }
    // Every pixel of a row in the vertical gradient has the same value.
    EXPECT_EQ(picture.at(12, 40)[0], picture.at(20, 40)[0]);
}

TEST_F(GlRendering, ColoursBlendPremultiplied)
{
    renderer->fill({ 0, 0, 20, 20 }, Color { 1, 1, 1, 0.5f }, 0);
    renderer->fill({ 30, 0, 20, 20 }, Color { 0, 0, 1, 1 }, 0);
    renderer->fill({ 30, 0, 20, 20 }, Color { 1, 0, 0, 0.5f }, 0);
    // Light added over grey: brighter in the middle, the grey untouched outside the ellipse.
    renderer->fill({ 0, 30, 96, 34 }, Color { 0.25f, 0.25f, 0.25f, 1 }, 0);
    renderer->insts.push_back(quad(MAT_RADIAL, { 20, 30, 40, 34 }, Color { 1, 1, 1, 1 }, Color { 1, 1, 1, 1 }, 1));
    auto picture = frame();

    // Half-alpha white over black gives 0.5 * 255 ≈ 128.
    EXPECT_NEAR(picture.at(10, 10)[0], 128, 1);
    Pixel mixed = picture.at(40, 10);
    // Half-alpha red over opaque blue leaves half of each, about (128, 0, 128).
    EXPECT_NEAR(mixed[0], 128, 1);
    EXPECT_EQ(mixed[1], 0);
    EXPECT_NEAR(mixed[2], 128, 1);
    EXPECT_GT(picture.at(40, 47)[0], 200);
    // (80, 47) lies outside the radial quad and (21, 31) inside its corner but outside the
    // ellipse, so both keep the grey at 0.25 * 255 ≈ 64.
    EXPECT_EQ(picture.at(80, 47), (Pixel { 64, 64, 64, 255 }));
    EXPECT_EQ(picture.at(21, 31), (Pixel { 64, 64, 64, 255 }));
}

TEST_F(GlRendering, ProceduralMaterials)
{
    Color const light = Color::rgb8(200, 100, 50);
    // Shade is half of light in every channel, and green is half of red in both, so any mix of the
    // two keeps green * 2 ≈ red.
    Color const shade = Color::rgb8(100, 50, 25);
    renderer->insts.push_back(quad(MAT_WOOD, { 0, 0, 32, 32 }, light, shade, 2));
    renderer->insts.push_back(quad(MAT_WALL, { 32, 0, 64, 32 }, light, shade, 0.25f));
    renderer->insts.push_back(quad(MAT_STATIC, { 0, 32, 32, 32 }, white));
    renderer->insts.push_back(quad(MAT_PLASTIC, { 32, 32, 32, 32 }, Color::rgb8(100, 100, 100), Color::rgb8(100, 100, 100)));
    renderer->insts.push_back(quad(MAT_GLASS, { 64, 32, 32, 32 }, Color::rgb8(20, 20, 20), Color::rgb8(20, 20, 20)));
    auto picture = frame();
    renderer->time = 1;
    auto later = frame();

    // True if any pixel in the half-open box from (x0, y0) to (x1, y1) differs from its first
    // pixel.
    auto varies = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        Pixel first = picture.at(x0, y0);
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                if (picture.at(x, y) != first)
                    return true;
        return false;
    };
    // Scans wood (x below 32) and wallpaper (x 32 to 96), two pixels in from the edges; the bounds
    // work out to 100 * 0.86 - 1 = 85 and 200 * 1.08 + 1 = 217.
    for (uint32_t y = 2; y < 30; ++y) {
        for (uint32_t x = 2; x < 94; ++x) {
            // Wood and wallpaper stay between their two colours, give or take their shading.
            Pixel pixel = picture.at(x, y);
            EXPECT_GE(pixel[0], 100 * 0.86 - 1) << x << "," << y;
            EXPECT_LE(pixel[0], 200 * 1.08 + 1) << x << "," << y;
            EXPECT_NEAR(pixel[1] * 2, pixel[0], 3) << x << "," << y;
        }
    }
    EXPECT_TRUE(varies(2, 2, 30, 30));
    EXPECT_TRUE(varies(34, 2, 94, 30));
    // Snow: grey grains that change with time.
    EXPECT_TRUE(varies(2, 34, 30, 62));
    EXPECT_EQ(picture.at(10, 40)[0], picture.at(10, 40)[2]);
    // Only the renderer's time changed between the two frames, so the snow must differ.
    EXPECT_NE(picture.rgba, later.rgba);
    // Plastic: a sheen along the top edge.
    EXPECT_GT(picture.at(48, 33)[0], picture.at(48, 50)[0] + 5);
    // Glass: the reflection up and to the left.
    EXPECT_GT(picture.at(64 + 9, 32 + 7)[1], picture.at(64 + 23, 32 + 7)[1]);
}

TEST_F(GlRendering, UnknownMaterialIsMagenta)
{
    // Material 11 and the fractional 2.5 are both expected to fall back to magenta.
    renderer->insts.push_back(quad(11, { 0, 0, 16, 16 }, Color {}));
    renderer->insts.push_back(quad(2.5f, { 16, 0, 16, 16 }, Color {}));
    auto picture = frame();
    EXPECT_EQ(picture.at(8, 8), (Pixel { 255, 0, 255, 255 }));
    EXPECT_EQ(picture.at(24, 8), (Pixel { 255, 0, 255, 255 }));
}

TEST_F(GlRendering, SharpFilterKeepsTexelsCrisp)
{
    std::vector<uint32_t> checker(16);
    for (uint32_t i = 0; i < 16; ++i)
        checker[i] = (i % 4 + i / 4) % 2 ? rgba_word(255, 0, 0) : rgba_word(0, 0, 255);
    write_game(checker, 4, 4);
    float side = 4.0f / 512;
    renderer->insts.push_back(quad(MAT_GAME, { 0, 0, 64, 64 }, white, {}, 0.4f, { 0, 0, side, side }));
    auto picture = frame();
    // Sixteen pixels per texel: all but the one-pixel blend band at each texel edge are exact.
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // With 64 pixels over 4 texels, each texel covers 16 pixels; the first and last pixel
            // of each band may blend, so they are skipped.
            if (x % 16 == 0 || x % 16 == 15 || y % 16 == 0 || y % 16 == 15)
                continue;
            bool red = (x / 16 + y / 16) % 2;
            ASSERT_EQ(picture.at(x, y), red ? (Pixel { 255, 0, 0, 255 }) : (Pixel { 0, 0, 255, 255 })) << x << "," << y;
        }
    }
}

TEST_F(GlRendering, ScanlinesDarkenBetweenRows)
{
    std::vector<uint32_t> grey(8 * 8, rgba_word(102, 102, 102));
    write_game(grey, 8, 8);
    float side = 8.0f / 512;
    // Eight rows over 64 pixels gives 8 pixels per row: row r's beam centre lies at r * 8 + 4 and
    // the gap at r * 8 + 7.
    renderer->insts.push_back(quad(MAT_GAME, { 0, 0, 64, 64 }, white, {}, 1.4f, { 0, 0, side, side }));
    auto picture = frame();
    for (uint32_t row = 0; row < 8; ++row) {
        // The beam's centre gets the gain, the gap between lines stays dark.
        EXPECT_GT(picture.at(20, row * 8 + 4)[0], 130) << row;
        // The grey is 102, so above 130 at the centre means it was brightened and below 70 in the
        // gap means it was darkened.
        EXPECT_LT(picture.at(20, row * 8 + 7)[0], 70) << row;
    }
    // At strength 0 each fragment shows its nearest row unchanged.
    renderer->filter_strength = 0;
    auto flat = frame();
    for (uint32_t y = 0; y < 64; ++y)
        EXPECT_EQ(flat.at(20, y)[0], 102) << y;
}

TEST_F(GlRendering, CrtBendsAndShowsTheGrilleWhenMagnified)
{
    std::vector<uint32_t> grey(64 * 64, rgba_word(102, 102, 102));
    write_game(grey, 64, 64);
    // Eight texels across the 64-pixel quad, so each texel covers 8 by 8 pixels.
    float magnified = 8.0f / 512;
    float unmagnified = 64.0f / 512;
    renderer->insts.push_back(quad(MAT_GAME, { 0, 0, 64, 64 }, white, {}, 1.6f, { 0, 0, magnified, magnified }));
    renderer->insts.push_back(quad(MAT_GAME, { 64, 0, 32, 32 }, white, {}, FILTER_CRT, { 0, 0, unmagnified, unmagnified }));
    auto picture = frame();

    // The bent corner lies outside the picture: black, not the edge texel.
    EXPECT_EQ(picture.at(0, 0), (Pixel { 0, 0, 0, 255 }));
    EXPECT_EQ(picture.at(63, 63), (Pixel { 0, 0, 0, 255 }));
    // Near the centre, on a beam: the aperture grille favours red, green, blue in turn.
    uint32_t y = 28;
    for (uint32_t x = 30; x < 33; ++x) {
        Pixel pixel = picture.at(x, y);
        // For x = 30, 31 and 32 the favoured channel is red, green and blue in turn.
        int favoured = int(x % 3);
        for (int channel = 0; channel < 3; ++channel) {
            if (channel != favoured) {
                EXPECT_GT(pixel[favoured], pixel[channel]) << x;
            }
        }
    }
    // Unmagnified (one texel per pixel): no grille, so grey stays grey.
    Pixel small = picture.at(80, 16);
    EXPECT_EQ(small[0], small[1]);
    EXPECT_EQ(small[1], small[2]);
}

TEST_F(GlRendering, TextLandsWhereLayoutPutsIt)
{
    // Draws at size 20 with the run's top at y 5; the returned width must exceed the glyph's lit
    // span.
    float width = renderer->text(FONT_MEDIUM, 20, 10.3f, 5, white, "H");
    ASSERT_EQ(renderer->insts.size(), 1u);
    Float4 rect = renderer->insts[0].rect;
    auto picture = frame();

    // Builds the bounding box of every pixel with any red, starting empty (left past right).
    uint32_t left = 96, right = 0, top = 64, bottom = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 96; ++x)
            if (picture.at(x, y)[0] > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_LE(left, right);
    // The glyph's coverage fills its quad and nothing outside it.
    EXPECT_GE(left, uint32_t(rect[0]));
    EXPECT_LE(right, uint32_t(rect[0] + rect[2]) - 1);
    EXPECT_GE(top, uint32_t(rect[1]));
    EXPECT_LE(bottom, uint32_t(rect[1] + rect[3]) - 1);
    // The lit span comes within 3 pixels of the quad's width, so the quad is not padded far beyond
    // the glyph.
    EXPECT_GE(right - left + 3, uint32_t(rect[2]));
    // The H stands on the baseline, 20 pixels below the run's top; its stems are solid.
    EXPECT_EQ(bottom, 24u);
    // The cap top sits 0.3 em below the run's top: 5 + 20 * 0.3 = 11.
    EXPECT_NEAR(top, 5 + 20 * 0.3, 2); // Barlow's cap height is 0.7 em
    EXPECT_EQ(picture.at(left + 1, 20)[0], 255);
    EXPECT_GT(width, float(right - left));
}

TEST_F(GlRendering, AtlasClearedWhenFullIsUploadedWhole)
{
    make(64, 64);
    auto& text = renderer->text_engine();
    // The whole atlas, shrunk onto the target.
    renderer->insts.push_back(quad(MAT_GLYPH, { 0, 0, 64, 64 }, white));
    // Glyphs at size 300 take a lot of atlas space, so a few of them fill it; the first frame
    // uploads the atlas with this 'M'.
    text.glyph(FONT_MEDIUM, 'M', 300);
    frame();
    GlyphSlot slot;
    char32_t ch = '0';
    // Keeps asking for glyphs until one lands at slot (1, 1), which is taken to mean the atlas was
    // cleared, or until '~' is reached.
    do
        slot = text.glyph(FONT_MEDIUM, ch++, 300);
    while (!(slot.x == 1 && slot.y == 1) && ch < U'~');
    ASSERT_EQ(slot.y, 1u);
    auto picture = frame();

    // Only the glyph at the top-left is left; what the cleared glyphs drew is gone.
    uint32_t glyph_right = (1 + slot.w) * 64 / 1024 + 1;
    uint32_t glyph_bottom = (1 + slot.h) * 64 / 1024 + 1;
    bool glyph_seen = false;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            bool lit = picture.at(x, y)[0] > 0;
            if (x > glyph_right || y > glyph_bottom) {
                ASSERT_FALSE(lit) << x << "," << y;
            }
            glyph_seen |= lit;
        }
    }
    EXPECT_TRUE(glyph_seen);
}

TEST_F(GlRendering, InstanceBufferGrowsForLargeFrames)
{
    make(100, 50);
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            renderer->fill({ float(x), float(y), 1, 1 }, white, 0);
    auto picture = frame();
    // 100 * 50 = 5000 one-pixel fills; after this frame the instance buffer holds 8192 records.
    EXPECT_EQ(backend->instance_buffer_records(), 8192u);
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            ASSERT_EQ(picture.at(x, y)[0], 255) << x << "," << y;

    renderer->begin_frame(100, 50, 0);
    renderer->fill({ 0, 0, 1, 1 }, white, 0);
    picture = frame();
    // The one-instance frame keeps the grown buffer rather than shrinking it.
    EXPECT_EQ(backend->instance_buffer_records(), 8192u);
    EXPECT_EQ(picture.at(0, 0)[0], 255);
    EXPECT_EQ(picture.at(1, 0)[0], 0);
    // The counter adds up over the backend's life: one draw call for each of the two frames.
    EXPECT_EQ(backend->draw_calls(), 2u);
}

TEST_F(GlRendering, TestCardFrameIsOneDrawCallAndRasterisesOnce)
{
    make(1920, 1080);
    TestCard card;
    auto& text = renderer->text_engine();
    for (int frame_number = 0; frame_number < 2; ++frame_number) {
        uint64_t rasterized = text.rasterized_count();
        uint64_t draws = backend->draw_calls();
        renderer->begin_frame(1920, 1080, float(frame_number) / 60);
        card.draw(*renderer);
        // Each frame queues more instances than the renderer's initial capacity, yet it still
        // costs one draw call.
        EXPECT_GT(renderer->insts.size(), Renderer::initial_instance_capacity);
        renderer->render(target->target(), { 0, 0, 0 });
        EXPECT_EQ(backend->draw_calls(), draws + 1);
        if (frame_number > 0) {
            // The second frame finds every glyph already rasterised, so the count does not change.
            EXPECT_EQ(text.rasterized_count(), rasterized);
        }
    }
}
