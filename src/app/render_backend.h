#pragma once

// The GPU calls the renderer makes, and nothing else: the OpenGL back end draws them, a
// recording back end (tests) keeps them as data. Everything above this line is shared.

#include "app/inst.h"
#include "app/text.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorla::app {

enum class TextureSlot : uint8_t { Game, Preview };

// Where a frame is drawn: an OpenGL framebuffer (0 is the window's) and its size in pixels.
struct RenderTarget {
    uint32_t framebuffer { 0 };
    uint32_t width { 1 };
    uint32_t height { 1 };
};

// One Renderer::text call as drawn: its arguments (logical units), the renderer's scale and
// offset at the time and the width it returned.
struct TextRun {
    uint8_t font { 0 };
    float size { 0 };
    float x { 0 };
    float y { 0 };
    Color color;
    std::string_view text;
    float width { 0 };
    float scale { 1 };
    std::array<float, 2> offset {};
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // Copies whole atlas rows rows.first..rows.end-1 (1024 bytes each) into the "atlas" texture.
    virtual void upload_atlas_rows(RowRange rows, std::span<uint8_t const> atlas) = 0;
    // Replaces the instance buffer by an empty one of `records` records.
    virtual void replace_instance_buffer(uint64_t records) = 0;
    // Writes the records at the start of the instance buffer.
    virtual void upload_instances(std::span<Inst const>) = 0;
    // Writes width x height pixels (RGBA bytes in memory order, rows `stride` pixels apart)
    // at the top-left of a 512 x 512 texture. The renderer has checked the sizes.
    virtual void write_texture(TextureSlot, uint32_t width, uint32_t height, uint32_t stride, std::span<uint32_t const> pixels) = 0;
    // One pass: clear the target to `clear` with alpha 1, then, when instance_count > 0,
    // draw that many instances of the quad with these uniforms.
    virtual void draw(RenderTarget const&, Uniforms const&, std::array<float, 3> clear, uint32_t instance_count) = 0;

    // Told when a frame starts and of every text run; only a recording back end keeps them.
    virtual void frame_started() { }
    virtual void note_text_run(TextRun const&) { }
};

}
