/*
 * Holds the room's geometry as plain constexpr data. DesignRect and DesignPoint mark places,
 * OptionalRect holds a panel that may be absent, and SceneLayout gathers every piece of furniture
 * into two complete tables that the drawing code reads directly.
 */
#pragma once

// Where the room's furniture stands, in design units: one table for ordinary windows and a
// compact one for short windows (under 600 logical pixels high).

#include <array>
#include <cstdint>

namespace vorla::app {

// An axis-aligned rectangle in design units: top-left corner (x, y), width w and height h.
struct DesignRect {
    float x { 0 };
    float y { 0 };
    float w { 0 };
    float h { 0 };

    // Left and top edges inside, right and bottom edges outside.
    constexpr bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    constexpr bool operator==(DesignRect const&) const = default;
};

struct DesignPoint {
    float x { 0 };
    float y { 0 };
    constexpr bool operator==(DesignPoint const&) const = default;
};

struct OptionalRect {
    uint32_t present { 0 }; // 1 present, 0 absent
    DesignRect rect;
};

struct HintPlace {
    float x { 0 };
    float y { 0 };
    float size { 0 };
};

// Three shelf rows sit in row_y. compact selects the smaller lamp glow and higher door handles
// when the room is drawn.
struct SceneLayout {
    OptionalRect panel;
    DesignPoint size;
    DesignRect tv_screen;
    DesignRect tv_body;
    float cabinet_left { 0 };
    float cabinet_right { 0 };
    float cabinet_top { 0 };
    DesignRect console;
    DesignRect slot;
    float shelf_left { 0 };
    float shelf_right { 0 };
    std::array<float, 3> row_y {};
    DesignPoint lamp;
    float floor_y { 0 };
    HintPlace hint;
    bool compact { false };
};

inline constexpr SceneLayout wide_layout {
    .panel = { 1, { 924, 150, 262, 396 } },
    .size = { 1920, 1080 },
    .tv_screen = { 214, 262, 556, 417 },
    .tv_body = { 168, 214, 724, 546 },
    .cabinet_left = 96,
    .cabinet_right = 1176,
    .cabinet_top = 760,
    .console = { 918, 688, 214, 72 },
    .slot = { 968, 680, 114, 10 },
    .shelf_left = 1215,
    .shelf_right = 1850,
    .row_y = { 392, 658, 924 },
    .lamp = { 530, 104 },
    .floor_y = 1040,
    .hint = { 48, 1050, 16 },
    .compact = false,
};

// A 1120 by 520 frame with no panel. Its floor line at 640 lies below the 520-unit design height.
inline constexpr SceneLayout compact_layout {
    .panel = { 0, { 0, 0, 0, 0 } },
    .size = { 1120, 520 },
    .tv_screen = { 80, 106, 352, 264 },
    .tv_body = { 48, 80, 468, 346 },
    .cabinet_left = 20,
    .cabinet_right = 730,
    .cabinet_top = 426,
    .console = { 552, 378, 150, 48 },
    .slot = { 587, 372, 80, 8 },
    .shelf_left = 772,
    .shelf_right = 1102,
    .row_y = { 176, 334, 492 },
    .lamp = { 282, 50 },
    .floor_y = 640,
    .hint = { 420, 14, 19 },
    .compact = true,
};

}
