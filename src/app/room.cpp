/*
 * Draws the room back to front as quads pushed onto the renderer: the backdrop, the hanging lamp
 * and its light, the shelf's boards with labels or decorations, the sideboard, and the console on
 * it. Positions come from a SceneLayout in design units and pass through scene_paint's helpers,
 * which apply the renderer's scale and offset. Only the backdrop works in window pixels. Each
 * piece draws its shadow first and its highlights last, so later quads cover earlier ones.
 * slot_rect and flight_rect place and animate a cartridge into the console slot.
 */
#include "app/room.h"

#include "app/scene_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorla::app {

static constexpr Color black(float alpha) { return { 0, 0, 0, alpha }; }
static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b, float alpha = 1.0f) { return Color::rgb8(r, g, b, alpha); }

void draw_backdrop(Renderer& renderer, SceneLayout const& layout)
{
    float s = renderer.scale;
    float oy = renderer.offset[1];
    float w = renderer.screen_size[0];
    float h = renderer.screen_size[1];

    // The stripes follow the room's scale, but never shrink to a noisy pattern.
    paint_pixels(renderer, MAT_WALL, { 0, 0, w, h }, rgb(43, 33, 26), rgb(51, 40, 31), 0, 0, std::max(s, 0.3f));

    // The wide glow is an ellipse centred on the lamp's x and 120 units below it. For the wide
    // layout (lamp at 530, 104), cy is 224, and the quad starts at (-970, -706) and measures 3000
    // by 2250 units.
    float cx = layout.lamp.x;
    float cy = layout.lamp.y + 120;
    float wide = layout.compact ? 900 : 1500;
    radial(renderer, { cx - wide, cy - 0.62f * wide, 2 * wide, 1.5f * wide }, rgb(255, 179, 107, 0.24f), rgb(255, 154, 74, 0), Light::Additive);
    float near = 560;
    radial(renderer, { cx - near, cy - 0.55f * near, 2 * near, 1.5f * near }, rgb(255, 217, 160, 0.13f), rgb(255, 192, 112, 0), Light::Additive);

    // Skirting and floor span the window's width whatever the camera does.
    float skirting_top = (layout.floor_y - 18) * s + oy;
    paint_pixels(renderer, MAT_FILL, { 0, skirting_top, w, 18 * s }, rgb(36, 26, 19), rgb(26, 19, 14), 0, 1);
    float floor_top = layout.floor_y * s + oy;
    // Reaches one pixel past the window's bottom. It is zero or negative when the floor line falls
    // below the window; the darkening pass that follows is held to at least one pixel.
    float floor_height = h + 1 - floor_top;
    paint_pixels(renderer, MAT_WOOD, { 0, floor_top, w, floor_height }, rgb(42, 29, 20), rgb(30, 21, 15), 0, 0, 7);
    paint_pixels(renderer, MAT_FILL, { 0, floor_top, w, std::max(floor_height, 1.0f) }, black(0.25f), black(0.65f), 0, 1);

    // Vignette: a radial quad half again as large as the window and centred on it. It is clear in
    // the middle and 55 % black at the edge. With extra 0 it blends plainly rather than
    // additively, so it darkens what lies below.
    paint_pixels(renderer, MAT_RADIAL, { -0.25f * w, -0.25f * h, 1.5f * w, 1.5f * h }, black(0), black(0.55f), 0, 0);
}

void draw_ceiling_lamp(Renderer& renderer, SceneLayout const& layout)
{
    float lx = layout.lamp.x;
    float ly = layout.lamp.y;
    // The cord runs from above the window's top edge, wherever the camera puts it, into the
    // shade, so the lamp never hangs from a stub in the air.
    float window_top = -renderer.offset[1] / std::max(renderer.scale, 0.01f);
    // Example: offset y 100 at scale 0.5 puts the window's top at design y -200, so the cord
    // starts at -201. When the window's top lies lower, the cord still starts at -40.
    float cord_top = std::min(-40.0f, window_top - 1);
    fill(renderer, { lx - 2, cord_top, 4, ly - 50 - cord_top }, rgb(18, 13, 9), 2);
    fill(renderer, { lx - 68, ly - 50, 148, 62 }, black(0.45f), 30, soft(24));
    fill(renderer, { lx - 74, ly - 62, 148, 62 }, rgb(106, 82, 54), rgb(43, 32, 21), 31);
    fill(renderer, { lx - 56, ly - 56, 36, 40 }, rgb(255, 230, 184, 0.16f), rgb(255, 230, 184, 0), 18);
    fill(renderer, { lx - 80, ly - 6, 160, 10 }, rgb(176, 138, 82), rgb(94, 69, 39), 5);
    radial(renderer, { lx - 62, ly - 4, 124, 34 }, rgb(255, 241, 204, 0.95f), rgb(255, 207, 128, 0), Light::Additive);
    radial(renderer, { lx - 300, ly, 600, 560 }, rgb(255, 213, 154, 0.07f), rgb(255, 213, 154, 0), Light::Additive);
}

void draw_shelf_light(Renderer& renderer, SceneLayout const& layout)
{
    DesignRect area { layout.shelf_left - 120, 120, layout.shelf_right - layout.shelf_left + 240, 760 };
    radial(renderer, area, rgb(255, 207, 148, 0.08f), rgb(255, 207, 148, 0), Light::Additive);
}

void draw_shelf_boards(Renderer& renderer, SceneLayout const& layout, std::span<ShelfRowView const> boards)
{
    float x0 = layout.shelf_left;
    float x1 = layout.shelf_right;
    // The plank starts at x0 - 22, so with this width it ends 22 units right of shelf_right.
    float bw = x1 - x0 + 44;
    Color bracket_top = rgb(42, 36, 32);
    Color bracket_bottom = rgb(21, 17, 14);
    for (auto const& board : boards) {
        float y = board.y;
        // Shadow and both brackets come before the plank so the plank covers the brackets' tops.
        // The left bracket sits 40 units in; the right one ends 42 units before shelf_right.
        fill(renderer, { x0 - 14, y + 18, bw, 26 }, black(0.55f), 4, soft(22));
        fill(renderer, { x0 + 44, y + 22, 18, 46 }, black(0.5f), 3, soft(8));
        fill(renderer, { x0 + 40, y + 20, 18, 44 }, bracket_top, bracket_bottom, 3);
        fill(renderer, { x1 - 56, y + 22, 18, 46 }, black(0.5f), 3, soft(8));
        fill(renderer, { x1 - 60, y + 20, 18, 44 }, bracket_top, bracket_bottom, 3);
        // The seed follows the board's height, so no two boards share their grain.
        paint(renderer, MAT_WOOD, { x0 - 22, y, bw, 24 }, rgb(107, 69, 40), rgb(71, 48, 27), 3, one_unit, y * 0.01f + 21);
        fill(renderer, { x0 - 22, y, bw, 3 }, rgb(255, 226, 176, 0.25f), rgb(255, 226, 176, 0), 2);

        if (board.label.empty())
            continue;
        float tw = renderer.measure(FONT_CONDENSED_BOLD, 13, board.label);
        // The plate starts at x0 + 2 and the text at x0 + 11, and the plate is the measured width
        // plus 18, leaving 9 units of margin on each side of the text.
        DesignRect plate { x0 + 2, y + 5, tw + 18, 16 };
        fill(renderer, plate, black(0.6f), 2, soft(3));
        fill(renderer, plate, rgb(35, 35, 35), rgb(17, 17, 17), 2);
        renderer.text(FONT_CONDENSED_BOLD, 13, x0 + 11, y + 5.5f, rgb(238, 238, 238, 0.92f), board.label);
    }
}

void draw_board_decorations(Renderer& renderer, SceneLayout const& layout, std::span<ShelfRowView const> boards)
{
    // Only unlabelled boards are decorated. The one at index 1 gets the book stack 210 units in
    // from shelf_right; any other gets a plant 90 units in. Labelled boards are skipped at any
    // index.
    for (size_t index = 0; index < boards.size(); ++index) {
        if (!boards[index].label.empty())
            continue;
        if (index == 1)
            draw_books(renderer, layout.shelf_right - 210, boards[index].y);
        else
            draw_plant(renderer, layout.shelf_right - 90, boards[index].y);
    }
}

void draw_plant(Renderer& renderer, float x, float y)
{
    struct Leaf {
        float dx, lh, lw;
        Color top;
    };
    static constexpr Leaf leaves[] = {
        { -26, 92, 15, rgb(53, 89, 47) },
        { 22, 104, 15, rgb(47, 79, 42) },
        { -9, 138, 17, rgb(65, 107, 56) },
        { 8, 124, 16, rgb(54, 92, 48) },
        { -36, 70, 14, rgb(43, 72, 38) },
        { 33, 78, 14, rgb(60, 99, 52) },
        { 0, 110, 14, rgb(74, 120, 64) },
    };
    // Leaves come before the pot so it hides their bases: each leaf's bottom is 48 units above the
    // anchor, while the pot's top is 64 above it. A radius of half the width rounds both ends.
    for (auto const& leaf : leaves) {
        DesignRect shape { x + leaf.dx - leaf.lw / 2, y - 48 - leaf.lh, leaf.lw, leaf.lh };
        fill(renderer, shape, leaf.top, rgb(29, 48, 25), leaf.lw / 2);
        fill(renderer, { shape.x + 2, shape.y + 6, 3, leaf.lh - 20 }, rgb(199, 198, 106, 0.35f), rgb(199, 198, 106, 0), 1.5f);
    }
    fill(renderer, { x - 31, y - 56, 68, 60 }, black(0.55f), 8, soft(10));
    DesignRect pot { x - 34, y - 64, 68, 64 };
    fill(renderer, pot, rgb(181, 96, 60), rgb(111, 50, 25), 8);
    paint(renderer, MAT_FILL_H, pot, rgb(255, 255, 255, 0.08f), black(0.2f), 8, one_pixel);
    fill(renderer, { x - 40, y - 68, 80, 14 }, rgb(200, 113, 74), rgb(138, 65, 35), 4);
}

void draw_books(Renderer& renderer, float x, float y)
{
    struct Book {
        float dx, width, height;
        uint8_t r, g, b;
    };
    static constexpr Book books[] = {
        { 0, 166, 24, 107, 42, 34 },
        { 8, 150, 20, 35, 49, 74 },
        { -4, 172, 26, 79, 85, 48 },
        { 14, 138, 18, 122, 90, 44 },
    };
    // The stack grows upward from the board. Each book's top is the previous top minus its height,
    // so the four books stand 88 units tall and the first listed lies at the bottom.
    float top = y;
    for (auto const& book : books) {
        top -= book.height;
        DesignRect cover { x + book.dx, top, book.width, book.height };
        fill(renderer, { cover.x + 2, cover.y + 3, cover.w, cover.h }, black(0.5f), 2, soft(5));
        paint(renderer, MAT_PLASTIC, cover, rgb(book.r, book.g, book.b), rgb(book.r, book.g, book.b, 0.85f), 3, one_unit);
        fill(renderer, cover, black(0), black(0.3f), 3);
        fill(renderer, { cover.x + cover.w - 10, cover.y + 3, 8, cover.h - 6 }, rgb(233, 223, 200), rgb(191, 179, 154), 1);
        Color band = rgb(217, 180, 106, 0.55f);
        fill(renderer, { cover.x + 12, cover.y + 2, 2, cover.h - 4 }, band, 1);
        fill(renderer, { cover.x + 22, cover.y + 2, 2, cover.h - 4 }, band, 1);
    }
}

void draw_sideboard(Renderer& renderer, SceneLayout const& layout)
{
    float left = layout.cabinet_left;
    float right = layout.cabinet_right;
    float top = layout.cabinet_top;
    // Two doors and three 28-unit gaps fill the carcass. For the wide layout, 1080 - 44 = 1036 and
    // (1036 - 84) / 2 = 476 per door, and 28 + 476 + 28 + 476 + 28 = 1036.
    float body_width = right - left - 44;
    float door_width = (body_width - 84) / 2;
    // The handles sit lower on the tall doors of the wide room.
    float handle_drop = layout.compact ? 34 : 86;

    fill(renderer, { left + 24, top + 10, right - left - 20, 270 }, black(0.45f), 8, soft(40));
    DesignRect carcass { left + 22, top + 30, body_width, 222 };
    paint(renderer, MAT_WOOD, carcass, rgb(74, 46, 27), rgb(47, 29, 17), 4, one_unit, 3);
    fill(renderer, carcass, black(0.35f), black(0.05f), 4);

    float const door_x[] = { left + 50, left + 50 + door_width + 28 };
    float const door_seed[] = { 11, 12 };
    float door_y = top + 56;
    for (size_t door = 0; door < 2; ++door) {
        float dx = door_x[door];
        float centre = dx + door_width / 2;
        fill(renderer, { dx - 2, door_y - 2, door_width + 4, 176 }, black(0.55f), 4, soft(6));
        paint(renderer, MAT_WOOD, { dx, door_y, door_width, 172 }, rgb(85, 53, 31), rgb(55, 34, 15), 4, one_unit, door_seed[door]);
        fill(renderer, { dx, door_y, door_width, 3 }, rgb(255, 217, 160, 0.1f), rgb(255, 217, 160, 0), 2);
        fill(renderer, { centre - 34, door_y + handle_drop - 2, 68, 12 }, black(0.5f), 6, soft(6));
        fill(renderer, { centre - 32, door_y + handle_drop - 6, 64, 10 }, rgb(214, 176, 113), rgb(125, 90, 42), 5);
    }

    fill(renderer, { left + 50, top + 252, 24, 30 }, rgb(42, 26, 14), rgb(20, 12, 6), 3);
    fill(renderer, { right - 74, top + 252, 24, 30 }, rgb(42, 26, 14), rgb(20, 12, 6), 3);

    // The top slab is drawn after the body, doors and feet, so it covers the carcass's top edge
    // and the cabinet's shadow.
    paint(renderer, MAT_WOOD, { left, top, right - left, 30 }, rgb(106, 68, 40), rgb(72, 48, 28), 5, one_unit, 5);
    fill(renderer, { left, top, right - left, 4 }, rgb(255, 226, 176, 0.22f), rgb(255, 226, 176, 0), 3);
    fill(renderer, { left, top + 24, right - left, 6 }, black(0), black(0.4f), 3);
}

void draw_console(Renderer& renderer, SceneLayout const& layout, bool powered)
{
    auto const& body = layout.console;
    auto const& slot = layout.slot;
    fill(renderer, { body.x + 4, body.y + 18, body.w, body.h }, black(0.6f), 10, soft(18));
    paint(renderer, MAT_PLASTIC, body, rgb(207, 200, 189), rgb(166, 159, 148), 10, one_unit);
    fill(renderer, { body.x, body.y + 0.55f * body.h, body.w, 0.45f * body.h }, rgb(88, 83, 77), rgb(62, 58, 54), 9);
    fill(renderer, { body.x + 10, body.y + 0.55f * body.h - 2, body.w - 20, 2 }, black(0.25f), 1);
    fill(renderer, { slot.x - 4, slot.y - 4, slot.w + 8, slot.h + 8 }, rgb(142, 135, 125), 5);
    fill(renderer, slot, rgb(21, 18, 15), 3);

    // The power lamp sits 10 % across and 72 % down the body. When powered it gets a green glow
    // and a bright dot; otherwise it gets only a dark dot.
    float lx = body.x + 0.1f * body.w;
    float ly = body.y + 0.72f * body.h;
    if (powered) {
        radial(renderer, { lx - 12, ly - 12, 33, 33 }, rgb(93, 255, 122, 0.5f), rgb(93, 255, 122, 0), Light::Additive);
        fill(renderer, { lx, ly, 9, 9 }, rgb(141, 255, 158), 4.5f);
    } else {
        fill(renderer, { lx, ly, 9, 9 }, rgb(31, 58, 36), 4.5f);
    }

    static constexpr std::string_view labels[] = { "POWER", "RESET" };
    float const button_x[] = { body.x + 0.24f * body.w, body.x + 0.585f * body.w };
    for (size_t button = 0; button < 2; ++button) {
        DesignRect rect { button_x[button], body.y + 0.62f * body.h, 0.27f * body.w, 16 };
        fill(renderer, rect, rgb(46, 43, 40), rgb(28, 26, 24), 4);
        float tw = renderer.measure(FONT_CONDENSED_BOLD, 10, labels[button]);
        renderer.text(FONT_CONDENSED_BOLD, 10, rect.x + (rect.w - tw) / 2, rect.y + 2, rgb(207, 200, 189, 0.65f), labels[button]);
    }
}

DesignRect slot_rect(SceneLayout const& layout, float box_width, float box_height)
{
    auto const& slot = layout.slot;
    // Centred on the slot: for the wide layout's slot (x 968, y 680, 114 wide), a 100 by 140 box
    // lands at x 975, y 680 - 86.8 = 593.2.
    return { slot.x + slot.w / 2 - box_width / 2, slot.y - 0.62f * box_height, box_width, box_height };
}

DesignRect flight_rect(DesignRect from, DesignRect to, float t)
{
    float e = smoothstep01(t);
    auto lerp = [e](float a, float b) { return a + (b - a) * e; };
    DesignRect rect { lerp(from.x, to.x), lerp(from.y, to.y), lerp(from.w, to.w), lerp(from.h, to.h) };
    // The lift is zero at both ends. At t 0.25, e is 0.15625 and the rectangle rides about 52
    // units above the straight path.
    rect.y -= 110 * std::sin(std::numbers::pi_v<float> * e);
    return rect;
}

}
