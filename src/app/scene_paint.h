#pragma once

// Painting in the room's design units: every quad goes through the renderer's scale and
// offset, corner radii and soft edges scale with the room, and a one-pixel feather stays
// one window pixel at any scale.

#include "app/renderer.h"
#include "app/scene_layout.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::app {

// The soft edge of a quad: a number of window pixels, or of design units.
struct Feather {
    enum class Unit : uint8_t { Pixel, Design };
    Unit unit { Unit::Pixel };
    float amount { 1 };

    float pixels(float scale) const
    {
        // One pixel is stored as s x (1 / s) so that it matches the renderer's own fills.
        return unit == Unit::Pixel ? amount * scale * (1.0f / std::max(scale, 0.01f)) : amount * scale;
    }
};

inline constexpr Feather one_pixel { Feather::Unit::Pixel, 1 };
inline constexpr Feather soft(float units) { return { Feather::Unit::Design, units }; }
inline constexpr Feather one_unit = soft(1);
inline constexpr Feather no_feather = soft(0);

inline constexpr Float4 whole_texture { 0, 0, 1, 1 };

inline constexpr Color with_alpha(Color color, float alpha) { return { color.r, color.g, color.b, alpha }; }

// x² (3 − 2x) with x clamped to 0..1.
inline float smoothstep01(float x)
{
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// One quad of any material in design units.
void paint(Renderer&, float material, DesignRect, Color c0, Color c1, float radius, Feather, float extra = 0, Float4 uv = whole_texture);

// A vertical gradient, top to bottom (a single colour when both are the same).
inline void fill(Renderer& renderer, DesignRect rect, Color top, Color bottom, float radius, Feather feather = one_pixel)
{
    paint(renderer, MAT_FILL, rect, top, bottom, radius, feather);
}
inline void fill(Renderer& renderer, DesignRect rect, Color color, float radius, Feather feather = one_pixel)
{
    paint(renderer, MAT_FILL, rect, color, color, radius, feather);
}

// An elliptical glow from the centre colour to the edge colour; additive light adds to what
// lies below instead of covering it.
enum class Light : uint8_t { Plain, Additive };
inline void radial(Renderer& renderer, DesignRect rect, Color centre, Color edge, Light light)
{
    paint(renderer, MAT_RADIAL, rect, centre, edge, 0, no_feather, light == Light::Additive ? 1.0f : 0.0f);
}

// Word wrap measured at the pixel size a text is drawn at: a size and a maximum width in
// design units.
std::vector<std::string> wrap_design(Renderer&, uint8_t font, float size, std::string_view text, float max_width);
// The same kept to at most `max_lines` lines that each fit: long words broken, the last line
// cut with an ellipsis when text is left over.
std::vector<std::string> wrap_design_within(Renderer&, uint8_t font, float size, std::string_view text, float max_width, size_t max_lines);

// A quad in window pixels, whatever the renderer's scale and offset.
void paint_pixels(Renderer&, float material, Float4 rect, Color c0, Color c1, float radius, float feather, float extra = 0);

}
