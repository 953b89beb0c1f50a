/*
 * Collects a frame's quads in insts, converting logical rectangles and text to pixels through
 * scale and offset. render then sends dirty atlas rows, the instance records and the uniforms to
 * the back end and issues one draw. The instance buffer only grows, and its capacity is tracked
 * here.
 */
#include "app/renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorla::app {

Renderer::Renderer(std::unique_ptr<RenderBackend> backend)
    : m_backend(std::move(backend))
{
    insts.reserve(initial_instance_capacity);
    m_glyph_scratch.reserve(256);
}

void Renderer::begin_frame(float width, float height, float time_seconds)
{
    insts.clear();
    screen_size = { width, height };
    time = time_seconds;
    m_backend->frame_started();
}

void Renderer::fill(Rect rect, Color color, float radius)
{
    insts.push_back(Inst {
        { rect.x * scale + offset[0], rect.y * scale + offset[1], rect.width * scale, rect.height * scale },
        color.array(),
        color.array(),
        // A feather of one pixel at any sensible scale: soft edges stay one pixel wide.
        { MAT_FILL, radius * scale, scale * (1.0f / std::max(scale, 0.01f)), 0 },
        { 0, 0, 1, 1 },
    });
}

float Renderer::text(uint8_t font, float size, float x, float y, Color color, std::string_view string)
{
    // Text is laid out at its pixel size, which is at least 1, and the width is divided back by
    // scale. For example, size 12 at scale 2 lays out at 24 pixels, and a run 100 pixels wide
    // returns 50.
    float pixel_size = std::max(size * scale, 1.0f);
    float origin_x = x * scale + offset[0];
    float origin_y = y * scale + offset[1];
    m_glyph_scratch.clear();
    float width = m_text.layout(font, pixel_size, string, m_glyph_scratch);
    for (auto const& glyph : m_glyph_scratch) {
        // Glyph origins are rounded to whole pixels; their sizes are not scaled again, because
        // layout already worked in pixels.
        insts.push_back(Inst {
            { std::round(origin_x + glyph.x), std::round(origin_y + glyph.y), glyph.w, glyph.h },
            color.array(),
            color.array(),
            { MAT_GLYPH, 0, 0, 0 },
            { glyph.u0, glyph.v0, glyph.u1, glyph.v1 },
        });
    }
    float logical_width = width / scale;
    m_backend->note_text_run(TextRun { font, size, x, y, color, string, logical_width, scale, offset });
    return logical_width;
}

float Renderer::measure(uint8_t font, float size, std::string_view string)
{
    return m_text.measure(font, std::max(size * scale, 1.0f), string) / scale;
}

bool Renderer::write_texture(TextureSlot slot, std::span<uint32_t const> pixels, uint32_t width, uint32_t height, uint32_t stride)
{
    if (width == 0 || height == 0 || width > texture_side || height > texture_side || stride < width)
        return false;
    // The last row needs only width pixels, not a full stride. For example, 3 rows of width 4 and
    // stride 6 need 2 * 6 + 4 = 16 pixels.
    uint64_t needed = uint64_t(height - 1) * stride + width;
    if (pixels.size() < needed)
        return false;
    m_backend->write_texture(slot, width, height, stride, pixels);
    return true;
}

void Renderer::render(RenderTarget const& target, std::array<float, 3> clear_color)
{
    if (auto dirty = m_text.take_dirty()) {
        // Rows past the atlas are cut off, and an empty or inverted range uploads nothing.
        uint32_t end = std::min(dirty->end, Text::atlas_side);
        if (end > dirty->first)
            m_backend->upload_atlas_rows(RowRange { dirty->first, end }, m_text.atlas());
    }
    if (insts.size() > m_instance_capacity) {
        // For example, 5000 instances grow the buffer to 8192, so a few more quads on the next
        // frame do not replace it again.
        m_instance_capacity = std::bit_ceil(uint64_t(insts.size()));
        m_backend->replace_instance_buffer(m_instance_capacity);
    }
    if (!insts.empty())
        m_backend->upload_instances(insts);
    Uniforms uniforms {
        screen_size,
        time,
        filter_strength,
        { float(texture_side), float(texture_side) },
        { float(texture_side), float(texture_side) },
    };
    // The count is clamped to what the back end's 32-bit draw count can hold.
    auto count = uint32_t(std::min<uint64_t>(insts.size(), UINT32_MAX));
    m_backend->draw(target, uniforms, clear_color, count);
}

}
