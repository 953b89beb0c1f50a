/*
 * Turns design-unit drawing calls into renderer instances, and wraps text at the pixel size it
 * will be drawn.
 */
#include "app/scene_paint.h"

#include "app/wrap_text.h"

namespace vorla::app {

// Position and size are multiplied by the scale and shifted by the offset, and the radius scales
// the same way. At scale 2 with offset (5, 0), the design rect (10, 20, 30, 40) becomes (25, 40,
// 60, 80).
void paint(Renderer& renderer, float material, DesignRect rect, Color c0, Color c1, float radius, Feather feather, float extra, Float4 uv)
{
    float s = renderer.scale;
    renderer.insts.push_back(Inst {
        { rect.x * s + renderer.offset[0], rect.y * s + renderer.offset[1], rect.w * s, rect.h * s },
        c0.array(),
        c1.array(),
        { material, radius * s, feather.pixels(s), extra },
        uv,
    });
}

void paint_pixels(Renderer& renderer, float material, Float4 rect, Color c0, Color c1, float radius, float feather, float extra)
{
    renderer.insts.push_back(Inst { rect, c0.array(), c1.array(), { material, radius, feather, extra }, whole_texture });
}

std::vector<std::string> wrap_design(Renderer& renderer, uint8_t font, float size, std::string_view text, float max_width)
{
    float s = renderer.scale;
    return wrap_text(renderer.text_engine(), font, size * s, text, max_width * s);
}

std::vector<std::string> wrap_design_within(Renderer& renderer, uint8_t font, float size, std::string_view text, float max_width, size_t max_lines)
{
    float s = renderer.scale;
    auto& fonts = renderer.text_engine();
    return wrap_within([&](std::string_view run) { return fonts.measure(font, size * s, run); }, text, max_width * s, max_lines);
}

}
