/*
 * Draws the automap, which shows the level's lines, an optional grid, player arrows, things when
 * cheating and numbered marks, all viewed through a window in map units and drawn straight into
 * screen 0. All of its state lives in the shared AutomapView `automap`, reached here through the
 * alias `view`. AM_HandleEvent opens the map on the toggle key and turns held keys into pan and
 * zoom rates. AM_Tick applies those rates once per tick, and AM_Draw clears the area and redraws
 * it each frame. The scale range and marks are set up only when a different map is opened, while
 * the window is reset on every opening. Every line passes through AM_ClipLine and then
 * AM_PlotLine.
 */
#include "doom/engine/screens/am_map.h"

#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_segs.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/screens/st_cheats.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

bool automap_active = false;
// Cycled 0, 1, 2 by the map cheat: 1 shows every line, 2 also draws the things.
int32_t automap_cheat_level = 0;
// Follow mode is on from the start; the rest is set when a level's map first opens.
AutomapView automap = [] {
    AutomapView initial {};
    initial.follow = true;
    return initial;
}();

namespace {

constexpr Fixed ZOOM_IN = 66846;  // 1.02: map to screen grows
constexpr Fixed ZOOM_OUT = 64250; // 1 / 1.02
constexpr Fixed INITIAL_ZOOM_OUT = 45875; // 0.7: a level opens a little closer than whole
constexpr int32_t PAN_PIXELS = 4;
// max_scale makes two player radii fill the map's height.
constexpr Fixed PLAYER_RADIUS = 16 * FIXED_ONE;
constexpr Fixed GRID_SPACING = 128 * FIXED_ONE; // one blockmap cell
constexpr Fixed THING_SCALE = 16 * FIXED_ONE;
// Stored in followed_x so that the next AM_FollowPlayer recentres unless the player stands at that
// very x.
constexpr Fixed RECENTRE = 0x7FFFFFFF;
// A line flag that keeps the line off the map unless the cheat is on.
constexpr int16_t LINE_NEVER_ON_MAP = 0x80;
constexpr int16_t TELEPORT_SPECIAL = 39;
// The mark digits are 5 x 6 pixels.
constexpr int32_t MARK_WIDTH = 5;
constexpr int32_t MARK_HEIGHT = 6;

enum Colour : uint8_t {
    BACKGROUND = 0,
    GRID = 104,
    WALL = 176,
    TELEPORT = 184,
    FLOOR_STEP = 64,
    CEILING_STEP = 231,
    OTHER_TWO_SIDED = 96,
    ALL_MAP_POWER = 99,
    THING = 112,
    PLAYER_ARROW = 209,
    INVISIBLE_PLAYER = 246,
    CENTRE = 96,
};
// Arrow colours of the net players, by player index.
constexpr uint8_t NET_PLAYER_COLOURS[MAX_PLAYERS] = { 112, 96, 64, 176 };

struct MapLine {
    MapPoint a;
    MapPoint b;
};

struct ScreenPoint {
    int32_t x;
    int32_t y;
};

// Segments in map units around the origin; AM_DrawShape rotates them by a thing's angle and moves
// them to its position without scaling them.
constexpr MapLine PLAYER_ARROW_LINES[] = {
    { { -1048576, 0 }, { 1198372, 0 } },
    { { 1198372, 0 }, { 599186, 299593 } },
    { { 1198372, 0 }, { 599186, -299593 } },
    { { -1048576, 0 }, { -1348168, 299593 } },
    { { -1048576, 0 }, { -1348168, -299593 } },
    { { -748983, 0 }, { -1048576, 299593 } },
    { { -748983, 0 }, { -1048576, -299593 } },
};

constexpr MapLine CHEAT_ARROW_LINES[] = {
    { { -1048576, 0 }, { 1198372, 0 } },
    { { 1198372, 0 }, { 599186, 199728 } },
    { { 1198372, 0 }, { 599186, -199728 } },
    { { -1048576, 0 }, { -1348168, 199728 } },
    { { -1048576, 0 }, { -1348168, -199728 } },
    { { -748983, 0 }, { -1048576, 199728 } },
    { { -748983, 0 }, { -1048576, -199728 } },
    { { -599186, 0 }, { -599186, -199728 } },
    { { -599186, -199728 }, { -399458, -199728 } },
    { { -399458, -199728 }, { -399458, 299593 } },
    { { -199728, 0 }, { -199728, -199728 } },
    { { -199728, -199728 }, { 0, -199728 } },
    { { 0, -199728 }, { 0, 299593 } },
    { { 199728, 299593 }, { 199728, -171196 } },
    { { 199728, -171196 }, { 237177, -208645 } },
    { { 237177, -208645 }, { 319565, -171196 } },
};

// A small triangle that draw_things scales by THING_SCALE.
constexpr MapLine THING_TRIANGLE_LINES[] = {
    { { -32768, -45875 }, { 65536, 0 } },
    { { 65536, 0 }, { -32768, 45875 } },
    { { -32768, 45875 }, { -32768, -45875 } },
};

// True between AM_Open and AM_Close.
bool running = false;
// Starts at -1 so the first opening always sets up the level.
int32_t last_episode = -1;
int32_t last_map = -1;
Patch const* mark_digits[AM_MARK_COUNT];
// Tracks progress through its key sequence across KeyDown events.
CheatSeq map_cheat = CHT_Sequence("qzwv", 0);
// Kept in static storage because set_message stores the pointer in the player rather than a copy.
char mark_message[20];
// Counts the lines AM_PlotLine refused, for its messages.
int32_t rejected_lines = 0;

AutomapView& view = automap;

// Map units to pixels and back, at the current scale.
int32_t map_to_pixels(Fixed distance) { return Fixed_Mul(distance, view.scale) >> FIXED_BITS; }
// The shift is done unsigned so negative pixel counts are not shifted as signed values.
Fixed pixels_to_map(int32_t pixels) { return Fixed_Mul(Fixed(uint32_t(pixels) << FIXED_BITS), view.inverse_scale); }
int32_t screen_x(Fixed x) { return map_to_pixels(wrap_sub(x, view.x)); }
// Screen rows grow downward while map y grows upward.
int32_t screen_y(Fixed y) { return AM_HEIGHT - map_to_pixels(wrap_sub(y, view.y)); }

// Every change of scale goes through here so the inverse stays in step.
void set_scale(Fixed scale)
{
    view.scale = scale;
    view.inverse_scale = Fixed_Div(FIXED_ONE, scale);
}

// The right and top edges are what the clipper tests against.
void update_edges()
{
    view.right = wrap_add(view.x, view.width);
    view.top = wrap_add(view.y, view.height);
}

// Messages are dropped while no player is shown.
void set_message(char const* text)
{
    if (view.player)
        view.player->message = text;
}

// An x of -1 marks an empty slot, which draw_marks skips.
void clear_marks()
{
    for (MapPoint& mark : view.marks)
        mark.x = -1;
    view.next_mark = 0;
}

// Vertices that lower the smallest value are not also tested against the largest.
void AM_FindBounds()
{
    // Starts the extremes inverted so the first vertex sets them.
    view.min_x = view.min_y = INT32_MAX;
    view.max_x = view.max_y = -INT32_MAX;
    for (int32_t i = 0; i < vertex_count; ++i) {
        Vertex const& vertex = vertices[i];
        if (vertex.x < view.min_x)
            view.min_x = vertex.x;
        else if (vertex.x > view.max_x)
            view.max_x = vertex.x;
        if (vertex.y < view.min_y)
            view.min_y = vertex.y;
        else if (vertex.y > view.max_y)
            view.max_y = vertex.y;
    }
    Fixed width = wrap_sub(view.max_x, view.min_x);
    Fixed height = wrap_sub(view.max_y, view.min_y);
    // The smaller of the two ratios fits the whole map on both axes: a map four times AM_WIDTH
    // units wide gives 0.25 across.
    Fixed across = Fixed_Div(AM_WIDTH * FIXED_ONE, width);
    Fixed down = Fixed_Div(AM_HEIGHT * FIXED_ONE, height);
    view.min_scale = across < down ? across : down;
    view.max_scale = Fixed_Div(AM_HEIGHT * FIXED_ONE, 2 * PLAYER_RADIUS);
}

void set_up_level()
{
    clear_marks();
    AM_FindBounds();
    // Dividing by 0.7 opens the map about 1.43 times closer than the whole view; when that passes
    // max_scale, the whole view is used instead.
    Fixed scale = Fixed_Div(view.min_scale, INITIAL_ZOOM_OUT);
    set_scale(scale > view.max_scale ? view.min_scale : scale);
}

// Keeps the window's centre inside the map, axis by axis.
void clamp_centre()
{
    // Only the centre is kept in bounds, so half the window may still show beyond the map's edges.
    Fixed half_width = view.width / 2;
    Fixed half_height = view.height / 2;
    if (wrap_add(view.x, half_width) > view.max_x)
        view.x = wrap_sub(view.max_x, half_width);
    else if (wrap_add(view.x, half_width) < view.min_x)
        view.x = wrap_sub(view.min_x, half_width);
    if (wrap_add(view.y, half_height) > view.max_y)
        view.y = wrap_sub(view.max_y, half_height);
    else if (wrap_add(view.y, half_height) < view.min_y)
        view.y = wrap_sub(view.min_y, half_height);
    update_edges();
}

void pan_window()
{
    // Panning ends follow mode and drops the followed position, so turning follow back on
    // recentres.
    view.follow = false;
    view.followed_x = RECENTRE;
    view.x = wrap_add(view.x, view.pan_x);
    view.y = wrap_add(view.y, view.pan_y);
    clamp_centre();
}

// The window is saved for AM_RestoreView when whole-map mode is left.
void save_window()
{
    view.saved_x = view.x;
    view.saved_y = view.y;
    view.saved_width = view.width;
    view.saved_height = view.height;
}

// The window keeps its centre and takes the size of the current scale.
void apply_new_scale()
{
    view.x = wrap_add(view.x, view.width / 2);
    view.y = wrap_add(view.y, view.height / 2);
    view.width = pixels_to_map(AM_WIDTH);
    view.height = pixels_to_map(AM_HEIGHT);
    view.x = wrap_sub(view.x, view.width / 2);
    view.y = wrap_sub(view.y, view.height / 2);
    update_edges();
}

void AM_ZoomAllOut()
{
    set_scale(view.min_scale);
    apply_new_scale();
}

// In follow mode the window is centred on the player rather than put back where it was. The scale
// is derived again from the saved width so it matches the window.
void AM_RestoreView()
{
    view.width = view.saved_width;
    view.height = view.saved_height;
    if (view.follow) {
        view.x = wrap_sub(view.player->thing->x, view.width / 2);
        view.y = wrap_sub(view.player->thing->y, view.height / 2);
    } else {
        view.x = view.saved_x;
        view.y = view.saved_y;
    }
    update_edges();
    set_scale(Fixed_Div(AM_WIDTH * FIXED_ONE, view.width));
}

// The zoom factor is applied once per tick while a key is held. Falling below min_scale jumps to
// the whole map; rising above max_scale is clamped before the window is resized around its centre.
void AM_ApplyZoom()
{
    set_scale(Fixed_Mul(view.scale, view.zoom));
    if (view.scale < view.min_scale) {
        AM_ZoomAllOut();
        return;
    }
    if (view.scale > view.max_scale)
        set_scale(view.max_scale);
    apply_new_scale();
}

void AM_FollowPlayer()
{
    // Nothing changes while the player stays on the followed position.
    MapObject const* body = view.player->thing;
    if (view.followed_x == body->x && view.followed_y == body->y)
        return;
    // Centred on the whole screen pixel under the player, so the lines do not shimmer.
    view.x = wrap_sub(pixels_to_map(map_to_pixels(body->x)), view.width / 2);
    view.y = wrap_sub(pixels_to_map(map_to_pixels(body->y)), view.height / 2);
    update_edges();
    view.followed_x = body->x;
    view.followed_y = body->y;
}

Player* shown_player()
{
    // Shows the console player, else the first player in the game, else player 0.
    if (player_in_game[console_player])
        return &players[console_player];
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (player_in_game[i])
            return &players[i];
    }
    return &players[0];
}

// Runs on every opening: zoom and pan rates are cleared, and the window takes the current scale
// centred on the shown player. The status bar is then told through a key-up event carrying
// AM_NOTICE_OPENED.
void AM_ResetView()
{
    automap_active = true;
    view.followed_x = RECENTRE;
    view.clock = 0;
    view.pan_x = view.pan_y = 0;
    view.zoom = view.inverse_zoom = FIXED_ONE;
    view.width = pixels_to_map(AM_WIDTH);
    view.height = pixels_to_map(AM_HEIGHT);
    view.player = shown_player();
    view.x = wrap_sub(view.player->thing->x, view.width / 2);
    view.y = wrap_sub(view.player->thing->y, view.height / 2);
    clamp_centre();
    save_window();
    ST_HandleEvent({ EventType::KeyUp, AM_NOTICE_OPENED, 0, 0, 0 });
}

void load_mark_digits()
{
    char name[9];
    // The digit pictures are held static while the map is open.
    for (int32_t i = 0; i < AM_MARK_COUNT; ++i) {
        M_Format(name, sizeof name, "AMMNUM%d", i);
        mark_digits[i] = V_CachePatchByName(name, PU_STATIC);
    }
}

void release_mark_digits()
{
    char name[9];
    for (int32_t i = 0; i < AM_MARK_COUNT; ++i) {
        M_Format(name, sizeof name, "AMMNUM%d", i);
        // Released by name, because only the names locate the lumps; the pointers are cleared with
        // them.
        W_ReleaseLumpByName(name);
        mark_digits[i] = nullptr;
    }
}

void AM_PlaceMark()
{
    // Marks go at the window's centre into a ring of AM_MARK_COUNT slots, so once the ring is full
    // the oldest mark is overwritten.
    MapPoint& mark = view.marks[view.next_mark];
    mark.x = wrap_add(view.x, view.width / 2);
    mark.y = wrap_add(view.y, view.height / 2);
    view.next_mark = (view.next_mark + 1) % AM_MARK_COUNT;
}

// The keys of an open automap; false for those it leaves to the game.
bool open_key_down(int32_t key)
{
    // Panning keys pass to the game in follow mode.
    if (key == key_map_east || key == key_map_west) {
        if (view.follow)
            return false;
        // Four pixels at the current scale, added on every tick until the key comes up.
        Fixed step = pixels_to_map(PAN_PIXELS);
        view.pan_x = key == key_map_east ? step : -step;
    } else if (key == key_map_north || key == key_map_south) {
        if (view.follow)
            return false;
        Fixed step = pixels_to_map(PAN_PIXELS);
        view.pan_y = key == key_map_north ? step : -step;
    } else if (key == key_map_zoomout) {
        // AM_Tick applies these factors while inverse_zoom differs from one; the key-up handler
        // resets both to one.
        view.zoom = ZOOM_OUT;
        view.inverse_zoom = ZOOM_IN;
    } else if (key == key_map_zoomin) {
        view.zoom = ZOOM_IN;
        view.inverse_zoom = ZOOM_OUT;
    } else if (key == key_map_toggle) {
        // Closing hands the screen back to the view.
        view.whole_map = false;
        view_active = true;
        AM_Close();
    } else if (key == key_map_maxzoom) {
        // The window is saved before zooming all the way out, so toggling back restores it.
        view.whole_map = !view.whole_map;
        if (view.whole_map) {
            save_window();
            AM_ZoomAllOut();
        } else {
            AM_RestoreView();
        }
    } else if (key == key_map_follow) {
        view.follow = !view.follow;
        view.followed_x = RECENTRE;
        set_message(view.follow ? "Follow Mode ON" : "Follow Mode OFF");
    } else if (key == key_map_grid) {
        view.grid = !view.grid;
        set_message(view.grid ? "Grid ON" : "Grid OFF");
    } else if (key == key_map_mark) {
        // The number is taken before AM_PlaceMark advances next_mark, so it names the slot being
        // filled.
        M_Format(mark_message, sizeof mark_message, "%s %d", "Marked Spot", view.next_mark);
        set_message(mark_message);
        AM_PlaceMark();
    } else if (key == key_map_clearmark) {
        clear_marks();
        set_message("All Marks Cleared");
    } else {
        return false;
    }
    return true;
}

void open_key_up(int32_t key)
{
    // In follow mode the window moves only with the player, so a pan rate is never set or cleared
    // then.
    if (key == key_map_east || key == key_map_west) {
        if (!view.follow)
            view.pan_x = 0;
    } else if (key == key_map_north || key == key_map_south) {
        if (!view.follow)
            view.pan_y = 0;
    } else if (key == key_map_zoomout || key == key_map_zoomin) {
        view.zoom = view.inverse_zoom = FIXED_ONE;
    }
}

// Drawing.

// Where a point lies outside the map area; the clipper reads the same bits.
enum Outcode : uint8_t { LEFT = 1, RIGHT = 2, BOTTOM = 4, TOP = 8 };

// Rows above 0 are TOP and rows from AM_HEIGHT down are BOTTOM, in screen terms.
uint8_t outcode(ScreenPoint point)
{
    uint8_t code = 0;
    if (point.y < 0)
        code |= TOP;
    else if (point.y >= AM_HEIGHT)
        code |= BOTTOM;
    if (point.x < 0)
        code |= LEFT;
    else if (point.x >= AM_WIDTH)
        code |= RIGHT;
    return code;
}

// Cohen-Sutherland: first against the window in map units, then on the screen.
bool AM_ClipLine(MapLine const& line, ScreenPoint* a, ScreenPoint* b)
{
    // Lines wholly outside the window on one side are rejected in map units, before any conversion
    // to the screen.
    auto vertical = [](Fixed y) -> uint8_t { return y > view.top ? TOP : y < view.y ? BOTTOM : 0; };
    auto horizontal = [](Fixed x) -> uint8_t { return x < view.x ? LEFT : x > view.right ? RIGHT : 0; };
    uint8_t code_a = vertical(line.a.y);
    uint8_t code_b = vertical(line.b.y);
    if (code_a & code_b)
        return false;
    code_a |= horizontal(line.a.x);
    code_b |= horizontal(line.b.x);
    if (code_a & code_b)
        return false;

    *a = { screen_x(line.a.x), screen_y(line.a.y) };
    *b = { screen_x(line.b.x), screen_y(line.b.y) };
    code_a = outcode(*a);
    code_b = outcode(*b);
    if (code_a & code_b)
        return false;

    // Products in 64 bits: far ends give screen coordinates beyond 16 bits.
    while (code_a | code_b) {
        // The end that lies outside is moved onto the edge it is outside of, and its code is
        // computed again.
        uint8_t outside = code_a ? code_a : code_b;
        int64_t dx = int64_t(b->x) - a->x;
        int64_t dy = int64_t(b->y) - a->y;
        ScreenPoint moved;
        if (outside & TOP) {
            // The crossing with row 0. For a = (10, -10) and b = (30, 10), dx = dy = 20, so x = 10
            // + 20 * -10 / -20 = 20.
            moved = { int32_t(a->x + dx * a->y / -dy), 0 };
        } else if (outside & BOTTOM) {
            // The crossing with the bottom row, placed on row AM_HEIGHT - 1.
            moved = { int32_t(a->x + dx * (a->y - AM_HEIGHT) / -dy), AM_HEIGHT - 1 };
        } else if (outside & RIGHT) {
            moved = { AM_WIDTH - 1, int32_t(a->y + dy * (AM_WIDTH - 1 - a->x) / dx) };
        } else {
            // The crossing with column 0.
            moved = { 0, int32_t(a->y + dy * -int64_t(a->x) / dx) };
        }
        if (outside == code_a) {
            *a = moved;
            code_a = outcode(*a);
        } else {
            *b = moved;
            code_b = outcode(*b);
        }
        // Both ends landing beyond the same edge after a move means nothing of the line is shown.
        if (code_a & code_b)
            return false;
    }
    return true;
}

// Bresenham from the first end, both ends drawn.
void AM_PlotLine(ScreenPoint a, ScreenPoint b, uint8_t colour)
{
    // Ends outside the map area are refused with a numbered message and nothing is plotted.
    if (outcode(a) | outcode(b)) {
        fprintf(stderr, "AM_PlotLine: end outside the map area (%d)\n", ++rejected_lines);
        return;
    }
    int32_t dx = b.x - a.x;
    int32_t dy = b.y - a.y;
    int32_t ax = 2 * (dx < 0 ? -dx : dx);
    int32_t ay = 2 * (dy < 0 ? -dy : dy);
    int32_t sx = dx < 0 ? -1 : 1;
    int32_t sy = dy < 0 ? -1 : 1;
    int32_t x = a.x;
    int32_t y = a.y;
    // The line is stepped along x when it is wider than tall; d decides when y also steps.
    if (ay < ax) {
        int32_t d = ay - ax / 2;
        for (;;) {
            screen0[y * AM_WIDTH + x] = colour;
            if (x == b.x)
                return;
            if (d >= 0) {
                y += sy;
                d -= ax;
            }
            x += sx;
            d += ay;
        }
    }
    // Otherwise it is stepped along y, which includes exact diagonals.
    int32_t d = ax - ay / 2;
    for (;;) {
        screen0[y * AM_WIDTH + x] = colour;
        if (y == b.y)
            return;
        if (d >= 0) {
            x += sx;
            d -= ay;
        }
        y += sy;
        d += ax;
    }
}

void draw_line(MapLine const& line, uint8_t colour)
{
    ScreenPoint a, b;
    if (AM_ClipLine(line, &a, &b))
        AM_PlotLine(a, b, colour);
}

MapPoint place_point(MapPoint point, Fixed scale, Angle angle, Fixed x, Fixed y)
{
    // A scale of 0 means the shape's own size, and an angle of 0 skips the rotation.
    if (scale) {
        point.x = Fixed_Mul(scale, point.x);
        point.y = Fixed_Mul(scale, point.y);
    }
    if (angle) {
        int32_t fine = int32_t(angle >> ANGLE_TO_FINE_SHIFT);
        // rotated_x is kept aside because the new y still needs the old x.
        Fixed rotated_x = Fixed_Mul(point.x, fine_cosine[fine]) - Fixed_Mul(point.y, fine_sine[fine]);
        point.y = Fixed_Mul(point.x, fine_sine[fine]) + Fixed_Mul(point.y, fine_cosine[fine]);
        point.x = rotated_x;
    }
    return { wrap_add(point.x, x), wrap_add(point.y, y) };
}

template<size_t N>
void AM_DrawShape(MapLine const (&shape)[N], Fixed scale, Angle angle, uint8_t colour, Fixed x, Fixed y)
{
    // Both ends of each segment are transformed, then the segment is clipped and plotted.
    for (MapLine const& line : shape)
        draw_line({ place_point(line.a, scale, angle, x, y), place_point(line.b, scale, angle, x, y) }, colour);
}

void draw_grid()
{
    // In 64 bits: a window at the edge of the map's range would wrap.
    auto first_line = [](Fixed edge, Fixed origin) {
        int64_t start = edge;
        // Lines fall on the blockmap origin plus multiples of 128 units. With an origin of 0 and
        // an edge at 300 units the remainder is 44, so the first line is at 384.
        int64_t remainder = (start - origin) % GRID_SPACING;
        return remainder ? start + GRID_SPACING - remainder : start;
    };
    // The window's right and top edges are taken in 64 bits as well.
    int64_t right = int64_t(view.x) + view.width;
    for (int64_t x = first_line(view.x, block_map_origin_x); x < right; x += GRID_SPACING)
        draw_line({ { Fixed(x), view.y }, { Fixed(x), wrap_add(view.y, view.height) } }, GRID);
    int64_t top = int64_t(view.y) + view.height;
    for (int64_t y = first_line(view.y, block_map_origin_y); y < top; y += GRID_SPACING)
        draw_line({ { view.x, Fixed(y) }, { wrap_add(view.x, view.width), Fixed(y) } }, GRID);
}

// The colour of a line the player has seen (or every line while cheating); 0 for none.
uint8_t seen_line_colour(Line const& line)
{
    // One-sided lines are always walls.
    if (!line.back_sector)
        return WALL;
    if (line.special == TELEPORT_SPECIAL)
        return TELEPORT;
    // Secret lines look like plain walls, whatever lies behind them.
    if (line.flags & LINE_SECRET)
        return WALL;
    if (line.back_sector->floor_height != line.front_sector->floor_height)
        return FLOOR_STEP;
    if (line.back_sector->ceiling_height != line.front_sector->ceiling_height)
        return CEILING_STEP;
    // Two-sided lines with no height change are shown only while cheating.
    return automap_cheat_level ? OTHER_TWO_SIDED : 0;
}

void AM_DrawLines()
{
    // The all-map power shows lines not yet seen, in its own colour.
    bool all_map = view.player->powers[PW_ALL_MAP] != 0;
    for (int32_t i = 0; i < line_count; ++i) {
        Line const& line = lines[i];
        MapLine shape = { { line.start_vertex->x, line.start_vertex->y }, { line.end_vertex->x, line.end_vertex->y } };
        uint8_t colour = 0;
        if (automap_cheat_level || (line.flags & LINE_MAPPED)) {
            // Lines flagged never-on-map stay hidden even when seen, unless the cheat is on.
            if ((line.flags & LINE_NEVER_ON_MAP) && !automap_cheat_level)
                continue;
            colour = seen_line_colour(line);
        } else if (all_map && !(line.flags & LINE_NEVER_ON_MAP)) {
            colour = ALL_MAP_POWER;
        }
        if (colour)
            draw_line(shape, colour);
    }
}

void draw_players()
{
    // Outside net games only the shown player is drawn, with the larger arrow while cheating.
    if (!net_game) {
        MapObject const* body = view.player->thing;
        if (automap_cheat_level)
            AM_DrawShape(CHEAT_ARROW_LINES, 0, body->angle, PLAYER_ARROW, body->x, body->y);
        else
            AM_DrawShape(PLAYER_ARROW_LINES, 0, body->angle, PLAYER_ARROW, body->x, body->y);
        return;
    }
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        Player const& player = players[i];
        // In deathmatch other players are hidden unless single_demo is set.
        if (deathmatch_mode && !single_demo && &player != view.player)
            continue;
        if (!player_in_game[i] || !player.thing)
            continue;
        // Invisible players all share one colour.
        uint8_t colour = player.powers[PW_INVISIBILITY] ? uint8_t(INVISIBLE_PLAYER) : NET_PLAYER_COLOURS[i];
        AM_DrawShape(PLAYER_ARROW_LINES, 0, player.thing->angle, colour, player.thing->x, player.thing->y);
    }
}

void draw_things()
{
    for (int32_t i = 0; i < sector_count; ++i) {
        // Every thing is drawn, sector by sector, through each sector's thing list.
        for (MapObject const* thing = sectors[i].thing_list; thing; thing = thing->sector_next)
            AM_DrawShape(THING_TRIANGLE_LINES, THING_SCALE, thing->angle, THING, thing->x, thing->y);
    }
}

void draw_marks()
{
    for (int32_t i = 0; i < AM_MARK_COUNT; ++i) {
        MapPoint const& mark = view.marks[i];
        if (mark.x == -1)
            continue;
        int32_t x = screen_x(mark.x);
        int32_t y = screen_y(mark.y);
        // A mark is drawn only when its whole 5 x 6 digit fits inside the map area.
        if (x >= 0 && x <= AM_WIDTH - MARK_WIDTH && y >= 0 && y <= AM_HEIGHT - MARK_HEIGHT)
            V_DrawPatch(x, y, mark_digits[i]);
    }
}

}

void AM_Open()
{
    // Closing first releases the digits an earlier opening cached.
    if (running)
        AM_Close();
    running = true;
    // Scale limits and marks are set up only for a different map, so reopening the same map keeps
    // its marks and zoom limits.
    if (game_map != last_map || game_episode != last_episode) {
        set_up_level();
        last_map = game_map;
        last_episode = game_episode;
    }
    AM_ResetView();
    load_mark_digits();
}

void AM_Close()
{
    // Releases the digits and tells the status bar through a key-up event carrying
    // AM_NOTICE_CLOSED.
    release_mark_digits();
    automap_active = false;
    ST_HandleEvent({ EventType::KeyUp, AM_NOTICE_CLOSED, 0, 0, 0 });
    running = false;
}

bool AM_HandleEvent(EngineEvent const& event)
{
    // While closed, only a key-down on the toggle key is taken; it opens the map and turns the
    // view off.
    if (!automap_active) {
        if (event.type == EventType::KeyDown && event.data1 == key_map_toggle) {
            AM_Open();
            view_active = false;
            return true;
        }
        return false;
    }
    if (event.type == EventType::KeyUp) {
        open_key_up(event.data1);
        // Key-ups are never taken, so the game sees every release.
        return false;
    }
    if (event.type != EventType::KeyDown)
        return false;
    bool taken = open_key_down(event.data1);
    // The cheat is matched on every key-down outside deathmatch; the key that completes it is left
    // for the game.
    if (!deathmatch_mode && CHT_Match(&map_cheat, char(event.data2))) {
        automap_cheat_level = (automap_cheat_level + 1) % 3;
        taken = false;
    }
    return taken;
}

void AM_Tick()
{
    if (!automap_active)
        return;
    // Follow runs first, then zoom, then pan; pan_window turns follow off.
    ++view.clock;
    if (view.follow)
        AM_FollowPlayer();
    if (view.inverse_zoom != FIXED_ONE)
        AM_ApplyZoom();
    if (view.pan_x || view.pan_y)
        pan_window();
}

void AM_Draw()
{
    if (!automap_active)
        return;
    // Each frame starts from a cleared map area.
    std::memset(screen0, BACKGROUND, AM_WIDTH * AM_HEIGHT);
    if (view.grid)
        draw_grid();
    AM_DrawLines();
    draw_players();
    // Things are drawn only at cheat level 2.
    if (automap_cheat_level == 2)
        draw_things();
    // A single pixel at index AM_WIDTH * (AM_HEIGHT + 1) / 2 marks the centre, and the marks are
    // drawn over everything else.
    screen0[AM_WIDTH * (AM_HEIGHT + 1) / 2] = CENTRE;
    draw_marks();
}

}
