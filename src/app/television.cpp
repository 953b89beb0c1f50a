/*
 * Draws the scene's television from back to front, so each shape lies over the ones before it:
 * shadows, cabinet, bezel, the screen's contents, glare and vignette, then the side panel's
 * grille, knobs, power light and badge. draw_tv places everything from layout.tv_body and
 * layout.tv_screen, and draw_screen chooses the screen's look from the view's kind.
 */
#include "app/television.h"

#include "app/scene_paint.h"

#include <cmath>

namespace vorla::app {

static constexpr Color black(float alpha) { return { 0, 0, 0, alpha }; }
static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b, float alpha = 1.0f) { return Color::rgb8(r, g, b, alpha); }
static constexpr Color phosphor = rgb(140, 245, 154);
static constexpr float screen_radius = 22;

// Text on the screen: a dark shadow first, then the phosphor green.
static void screen_text(Renderer& renderer, float size, float x, float y, float shadow_dx, float shadow_dy, std::string_view text)
{
    renderer.text(FONT_CONDENSED_BOLD, size, x + shadow_dx, y + shadow_dy, black(0.6f), text);
    renderer.text(FONT_CONDENSED_BOLD, size, x, y, phosphor, text);
}

// Gives the texture coordinates of the filled corner of a square texture. In a side of 2048, used
// {1024, 512} gives {0, 0, 0.5, 0.25}, so only the drawn part is stretched over the screen.
static Float4 used_part(std::array<uint32_t, 2> used)
{
    float side = float(Renderer::texture_side);
    return { 0, 0, float(used[0]) / side, float(used[1]) / side };
}

// At most one line at size 40, fitted to the screen width less 60. The result is empty when
// wrapping gives no line, and then the static view draws no title.
std::string tv_title_line(Renderer& renderer, float screen_width, std::string_view label)
{
    auto lines = wrap_design_within(renderer, FONT_CONDENSED_BOLD, 40, label, screen_width - 60, 1);
    return lines.empty() ? std::string() : std::move(lines[0]);
}

static void draw_screen(Renderer& renderer, DesignRect screen, TvView const& view)
{
    auto [sx, sy, sw, sh] = screen;
    switch (view.kind) {
    case TvView::Kind::Off:
        paint(renderer, MAT_GLASS, screen, rgb(20, 25, 23), rgb(7, 9, 8), screen_radius, one_unit);
        break;
    case TvView::Kind::Static: {
        fill(renderer, screen, rgb(5, 6, 6), screen_radius);
        paint(renderer, MAT_STATIC, screen, rgb(200, 210, 208, 0.42f), black(0), screen_radius, one_pixel);
        screen_text(renderer, 26, sx + sw - 86, sy + 24, 2, 2, "CH 3");
        if (view.label) {
            // A 92-high band across the middle of the screen: for sh 600 it starts at sy + 254.
            DesignRect band { sx, sy + (sh - 92) / 2, sw, 92 };
            fill(renderer, band, black(0.55f), 0);
            auto line = tv_title_line(renderer, sw, *view.label);
            if (!line.empty()) {
                float tw = renderer.measure(FONT_CONDENSED_BOLD, 40, line);
                screen_text(renderer, 40, sx + (sw - tw) / 2, band.y + 20, 2, 2, line);
            }
        }
        break;
    }
    case TvView::Kind::Preview:
        fill(renderer, screen, black(1), screen_radius);
        paint(renderer, MAT_PREVIEW, screen, rgb(255, 255, 255, 0.8f), black(0), screen_radius, one_pixel, FILTER_CRT, used_part(renderer.preview_used));
        if (view.label)
            screen_text(renderer, 26, sx + 26, sy + 22, 2, 2, *view.label);
        break;
    case TvView::Kind::Picture: {
        fill(renderer, screen, black(1), screen_radius);
        auto uv = used_part(renderer.game_used);
        // Fully on: the whole screen is painted, made fainter by view.dim.
        if (view.fade >= 1) {
            paint(renderer, MAT_GAME, screen, rgb(255, 255, 255, 1 - view.dim), black(0), screen_radius, one_pixel, FILTER_CRT, uv);
            break;
        }
        // Switching on: the picture opens from a bright line with an ease-out, starting 3.5
        // times too bright and settling as it opens.
        float f = std::max(view.fade, 0.0f);
        // A cubic ease-out: f 0 gives e 0, f 0.5 gives e 0.875 and f 1 gives e 1, so the picture
        // opens fast and slows at the end.
        float e = 1 - std::pow(1 - f, 3.0f);
        // Never thinner than 3, so the bright line still shows at f 0.
        float ph = std::max(sh * e, 3.0f);
        // Alpha 1 + 2.5(1 - e) runs from 3.5 at e 0 down to 1 when fully open, while the strip
        // stays centred vertically.
        paint(renderer, MAT_GAME, { sx, sy + (sh - ph) / 2, sw, ph }, rgb(255, 255, 255, 1 + 2.5f * (1 - e)), black(0), 6, one_pixel, FILTER_CRT, uv);
        radial(renderer, { sx - 30, sy - 30, sw + 60, sh + 60 }, rgb(232, 244, 255, 0.25f * (1 - e)), rgb(232, 244, 255, 0), Light::Additive);
        break;
    }
    }
}

void draw_tv(Renderer& renderer, SceneLayout const& layout, TvView const& view)
{
    auto const& screen = layout.tv_screen;
    auto const& body = layout.tv_body;
    auto [sx, sy, sw, sh] = screen;
    auto [bx, by, bw, bh] = body;

    fill(renderer, { bx + 10, by + 30, bw, bh - 10 }, black(0.55f), 30, soft(50));
    fill(renderer, { bx + 20, by + bh - 14, bw - 40, 20 }, black(0.7f), 10, soft(14));
    paint(renderer, MAT_PLASTIC, body, rgb(36, 32, 29), rgb(21, 19, 17), 30, one_unit);
    fill(renderer, { bx + 6, by + 4, bw - 12, 26 }, rgb(255, 255, 255, 0.07f), rgb(255, 255, 255, 0), 24);
    fill(renderer, { sx - 19, sy - 19, sw + 38, sh + 38 }, rgb(11, 10, 9), rgb(44, 39, 36), 30);
    fill(renderer, { sx - 16, sy - 16, sw + 32, sh + 32 }, rgb(18, 17, 16), rgb(26, 23, 21), 26);

    draw_screen(renderer, screen, view);

    radial(renderer, { sx - 60, sy - 80, 0.9f * sw, 0.75f * sh }, rgb(255, 241, 220, 0.07f), rgb(255, 241, 220, 0), Light::Additive);
    float margin = 0.12f * sw;
    // Darkens towards the edges: the radial runs from clear at its centre to half black, over an
    // area 12% of the screen width larger on every side.
    radial(renderer, { sx - margin, sy - margin, sw + 2 * margin, sh + 2 * margin }, black(0), black(0.5f), Light::Plain);

    // The side panel between the screen and the cabinet's right edge.
    float panel = (bx + bw) - (sx + sw);
    // The grille is the panel width less 34, at most 60, centred in the panel and moved 4 to the
    // left. A panel of 80 gives gw 46, with gx at sx + sw + 13.
    float gw = std::min(panel - 34, 60.0f);
    float gx = sx + sw + (panel - gw) / 2 - 4;
    // Slots are 15 apart and fill about 45% of the screen height: sh 610 gives 274.5 / 15 = 18.3,
    // so 18 slots starting at sy + 28.
    int slots = int(std::floor(0.45f * sh / 15));
    for (int i = 0; i < slots; ++i) {
        float gy = sy + 28 + 15 * float(i);
        fill(renderer, { gx, gy, gw, 6 }, rgb(8, 7, 7, 0.9f), 3);
        fill(renderer, { gx, gy + 6, gw, 1.5f }, rgb(255, 255, 255, 0.05f), 1);
    }

    // Knob diameter: a gw of 60 and a gw of 46 both give 40, since gw is capped at 44 first.
    float d = std::min(gw, 44.0f) - 4;
    float kx = gx + (gw - d) / 2;
    struct Knob {
        float y;
        float angle; // radians, clockwise from twelve o'clock
    };
    Knob const knobs[] = { { sy + 0.6f * sh, 0.6f }, { sy + 0.76f * sh, -0.9f } };
    for (auto const& knob : knobs) {
        fill(renderer, { kx, knob.y, d, d }, black(0.7f), d / 2, soft(8));
        fill(renderer, { kx, knob.y, d, d }, rgb(74, 69, 65), rgb(28, 26, 24), d / 2);
        fill(renderer, { kx + 6, knob.y + 6, d - 12, d - 12 }, rgb(42, 39, 37), rgb(59, 55, 52), (d - 12) / 2);
        // The indicator dot sits 0.24 d from the knob's centre. y subtracts the cosine because
        // screen y grows downward, so angle 0 puts the dot straight above the centre and 0.6 turns
        // it to the right.
        float px = kx + d / 2 + 0.24f * d * std::sin(knob.angle);
        float py = knob.y + d / 2 - 0.24f * d * std::cos(knob.angle);
        fill(renderer, { px - 2, py - 2, 4, 4 }, rgb(216, 208, 196, 0.8f), 2);
    }

    float kc = kx + d / 2;
    float light_y = sy + 0.94f * sh;
    // The power light is dark red when off and lit with a glow in every other view.
    if (view.kind == TvView::Kind::Off) {
        fill(renderer, { kc - 5, light_y, 10, 10 }, rgb(58, 20, 16), 5);
    } else {
        radial(renderer, { kc - 19, light_y - 14, 38, 38 }, rgb(255, 74, 42, 0.55f), rgb(255, 74, 42, 0), Light::Additive);
        fill(renderer, { kc - 5, light_y, 10, 10 }, rgb(255, 106, 74), 5);
    }

    static constexpr std::string_view badge = "VORLA";
    float tw = renderer.measure(FONT_CONDENSED_BOLD, 18, badge);
    renderer.text(FONT_CONDENSED_BOLD, 18, sx + (sw - tw) / 2, by + bh - 40, rgb(185, 178, 168, 0.55f), badge);
}

}
