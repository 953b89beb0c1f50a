#pragma once

// The automap: a top-down line drawing of the level in the 320 x 168 area above the status
// bar, following the player or panned and zoomed, with a grid, ten numbered marks and a cheat
// that reveals every line and thing.

#include "doom/engine/game/d_event.h"
#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

struct Player;

// Read by the play simulation, the menus, the heads-up display, the status bar and the main
// loop.
extern bool automap_active;
// 0 off, 1 every line, 2 every line and thing.
extern int32_t automap_cheat_level;

// Sent to the status bar as the data1 of key-up events when the automap opens and closes.
inline constexpr int32_t AM_NOTICE_OPENED = 0x616D6500;
inline constexpr int32_t AM_NOTICE_CLOSED = 0x616D7800;

inline constexpr int32_t AM_WIDTH = 320;
inline constexpr int32_t AM_HEIGHT = 168;
inline constexpr int32_t AM_MARK_COUNT = 10;

struct MapPoint {
    Fixed x; // -1: an unused mark
    Fixed y;
};

// The part of the level the automap shows, and how.
struct AutomapView {
    // The window in map coordinates: left, bottom, size, right and top edges.
    Fixed x, y, width, height, right, top;
    // The window before the whole-map zoom.
    Fixed saved_x, saved_y, saved_width, saved_height;
    // Map to screen and screen to map.
    Fixed scale, inverse_scale;
    // The whole map fits at the minimum; 168 pixels show 32 units at the maximum.
    Fixed min_scale, max_scale;
    Fixed min_x, min_y, max_x, max_y;
    // Per tic: the pan in map units and the zoom multipliers (1.0 when still).
    Fixed pan_x, pan_y;
    Fixed zoom, inverse_zoom;
    // Where the followed player was; x = 0x7FFFFFFF forces a recentre.
    Fixed followed_x, followed_y;
    bool follow;
    bool grid;
    bool whole_map;
    MapPoint marks[AM_MARK_COUNT];
    int32_t next_mark;
    Player* player; // the player shown
    int32_t clock;  // tics while open
};

extern AutomapView automap;

// Opens the automap over the console player's level (the toggle key does this).
void AM_Open();
// Closes the automap (the toggle key, level completion, the console player's death).
void AM_Close();
void AM_Tick();
// Draws into screen 0's top 168 rows.
void AM_Draw();
// True when the automap took the event.
bool AM_HandleEvent(EngineEvent const& event);

}
