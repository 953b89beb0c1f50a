/*
 * Drives the renderer through a recording backend: fill and text turn logical coordinates into
 * instances via scale and offset, begin_frame resets the frame, and render hands instances,
 * uniforms and new atlas glyphs to the backend, whose log the tests inspect. write_texture refuses
 * pixel views that do not fit the stated size and stride.
 */
#include "app/renderer.h"
#include "support/recording_backend.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vorla::app;
using vorla::test::RecordingRenderer;

TEST(Renderer, FillScalesPositionRadiusButNotTheFeather)
{
    RecordingRenderer recording;
    auto& renderer = recording.renderer;
    renderer.scale = 2;
    renderer.offset = { 10, 20 };
    // With scale 2 and offset (10, 20) the rect (1, 2, 30, 40) becomes (12, 24, 60, 80) and the
    // radius 6 becomes 12, while the feather stays 1.
    renderer.fill({ 1, 2, 30, 40 }, Color { 0.1f, 0.2f, 0.3f, 0.4f }, 6);
    renderer.scale = 0.001f;
    renderer.offset = { 0, 0 };
    renderer.fill({ 0, 0, 1000, 1000 }, Color {}, 0);

    ASSERT_EQ(renderer.insts.size(), 2u);
    Inst const& inst = renderer.insts[0];
    EXPECT_EQ(inst.rect, (Float4 { 12, 24, 60, 80 }));
    EXPECT_EQ(inst.c0, (Float4 { 0.1f, 0.2f, 0.3f, 0.4f }));
    EXPECT_EQ(inst.c1, inst.c0);
    EXPECT_EQ(inst.p, (Float4 { MAT_FILL, 12, 1, 0 }));
    EXPECT_EQ(inst.uv, (Float4 { 0, 0, 1, 1 }));
    // Below a scale of 0.01 the feather shrinks with the scale.
    EXPECT_FLOAT_EQ(renderer.insts[1].p[2], 0.1f);
}

TEST(Renderer, TextPlacesGlyphsAndReturnsLogicalWidth)
{
    RecordingRenderer recording;
    auto& renderer = recording.renderer;
    auto& text = renderer.text_engine();
    renderer.begin_frame(800, 600, 0);
    renderer.scale = 2;
    renderer.offset = { 0.25f, 0 };
    // Size 10 at scale 2 is laid out at 20 pixels, and the origin (5, 7) lands at (10.25, 14),
    // which the glyph rects below add to each quad's offset before rounding.
    float width = renderer.text(FONT_SEMIBOLD, 10, 5, 7, Color { 1, 1, 1, 1 }, "Hi");

    std::vector<GlyphQuad> quads;
    float pixels = text.layout(FONT_SEMIBOLD, 20, "Hi", quads);
    EXPECT_FLOAT_EQ(width, pixels / 2);
    EXPECT_FLOAT_EQ(renderer.measure(FONT_SEMIBOLD, 10, "Hi"), width);
    ASSERT_EQ(renderer.insts.size(), quads.size());
    for (size_t i = 0; i < quads.size(); ++i) {
        Inst const& inst = renderer.insts[i];
        // Whole pixels, so glyphs are sampled texel for texel.
        EXPECT_EQ(inst.rect[0], std::round(10.25f + quads[i].x));
        EXPECT_EQ(inst.rect[1], std::round(14 + quads[i].y));
        EXPECT_EQ(inst.rect[2], quads[i].w);
        EXPECT_EQ(inst.p, (Float4 { MAT_GLYPH, 0, 0, 0 }));
        EXPECT_EQ(inst.uv, (Float4 { quads[i].u0, quads[i].v0, quads[i].u1, quads[i].v1 }));
    }
    ASSERT_EQ(recording.log->text_runs.size(), 1u);
    EXPECT_EQ(recording.log->text_runs[0].text, "Hi");
    EXPECT_EQ(recording.log->text_runs[0].width, width);

    // Below one pixel the run is laid out at one pixel.
    uint64_t rasterized = text.rasterized_count();
    renderer.scale = 1;
    // Half a pixel is laid out at one pixel, so looking up 'x' at size 1 afterwards finds the
    // glyph this call made, and the count rises by exactly one.
    renderer.text(FONT_MEDIUM, 0.5f, 0, 0, Color {}, "x");
    text.glyph(FONT_MEDIUM, 'x', 1);
    EXPECT_EQ(text.rasterized_count(), rasterized + 1);
    // A new frame drops the text runs logged for the last.
    renderer.begin_frame(800, 600, 0);
    EXPECT_TRUE(recording.log->text_runs.empty());
}

TEST(Renderer, RenderUploadsWhatChangedAndDraws)
{
    RecordingRenderer recording;
    auto& renderer = recording.renderer;
    auto const& log = *recording.log;

    // An empty frame still clears the target.
    renderer.begin_frame(640, 360, 1.5f);
    renderer.filter_strength = 0.25f;
    // With the first argument empty, both size uniforms come out 512 by 512.
    renderer.render({}, { 0.1f, 0.2f, 0.3f });
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].instance_count, 0u);
    EXPECT_EQ(log.draws[0].clear, (std::array<float, 3> { 0.1f, 0.2f, 0.3f }));
    Uniforms const& uniforms = log.draws[0].uniforms;
    EXPECT_EQ(uniforms.screen, (std::array<float, 2> { 640, 360 }));
    EXPECT_EQ(uniforms.time, 1.5f);
    EXPECT_EQ(uniforms.filter_strength, 0.25f);
    EXPECT_EQ(uniforms.game_size, (std::array<float, 2> { 512, 512 }));
    EXPECT_EQ(uniforms.preview_size, (std::array<float, 2> { 512, 512 }));
    EXPECT_TRUE(log.atlas_uploads.empty());

    // New glyphs go up once.
    renderer.text(FONT_MEDIUM, 20, 0, 0, Color {}, "A");
    renderer.render({}, { 0, 0, 0 });
    // The second render finds no new glyphs, so the atlas is uploaded once.
    renderer.render({}, { 0, 0, 0 });
    ASSERT_EQ(log.atlas_uploads.size(), 1u);
    EXPECT_EQ(log.atlas_uploads[0].first, 1u);
    EXPECT_EQ(log.last_drawn.size(), 1u);

    // The instance buffer grows to the next power of two and never shrinks.
    renderer.begin_frame(640, 360, 0);
    for (int i = 0; i < 4097; ++i)
        renderer.fill({ 0, 0, 1, 1 }, Color {}, 0);
    renderer.render({}, { 0, 0, 0 });
    // The next power of two at or above 4097 is 8192, the size of the one buffer replacement.
    EXPECT_EQ(log.buffer_replacements, (std::vector<uint64_t> { 8192 }));
    EXPECT_EQ(log.draws.back().instance_count, 4097u);
    EXPECT_EQ(log.last_drawn.size(), 4097u);
    renderer.begin_frame(640, 360, 0);
    renderer.fill({ 0, 0, 1, 1 }, Color {}, 0);
    renderer.render({}, { 0, 0, 0 });
    EXPECT_EQ(log.buffer_replacements.size(), 1u);
    EXPECT_EQ(renderer.instance_capacity(), 8192u);
}

TEST(Renderer, TextureWritesAreChecked)
{
    RecordingRenderer recording;
    auto& renderer = recording.renderer;
    std::vector<uint32_t> pixels(512 * 512 + 16, 0x11223344);
    struct Case {
        uint32_t width, height, stride;
        size_t available;
        bool written;
    };
    // A write needs (height - 1) * stride + width pixels, so 4 by 2 at stride 8 needs 12: 12
    // passes and 11 fails. A stride below the width, a zero width and a side over 512 are refused.
    Case const cases[] = {
        { 4, 2, 8, 12, true }, // the last row needs only its width
        { 4, 2, 8, 11, false },
        { 4, 2, 3, 100, false },
        { 0, 2, 8, 100, false },
        { 512, 512, 512, 512 * 512, true },
        { 513, 1, 513, 600, false },
        { 1, 513, 1, 600, false },
    };
    for (auto const& test : cases) {
        std::span<uint32_t const> view(pixels.data(), test.available);
        EXPECT_EQ(renderer.write_texture(TextureSlot::Preview, view, test.width, test.height, test.stride), test.written)
            << test.width << "x" << test.height << " stride " << test.stride;
    }
    ASSERT_EQ(recording.log->texture_writes.size(), 2u);
    // The first accepted write records 4 * 2 = 8 pixels, without the gap of each stride.
    EXPECT_EQ(recording.log->texture_writes[0].pixels.size(), 8u);
    EXPECT_EQ(recording.log->texture_writes[0].slot, TextureSlot::Preview);
}
