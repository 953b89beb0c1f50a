#pragma once

// Everything the program shows goes through one Renderer: a list of instanced quads (`Inst`)
// and text runs laid out over the glyph atlas, drawn in one pass per frame.
//
// Per frame: begin_frame (empties `insts`, sets the screen size and time), let the front end
// draw (fill, text, direct pushes to `insts`, texture writes), then render.

#include "app/inst.h"
#include "app/render_backend.h"
#include "app/text.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vorla::app {

class Renderer {
public:
    static constexpr uint32_t texture_side = 512; // "game" and "preview"
    static constexpr uint64_t initial_instance_capacity = 4096;

    explicit Renderer(std::unique_ptr<RenderBackend>);

    void begin_frame(float width, float height, float time_seconds);

    // A rounded rectangle (MAT_FILL) in logical units.
    void fill(Rect, Color, float radius);
    // A text run with its origin (the top-left of the line) at x, y in logical units; returns
    // its width in logical units.
    float text(uint8_t font, float size, float x, float y, Color, std::string_view);
    // The width `text` would return for the same arguments.
    float measure(uint8_t font, float size, std::string_view);

    // Copies width x height pixels (RGBA bytes in memory order, rows `stride` pixels apart)
    // to the top-left of the texture. Nothing is written, and false returned, when a side is
    // 0 or above 512, the stride is below the width, or `pixels` is too short.
    bool write_texture(TextureSlot, std::span<uint32_t const> pixels, uint32_t width, uint32_t height, uint32_t stride);

    // Uploads what changed and draws `insts` into the target after clearing it.
    void render(RenderTarget const&, std::array<float, 3> clear_color);

    Text& text_engine() { return m_text; }
    RenderBackend& backend() { return *m_backend; }
    uint64_t instance_capacity() const { return m_instance_capacity; }

    std::vector<Inst> insts;
    std::array<float, 2> screen_size { 1, 1 };
    std::array<uint32_t, 2> game_used { 1, 1 };
    std::array<uint32_t, 2> preview_used { 1, 1 };
    float scale { 1 }; // logical to pixels, for fill and text
    std::array<float, 2> offset { 0, 0 }; // pixels, added after scaling
    float time { 0 };
    float filter_strength { 1 };

private:
    std::unique_ptr<RenderBackend> m_backend;
    Text m_text;
    std::vector<GlyphQuad> m_glyph_scratch;
    uint64_t m_instance_capacity { initial_instance_capacity };
};

}
