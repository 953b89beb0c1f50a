/*
 * Draws the shelf's game pieces in design units. Each cartridge gets a body from a table indexed
 * by its kind, the details of that kind and a printed label. A separate card with a dashed outline
 * invites adding games. Label text goes through fit_cartridge_label, which wraps the title and
 * shrinks it until it fits. draw_cartridge_label then centres the fitted lines. Label colours come
 * from cover_colours on the title, so a game keeps the same colours on every frame.
 */
#include "app/cartridge_draw.h"

#include "app/control_profile.h"
#include "app/scene_paint.h"

#include <algorithm>

namespace vorla::app {

// Shorthands for design colours: rgb takes 0..255 channels, and from takes an Rgb from the cover
// colour pairs. Alpha defaults to opaque.
static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b, float alpha = 1.0f) { return Color::rgb8(r, g, b, alpha); }
static constexpr Color from(Rgb colour, float alpha = 1.0f) { return rgb(colour.r, colour.g, colour.b, alpha); }

// The comparison is exact and case-sensitive, so "NES" or "Gb" fall through to a floppy like any
// unknown system.
CartridgeKind cartridge_kind(std::string_view system)
{
    if (system == "nes")
        return CartridgeKind::Nes;
    if (system == "gb")
        return CartridgeKind::GameBoy;
    if (system == "gbc")
        return CartridgeKind::GameBoyColor;
    if (system == "md")
        return CartridgeKind::MegaDrive;
    return CartridgeKind::Floppy;
}

struct Body {
    Color top;
    Color bottom;
    float radius;
};

// Indexed by size_t(kind), so the rows must stay in the enum's value order, Nes = 0 through Floppy
// = 4. Each row holds the top and bottom of the body's gradient and its corner radius.
static constexpr Body bodies[] = {
    { rgb(155, 150, 143), rgb(122, 117, 110), 5 },
    { rgb(177, 173, 166), rgb(144, 140, 133), 4 },
    { rgb(76, 65, 102), rgb(53, 44, 75), 4 },
    { rgb(35, 35, 35), rgb(17, 17, 17), 9 },
    { rgb(44, 44, 48), rgb(26, 26, 29), 3 },
};

// The printed label of a console cartridge: paper, the ink band along its top and the title.
static void draw_printed_label(Renderer& renderer, DesignRect label, DesignRect title_area, CoverColours colours, std::string_view title)
{
    // The paper comes first, then a three-unit band in the ink colour at 85 % over its top edge.
    // The title starts at size 22 in the same ink colour.
    fill(renderer, label, from(colours.first), 3);
    fill(renderer, { label.x, label.y, label.w, 3 }, from(colours.second, 0.85f), 1);
    draw_cartridge_label(renderer, title_area, title, from(colours.second), 22);
}

void draw_cartridges(Renderer& renderer, DesignRect rect, CartridgeKind kind, std::string_view title, float lift)
{
    auto [x, y, w, h] = rect;
    // The soft shadow sits 3 right and 8 down and is drawn before the body, so the body covers all
    // of it but the offset edges.
    fill(renderer, { x + 3, y + 8, w, h }, Color { 0, 0, 0, 0.55f }, 6, soft(12));
    auto const& body = bodies[size_t(kind)];
    paint(renderer, MAT_PLASTIC, rect, body.top, body.bottom, body.radius, one_unit);

    switch (kind) {
    case CartridgeKind::Nes:
        fill(renderer, { x, y, w, 9 }, rgb(109, 104, 98), 4);
        for (int ridge = 0; ridge < 4; ++ridge)
            fill(renderer, { x + 10, y + 0.8f * h + 5 * float(ridge), w - 20, 2 }, Color { 0, 0, 0, 0.22f }, 1);
        draw_printed_label(renderer, { x + 9, y + 15, w - 18, 0.58f * h }, { x + 13, y + 21, w - 26, 0.58f * h - 10 }, cover_colours(title), title);
        break;
    case CartridgeKind::GameBoy:
    case CartridgeKind::GameBoyColor:
        fill(renderer, { x + 8, y + 4, w - 16, 3 }, Color { 0, 0, 0, 0.18f }, 1);
        draw_printed_label(renderer, { x + 7, y + 13, w - 14, 0.6f * h }, { x + 11, y + 19, w - 22, 0.6f * h - 10 }, cover_colours(title), title);
        break;
    case CartridgeKind::MegaDrive:
        fill(renderer, { x + 4, y + h - 16, w - 8, 10 }, Color { 0, 0, 0, 0.4f }, 3);
        draw_printed_label(renderer, { x + 8, y + 9, w - 16, 0.7f * h }, { x + 12, y + 15, w - 24, 0.7f * h - 10 }, cover_colours(title), title);
        break;
    case CartridgeKind::Floppy:
        fill(renderer, { x + 0.26f * w, y, 0.48f * w, 0.36f * h }, rgb(195, 198, 202), rgb(139, 142, 147), 2);
        // The window sits at 58 % of the shutter's width and is a fifth of it wide.
        fill(renderer, { x + 0.5384f * w, y + 5, 0.096f * w, 0.36f * h - 12 }, rgb(26, 26, 29), 1);
        fill(renderer, { x + 8, y + 0.44f * h, w - 16, 0.5f * h }, rgb(233, 226, 210), 2);
        fill(renderer, { x + 8, y + 0.44f * h, w - 16, 5 }, rgb(184, 50, 42), 2);
        draw_cartridge_label(renderer, { x + 11, y + 0.44f * h + 7, w - 22, 0.5f * h - 9 }, title, rgb(143, 29, 20), 26);
        break;
    }

    // A faint white-to-clear gradient over the top 30 % gives the plastic a sheen; floppies skip
    // it.
    if (kind != CartridgeKind::Floppy)
        fill(renderer, { x + 2, y + 2, w - 4, 0.3f * h }, rgb(255, 255, 255, 0.06f), rgb(255, 255, 255, 0), 4);
    // The glow reaches 26 units past each side and its alpha scales with lift. At lift 0.5 it
    // peaks at 0.08 and fades to clear, added onto what is already drawn.
    if (lift > 0)
        radial(renderer, { x - 26, y - 26, w + 52, h + 52 }, rgb(255, 194, 122, 0.16f * lift), rgb(255, 194, 122, 0), Light::Additive);
}

// Below this size a label is not shrunk any further.
static constexpr float smallest_label_size = 9;
static constexpr float label_line_pitch = 1.02f;
static constexpr size_t label_max_lines = 3;

// Each pass wraps at the current size and measures every line, because a single word wider than
// the label survives wrapping and has to be caught by the width check.
FittedLabel fit_cartridge_label(Renderer& renderer, float width, float height, std::string_view title, float start_size)
{
    FittedLabel fitted;
    float size = start_size;
    // From a start of 22 the sizes tried are 22, 21 and so on down to 10; if 10 fails, size drops
    // to 9 and the loop exits. A start of 9 or less skips the loop, and the fallback then uses the
    // start size itself.
    while (size > smallest_label_size) {
        fitted.lines = wrap_design(renderer, FONT_CONDENSED_BOLD, size, title, width);
        float widest = 0;
        for (auto const& line : fitted.lines)
            widest = std::max(widest, renderer.measure(FONT_CONDENSED_BOLD, size, line));
        float count = float(fitted.lines.size());
        // Height check: at size 22 with 2 lines, 2 × 22 × 1.02 = 44.88 fits a 60-unit area. With 3
        // lines it needs 67.32 and fails, so the next size is tried.
        if (fitted.lines.size() <= label_max_lines && widest <= width && count * size * label_line_pitch <= height) {
            fitted.size = size;
            return fitted;
        }
        size -= 1;
    }
    // Too long even at the smallest size: a word wider than the label is broken and what the
    // three lines cannot hold ends in an ellipsis, so nothing runs over the cartridge's edge.
    fitted.lines = wrap_design_within(renderer, FONT_CONDENSED_BOLD, size, title, width, label_max_lines);
    fitted.size = size;
    return fitted;
}

void draw_cartridge_label(Renderer& renderer, DesignRect rect, std::string_view title, Color colour, float start_size)
{
    auto fitted = fit_cartridge_label(renderer, rect.w, rect.h, title, start_size);
    // Nothing is drawn when the fitting produced no lines.
    if (fitted.lines.empty())
        return;
    float z = fitted.size;
    float pitch = label_line_pitch * z;
    // The line block sits at 42 % of the free height rather than half, a little above centre. Two
    // lines at size 22 in a 60-unit area give a block of 44.88, and (60 − 44.88) × 0.42 ≈ 6.35
    // above it.
    float top = rect.y + (rect.h - float(fitted.lines.size()) * pitch) * 0.42f;
    for (size_t i = 0; i < fitted.lines.size(); ++i) {
        float tw = renderer.measure(FONT_CONDENSED_BOLD, z, fitted.lines[i]);
        renderer.text(FONT_CONDENSED_BOLD, z, rect.x + (rect.w - tw) / 2, top + pitch * float(i), colour, fitted.lines[i]);
    }
}

void draw_add_card(Renderer& renderer, DesignRect rect, bool selected)
{
    auto [x, y, w, h] = rect;
    float a = selected ? 0.55f : 0.28f;
    Color dash = rgb(232, 217, 192, a);
    // Dashes are 10 long at a 20-unit step along every edge; the condition amounts to dx < w.
    for (float dx = 0; x + dx < x + w; dx += 20) {
        // The last dash is cut at the corner: with w = 85 the dash at dx = 80 is 5 long.
        float d = std::min(w - dx, 10.0f);
        fill(renderer, { x + dx, y, d, 2 }, dash, 1);
        fill(renderer, { x + dx, y + h - 2, d, 2 }, dash, 1);
    }
    for (float dy = 0; y + dy < y + h; dy += 20) {
        float d = std::min(h - dy, 10.0f);
        fill(renderer, { x, y + dy, 2, d }, dash, 1);
        fill(renderer, { x + w - 2, y + dy, 2, d }, dash, 1);
    }
    float cx = x + w / 2;
    float cy = y + h / 2;
    Color plus = rgb(232, 217, 192, a + 0.2f);
    // Both bars of the plus are centred on cy − 20.5: the horizontal one runs from cy − 22 to cy −
    // 19, the vertical one from cy − 33.5 to cy − 7.5. The caption starts at cy + 4.
    fill(renderer, { cx - 12, cy - 22, 24, 3 }, plus, 1.5f);
    fill(renderer, { cx - 1.5f, cy - 33.5f, 3, 26 }, plus, 1.5f);
    static constexpr std::string_view label = "Add games";
    float tw = renderer.measure(FONT_SEMIBOLD, 15, label);
    // The plus and caption are drawn more opaque than the dashes, by 0.2 and 0.25, so they stay
    // readable on the unselected card.
    renderer.text(FONT_SEMIBOLD, 15, cx - tw / 2, cy + 4, rgb(232, 217, 192, a + 0.25f), label);
}

}
