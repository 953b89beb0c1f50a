/*
 * Draws a fixed test card through the renderer and shows the input it has received in a status
 * line. The constructor builds the two source pictures once. Each draw uploads them to the game
 * and preview texture slots and sets a scale and offset that fit the 1920 x 1080 design into the
 * screen. It then pushes the sections one after another in design units, and returns to target
 * pixels for the touch controls and the tap marker. The input methods only update fields that
 * draw_status prints on the next draw.
 */
#include "support/test_card.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

namespace vorla::app {

static constexpr Color warm = Color::rgb8(242, 230, 208);
static constexpr Color dark = Color::rgb8(20, 16, 13);

// memcpy places R, G, B and A in memory order whatever the machine's byte order, which a shifted
// word would not.
static uint32_t rgba(uint8_t r, uint8_t g, uint8_t b)
{
    // Bytes R, G, B, A in memory order.
    uint8_t const bytes[4] = { r, g, b, 255 };
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

std::vector<uint32_t> TestCard::game_picture()
{
    static constexpr uint8_t bars[8][3] = {
        { 255, 255, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 0, 255, 0 },
        { 255, 0, 255 }, { 255, 0, 0 }, { 0, 0, 255 }, { 0, 0, 0 },
    };
    std::vector<uint32_t> pixels(size_t(picture_width) * picture_height);
    for (uint32_t y = 0; y < picture_height; ++y) {
        for (uint32_t x = 0; x < picture_width; ++x) {
            uint32_t pixel;
            // The outermost ring of pixels is white, forming the frame.
            if (x == 0 || y == 0 || x == picture_width - 1 || y == picture_height - 1)
                pixel = rgba(255, 255, 255);
            else if (y < picture_height / 2) {
                // Eight bars across 64 pixels: x * 8 / 64 maps x 0 to 7 to bar 0 and x 56 to 63 to
                // bar 7.
                auto const& bar = bars[x * 8 / picture_width];
                pixel = rgba(bar[0], bar[1], bar[2]);
            } else
                pixel = (x + y) % 2 ? rgba(230, 230, 230) : rgba(25, 25, 25);
            pixels[size_t(y) * picture_width + x] = pixel;
        }
    }
    return pixels;
}

TestCard::TestCard()
    : m_game_picture(game_picture())
{
    // The preview fixture: a 32 x 24 gradient, so the two textures are told apart.
    m_preview_picture.resize(32 * 24);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            m_preview_picture[y * 32 + x] = rgba(uint8_t(x * 8), uint8_t(y * 10), 160);
    // clear() in draw_status keeps this capacity from one frame to the next.
    m_status.reserve(256);
}

void TestCard::update(float)
{
    ++m_frames;
}

void TestCard::key(core::Key key, bool pressed, bool, bool)
{
    // Only a press changes the shown key, but any key event, press or release, switches the mode
    // to keyboard.
    if (pressed)
        m_last_key = core::key_variant_name(key);
    m_input_mode = InputMode::Keyboard;
}

void TestCard::pointer_down(uint64_t, float x, float y)
{
    m_input_mode = InputMode::Touch;
    // The tap is kept in target pixels; draw marks it after resetting the scale to 1.
    m_last_tap = std::array<float, 2> { x, y };
}

void TestCard::pointer_up(uint64_t, float, float) { }

void TestCard::import_paths(std::vector<std::filesystem::path> const& paths)
{
    // Counts the paths, not the calls.
    m_imports += paths.size();
}

// A direct instance in logical units, placed like Renderer::fill places its quads.
static void push(Renderer& renderer, float material, Rect rect, Color c0, Color c1, float radius, float extra,
    Float4 uv = { 0, 0, 1, 1 })
{
    // Maps design units to target pixels with the renderer's current scale and offset: at scale
    // 0.5 and offset (0, 60), a rect at (100, 100) lands at (50, 110). The radius is scaled too,
    // while extra and the UVs pass through unchanged.
    float s = renderer.scale;
    renderer.insts.push_back(Inst {
        { rect.x * s + renderer.offset[0], rect.y * s + renderer.offset[1], rect.width * s, rect.height * s },
        c0.array(),
        c1.array(),
        { material, radius * s, 1, extra },
        uv,
    });
}

void TestCard::draw(Renderer& renderer)
{
    float width = renderer.screen_size[0];
    float height = renderer.screen_size[1];
    // The smaller ratio fits the whole design and centres the other axis. For example, on 1280 x
    // 1024 the scale is min(0.667, 0.948) = 0.667, the design is 720 high, and the vertical offset
    // is (1024 - 720) / 2 = 152.
    float scale = std::min(width / design_width, height / design_height);
    renderer.scale = scale;
    renderer.offset = { (width - design_width * scale) / 2, (height - design_height * scale) / 2 };
    renderer.filter_strength = 1.0f;

    // The used size changes only when the upload succeeds; otherwise draw_filters reads the value
    // already held.
    if (renderer.write_texture(TextureSlot::Game, m_game_picture, picture_width, picture_height, picture_width))
        renderer.game_used = { picture_width, picture_height };
    if (renderer.write_texture(TextureSlot::Preview, m_preview_picture, 32, 24, 32))
        renderer.preview_used = { 32, 24 };

    // The background covers the whole design and is pushed before every other quad.
    push(renderer, MAT_WALL, { 0, 0, design_width, design_height }, Color::rgb8(70, 52, 40), Color::rgb8(95, 72, 55), 0, 1);
    renderer.text(FONT_SEMIBOLD, 44, 60, 34, warm, "Vorla test card");

    draw_materials(renderer);
    draw_filters(renderer);
    draw_text(renderer);
    draw_blending(renderer);
    draw_field(renderer);
    draw_status(renderer);

    // Switches back to target pixels, because draw_touch and the tap marker work from screen_size
    // directly.
    renderer.scale = 1;
    renderer.offset = { 0, 0 };
    if (m_input_mode == InputMode::Touch)
        draw_touch(renderer);
    if (m_last_tap)
        renderer.fill({ (*m_last_tap)[0] - 12, (*m_last_tap)[1] - 12, 24, 24 }, Color { 1, 1, 1, 0.6f }, 12);
}

void TestCard::draw_materials(Renderer& renderer)
{
    struct Swatch {
        char const* label;
        float material;
        Color c0;
        Color c1;
        float extra;
        bool dark_backing;
    };
    // UVs as a share of 512: the game picture spans 64 / 512 = 0.125 across and 48 / 512 = 0.09375
    // down.
    float const game_u = float(picture_width) / 512, game_v = float(picture_height) / 512;
    Swatch const swatches[] = {
        { "fill", MAT_FILL, Color::rgb8(217, 73, 58), Color::rgb8(143, 34, 25), 0, false },
        { "glyph", MAT_GLYPH, warm, warm, 0, true },
        { "game", MAT_GAME, Color { 1, 1, 1, 1 }, Color { 0, 0, 0, 0 }, FILTER_SHARP, false },
        { "wood", MAT_WOOD, Color::rgb8(150, 98, 56), Color::rgb8(82, 50, 26), 3, false },
        { "wall", MAT_WALL, Color::rgb8(130, 108, 86), Color::rgb8(92, 70, 54), 0.5f, false },
        { "static", MAT_STATIC, Color { 1, 1, 1, 1 }, Color {}, 0, false },
        { "radial", MAT_RADIAL, Color::rgb8(255, 210, 140, 1), Color::rgb8(255, 160, 60, 0), 1, true },
        { "preview", MAT_PREVIEW, Color { 1, 1, 1, 1 }, Color { 0, 0, 0, 0 }, FILTER_SHARP, false },
        { "plastic", MAT_PLASTIC, Color::rgb8(72, 72, 80), Color::rgb8(30, 30, 34), 0, false },
        { "fill h", MAT_FILL_H, Color::rgb8(40, 90, 200), Color::rgb8(230, 230, 240), 0, false },
        { "glass", MAT_GLASS, Color::rgb8(30, 36, 34), Color::rgb8(8, 10, 10), 0, false },
        { "other", 11, Color {}, Color {}, 0, false },
    };
    // Twelve swatches 152 apart starting at 60: the last spans 1732 to 1872, inside the 1920
    // design.
    float x = 60;
    for (auto const& swatch : swatches) {
        Rect rect { x, 120, 140, 140 };
        // Swatches flagged dark_backing get a dark rounded square under them first.
        if (swatch.dark_backing)
            renderer.fill(rect, dark, 10);
        Float4 uv { 0, 0, 1, 1 };
        if (swatch.material == MAT_GLYPH)
            uv = { 0, 0, 0.125f, 0.125f }; // the corner of the atlas where packing starts
        else if (swatch.material == MAT_GAME)
            uv = { 0, 0, game_u, game_v };
        else if (swatch.material == MAT_PREVIEW)
            uv = { 0, 0, 32.0f / 512, 24.0f / 512 };
        push(renderer, swatch.material, rect, swatch.c0, swatch.c1, 10, swatch.extra, uv);
        renderer.text(FONT_MEDIUM, 18, x, 268, warm, swatch.label);
        x += 152;
    }
}

void TestCard::draw_filters(Renderer& renderer)
{
    // Uses the size the renderer holds rather than picture_width, so the UVs follow what was last
    // uploaded.
    float const u1 = float(renderer.game_used[0]) / 512, v1 = float(renderer.game_used[1]) / 512;
    struct Filter {
        char const* label;
        float filter;
    };
    Filter const filters[] = { { "sharp", FILTER_SHARP }, { "scanlines", FILTER_SCANLINES }, { "CRT", FILTER_CRT } };
    float x = 60;
    // Three 560-wide panels 620 apart start at 60, 680 and 1300; the last ends at 1860.
    for (auto const& filter : filters) {
        push(renderer, MAT_GAME, { x, 320, 560, 420 }, Color { 1, 1, 1, 1 }, Color { 0, 0, 0, 0 }, 0, filter.filter, { 0, 0, u1, v1 });
        renderer.text(FONT_MEDIUM, 20, x, 748, warm, filter.label);
        x += 620;
    }
}

void TestCard::draw_text(Renderer& renderer)
{
    struct Line {
        uint8_t font;
        float size;
        char const* text;
    };
    Line const lines[] = {
        { FONT_MEDIUM, 30, "Barlow Medium \xC2\xB7 The quick brown fox jumps 0123456789" },
        { FONT_SEMIBOLD, 30, "Barlow SemiBold \xC2\xB7 \xC3\x84pfel & B\xC3\xBC" "cher \xE2\x80\xB9 \xE2\x80\xBA Opening\xE2\x80\xA6" },
        { FONT_CONDENSED_BOLD, 30, "BARLOW CONDENSED BOLD \xC2\xB7 FAST  x4  REWIND" },
        { FONT_MEDIUM, 12, "12 units: the smallest size the front end draws" },
    };
    float y = 790;
    for (auto const& line : lines) {
        // text returns the width it drew, and that width sets the length of the rule.
        float width = renderer.text(line.font, line.size, 60, y, warm, line.text);
        // The rule under each run has the width the run reports.
        renderer.fill({ 60, y + line.size + 6, width, 2 }, Color::rgb8(217, 73, 58), 0);
        // Each line moves down by its size plus 16: the lines start at 790, 836, 882 and 928.
        y += line.size + 16;
    }
}

void TestCard::draw_blending(Renderer& renderer)
{
    renderer.fill({ 1300, 790, 560, 260 }, dark, 10);
    // A radius of 60 on a 120 square makes each quad a circle, and the three half-transparent
    // circles overlap in pairs and in the middle.
    renderer.fill({ 1340, 820, 120, 120 }, Color { 1, 0, 0, 0.5f }, 60);
    renderer.fill({ 1410, 820, 120, 120 }, Color { 0, 1, 0, 0.5f }, 60);
    renderer.fill({ 1375, 890, 120, 120 }, Color { 0, 0, 1, 0.5f }, 60);
    // Light added over a half-covering bar: the bar shows through, brightened.
    renderer.fill({ 1580, 900, 240, 40 }, Color { 1, 1, 1, 0.3f }, 4);
    // A glow whose second colour has zero alpha, placed over the bar.
    push(renderer, MAT_RADIAL, { 1560, 810, 280, 220 }, Color::rgb8(255, 220, 150, 0.9f), Color::rgb8(255, 180, 80, 0), 0, 1);
}

void TestCard::draw_field(Renderer& renderer)
{
    // More quads than the first instance buffer holds.
    for (uint32_t row = 0; row < field_rows; ++row) {
        for (uint32_t column = 0; column < field_columns; ++column) {
            // Dividing by count - 1 lets the last column and the last row reach exactly 1.
            Color color { float(column) / (field_columns - 1), float(row) / (field_rows - 1), 0.5f, 1 };
            renderer.fill({ 60 + float(column) * 4, 980 + float(row) * 4, 3, 3 }, color, 0);
        }
    }
}

void TestCard::draw_status(Renderer& renderer)
{
    static constexpr char const* mode_names[] = { "keyboard", "pad", "touch" };
    m_status.clear();
    fmt::format_to(std::back_inserter(m_status), "frame {} \xC2\xB7 key {} \xC2\xB7 imports {} \xC2\xB7 scale {:.2f} \xC2\xB7 {}",
        m_frames, m_last_key, m_imports, m_display_scale, mode_names[size_t(m_input_mode) % 3]);
    if (m_last_tap)
        fmt::format_to(std::back_inserter(m_status), " \xC2\xB7 tap {}:{}", (*m_last_tap)[0], (*m_last_tap)[1]);
    // Measured first so the line ends at 1860, flush with the right edge of the filter panels.
    float width = renderer.measure(FONT_MEDIUM, 20, m_status);
    renderer.text(FONT_MEDIUM, 20, 1860 - width, 50, warm, m_status);
}

void TestCard::draw_touch(Renderer& renderer)
{
    // A stand-in for the on-screen controls: a d-pad, two buttons, the menu button and
    // Select/Start, placed in target pixels.
    float w = renderer.screen_size[0];
    float h = renderer.screen_size[1];
    // u is one hundredth of the shorter screen side, so the controls keep their proportions in
    // either orientation; on 1920 x 1080, u is 10.8.
    float u = std::min(w, h) / 100;
    auto disc = [&](float x, float y, float radius, Color color) {
        renderer.fill({ x - radius, y - radius, 2 * radius, 2 * radius }, color, radius);
    };
    auto button = [&](float x, float y, float radius, char const* label) {
        disc(x, y, radius, Color { 0, 0, 0, 0.3f });
        disc(x, y, radius, Color { warm.r, warm.g, warm.b, 0.4f });
        // Label size follows the button but stays between 12 and 34: a 5.5u button at u = 10.8 has
        // a radius of 59.4, and 0.62 of that is 36.8, clamped to 34.
        float size = std::clamp(0.62f * radius, 12.0f, 34.0f);
        float label_width = renderer.measure(FONT_CONDENSED_BOLD, size, label);
        // Centred across from the measured width and raised by 0.55 of the size.
        renderer.text(FONT_CONDENSED_BOLD, size, x - label_width / 2, y - 0.55f * size, Color { warm.r, warm.g, warm.b, 0.85f }, label);
    };
    float pad_x = 23 * u, pad_y = h - 23 * u, pad_radius = 17 * u;
    disc(pad_x, pad_y, pad_radius, Color { 0, 0, 0, 0.28f });
    disc(pad_x, pad_y, pad_radius, Color { warm.r, warm.g, warm.b, 0.35f });
    Color bar { warm.r, warm.g, warm.b, 0.14f };
    // A vertical and a horizontal bar, each 1.64 radii long, form the cross on the pad.
    renderer.fill({ pad_x - 0.34f * pad_radius, pad_y - 0.82f * pad_radius, 0.68f * pad_radius, 1.64f * pad_radius }, bar, 6);
    renderer.fill({ pad_x - 0.82f * pad_radius, pad_y - 0.34f * pad_radius, 1.64f * pad_radius, 0.68f * pad_radius }, bar, 6);

    float cx = w - 18 * u, cy = h - 18 * u;
    button(cx, cy, 9 * u, "A");
    // B sits at 0.78 pi from A; the sine is subtracted, so B lands up and to the left of A.
    float angle = (0.28f + 0.5f) * std::numbers::pi_v<float>;
    button(cx + 23 * u * std::cos(angle), cy - 23 * u * std::sin(angle), 9 * u, "B");
    // The button labelled II sits near the top-right corner.
    button(w - 6 * u, 8 * u, 5.5f * u, "II");
    button(w / 2 - 9 * u, h - 6 * u, 5.5f * u, "Select");
    button(w / 2 + 9 * u, h - 6 * u, 5.5f * u, "Start");
}

FrontEndFactory test_card_factory()
{
    // The path is ignored, and each call builds a new TestCard.
    return [](std::filesystem::path const&) -> Result<std::unique_ptr<FrontEnd>, std::string> {
        return std::unique_ptr<FrontEnd>(std::make_unique<TestCard>());
    };
}

}
