#pragma once

// The room around the shelf: papered wall and wooden floor under a hanging lamp, the wall
// shelf's boards with their decorations, and the sideboard carrying the console. Everything
// is drawn in the design units of a SceneLayout through the renderer's scale and offset.

#include "app/renderer.h"
#include "app/scene_layout.h"

#include <array>
#include <span>
#include <string_view>

namespace vorla::app {

// One shelf board: where it stands and its row's label (empty on a filler board).
struct ShelfRowView {
    float y { 0 };
    std::string_view label;
};

// The three boards on view: the visible rows, then filler boards.
struct ShelfBoards {
    std::array<ShelfRowView, 4> boards {};
    size_t count { 0 };

    std::span<ShelfRowView const> view() const { return { boards.data(), count }; }
};

// Wall, lamp light, skirting, floor and vignette; they cover the whole window.
void draw_backdrop(Renderer&, SceneLayout const&);
void draw_ceiling_lamp(Renderer&, SceneLayout const&);
// The lamp's warm light on the wall behind the shelf.
void draw_shelf_light(Renderer&, SceneLayout const&);
void draw_shelf_boards(Renderer&, SceneLayout const&, std::span<ShelfRowView const>);
// A plant on the first filler board of the list, books on the second, plants further on.
void draw_board_decorations(Renderer&, SceneLayout const&, std::span<ShelfRowView const>);
// (x, y) is the decoration's anchor on the board's top surface.
void draw_plant(Renderer&, float x, float y);
void draw_books(Renderer&, float x, float y);
void draw_sideboard(Renderer&, SceneLayout const&);
void draw_console(Renderer&, SceneLayout const&, bool powered);

// Where a cartridge of a box size stands in the console: 62 % of it above the slot.
DesignRect slot_rect(SceneLayout const&, float box_width, float box_height);
// A cartridge's rectangle at flight time t (0..1) between two rectangles: eased, and
// lifted in an arc that peaks 110 units above the straight path.
DesignRect flight_rect(DesignRect from, DesignRect to, float t);

}
