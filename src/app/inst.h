#pragma once

// The renderer's one drawing primitive and its uniform block, laid out exactly as the
// scene shader reads them.

#include <array>
#include <cstdint>

namespace vorla::app {

using Float4 = std::array<float, 4>;

// One instanced quad. Positions are device pixels from the target's top-left, y down;
// colours are straight (not premultiplied) RGBA in 0..1.
struct Inst {
    Float4 rect; // x, y, width, height
    Float4 c0;
    Float4 c1;
    Float4 p; // material, corner radius, feather, extra
    Float4 uv; // left u, top v, right u, bottom v
};
static_assert(sizeof(Inst) == 80);

struct Uniforms {
    std::array<float, 2> screen;
    float time;
    float filter_strength;
    std::array<float, 2> game_size;
    std::array<float, 2> preview_size;
};
static_assert(sizeof(Uniforms) == 32);

// Material numbers, compared exactly with p[0] by the shader; any other number draws magenta.
inline constexpr float MAT_FILL = 0; // vertical gradient c0 (top) to c1 (bottom)
inline constexpr float MAT_GLYPH = 1; // atlas coverage times c0
inline constexpr float MAT_GAME = 2; // the "game" texture; extra = filter
inline constexpr float MAT_WOOD = 3; // extra = seed
inline constexpr float MAT_WALL = 4; // extra = stripe scale
inline constexpr float MAT_STATIC = 5;
inline constexpr float MAT_RADIAL = 6; // extra 1 = additive light
inline constexpr float MAT_PREVIEW = 7; // the "preview" texture; extra = filter
inline constexpr float MAT_PLASTIC = 8;
inline constexpr float MAT_FILL_H = 9; // horizontal gradient c0 (left) to c1 (right)
inline constexpr float MAT_GLASS = 10;

// Screen filters, the extra value of MAT_GAME and MAT_PREVIEW.
inline constexpr float FILTER_SHARP = 0;
inline constexpr float FILTER_SCANLINES = 1;
inline constexpr float FILTER_CRT = 2;

// A rectangle in logical units.
struct Rect {
    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };
};

// Straight RGBA in 0..1.
struct Color {
    float r { 0 };
    float g { 0 };
    float b { 0 };
    float a { 1 };

    // The drawing code writes colours as 8-bit components with a 0..1 alpha.
    static constexpr Color rgb8(uint8_t red, uint8_t green, uint8_t blue, float alpha = 1.0f)
    {
        return { float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, alpha };
    }
    constexpr Float4 array() const { return { r, g, b, a }; }
    bool operator==(Color const&) const = default;
};

}
