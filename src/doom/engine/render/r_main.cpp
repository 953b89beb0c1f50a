/*
 * Holds the view and window values the renderer reads, builds the tables that depend on the window
 * size, draws one frame, and supplies the geometry helpers the play code shares. R_Init loads the
 * render data and only records a size request. R_ApplyViewSize then sets the window values, picks
 * the high- or low-detail drawers and rebuilds the angle, slope, distance and light tables.
 * R_DrawPlayerView copies the player's position and angle into the view values, resets the
 * per-frame state, walks the BSP from its root, and draws planes and then the masked pass, with a
 * tic update between stages. R_AngleBetween overwrites view_x and view_y, so it is only sound
 * between frames.
 */
#include "doom/engine/render/r_main.h"

#include "doom/engine/math/tables.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_bsp.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_plane.h"
#include "doom/engine/render/r_segs.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/mf_file.h"

#include <algorithm>

namespace vorla::doom::engine {

Fixed view_x = 0;
Fixed view_y = 0;
Fixed view_z = 0;
Angle view_angle = 0;
Fixed view_sine = 0;
Fixed view_cosine = 0;
int32_t extra_light = 0;
uint8_t const* fixed_colormap = nullptr;
Player* view_player = nullptr;
int32_t frame_count = 0;

int32_t scaled_view_width = 0;
int32_t view_width = 0;
int32_t view_height = 0;
int32_t detail_shift = 0;
int32_t center_x = 0;
int32_t center_y = 0;
Fixed center_x_fixed = 0;
Fixed center_y_fixed = 0;
Fixed projection = 0;
Fixed weapon_scale = 0;
Fixed weapon_inverse_scale = 0;

int32_t angle_to_column[ANGLE_TO_COLUMN_COUNT] = {};
Angle column_to_angle[SCREEN_WIDTH + 1] = {};
Angle clip_angle = 0;
Fixed distance_scale[SCREEN_WIDTH] = {};
Fixed y_slope[SCREEN_HEIGHT] = {};
uint8_t const* scale_light[LIGHT_LEVELS][MAX_LIGHT_SCALE] = {};
uint8_t const* zone_light[LIGHT_LEVELS][MAX_LIGHT_Z] = {};
uint8_t const* fixed_light_row[MAX_LIGHT_SCALE] = {};
int16_t full_height_row[SCREEN_WIDTH] = {};
int16_t minus_one_row[SCREEN_WIDTH] = {};

bool size_pending = false;

// The tic loop's update: builds the tics that came due while the frame was drawn.
void D_BuildDueTics();

namespace {

int32_t requested_blocks = 0;
int32_t requested_detail = 0;

// The colormap of a light level, clamped to the 32 light colormaps.
uint8_t const* light_colormap(int32_t level) { return colormaps + std::clamp(level, 0, COLORMAP_LIGHTS - 1) * 256; }

// The colormap for each sector light level and each floor distance step. start is the brightest
// map a level reaches, where a lower index is brighter. For step j, scale comes to
// (SCREEN_WIDTH/2)/(16(j+1)) * 16. For level 0, start is 60: j=0 gives scale 160, so 60-80 clamps
// to map 0, while j=127 gives scale 1, so 60 clamps to map 31.
void init_zone_light()
{
    for (int32_t i = 0; i < LIGHT_LEVELS; ++i) {
        int32_t start = (LIGHT_LEVELS - 1 - i) * 4;
        for (int32_t j = 0; j < MAX_LIGHT_Z; ++j) {
            Fixed scale = Fixed_Div(SCREEN_WIDTH / 2 * FIXED_ONE, (j + 1) << LIGHT_Z_SHIFT) >> LIGHT_SCALE_SHIFT;
            zone_light[i][j] = light_colormap(start - scale / 2);
        }
    }
}

}

// The size is only requested here, so the size tables are built later by R_ApplyViewSize.
// init_zone_light does not depend on the window, so it can run before that.
void R_Init()
{
    R_LoadRenderData();
    printf(".");
    printf(".");
    printf(".");
    R_RequestViewSize(screenblocks, detaillevel);
    printf(".");
    init_zone_light();
    printf(".");
    R_InitSky();
    R_BuildTranslations();
    R_KeepBackground();
    printf(".");
    frame_count = 0;
}

// Nothing changes until R_ApplyViewSize runs, and a later request before then replaces an earlier
// one.
void R_RequestViewSize(int32_t blocks, int32_t detail)
{
    size_pending = true;
    requested_blocks = blocks;
    requested_detail = detail;
}

void R_InitViewAngleTables()
{
    // focal is chosen so that the tangent at index FINE_ANGLES/4 + FINE_ANGLES/8 maps to column 0,
    // the window's edge.
    Fixed focal = Fixed_Div(center_x_fixed, fine_tangent[FINE_ANGLES / 4 + FINE_ANGLES / 8]);
    for (int32_t i = 0; i < ANGLE_TO_COLUMN_COUNT; ++i) {
        Fixed tangent = fine_tangent[i];
        int32_t column;
        // Tangents beyond ±2 are marked -1 or view_width+1, just off either side. These marks are
        // needed by the scan below and are folded back into the window afterwards.
        if (tangent > 2 * FIXED_ONE) {
            column = -1;
        } else if (tangent < -2 * FIXED_ONE) {
            column = view_width + 1;
        } else {
            // Adding 0xFFFF rounds up to the next column. For example, with center_x 160 a tangent
            // of 0 gives column 160.
            column = (center_x_fixed - Fixed_Mul(tangent, focal) + 0xFFFF) >> FIXED_BITS;
            column = std::clamp(column, -1, view_width + 1);
        }
        angle_to_column[i] = column;
    }
    // Each column's left edge: the first angle that falls in it or further left.
    for (int32_t x = 0; x <= view_width; ++x) {
        // Columns fall as the index rises, so the scan stops at the first index whose column is at
        // or left of x. Subtracting ANGLE_90 turns that index into an angle measured from the view
        // direction.
        int32_t i = 0;
        while (angle_to_column[i] > x)
            ++i;
        column_to_angle[x] = (Angle(i) << ANGLE_TO_FINE_SHIFT) - ANGLE_90;
    }
    // This runs after column_to_angle is built, because that scan needs the off-screen marks.
    // Afterwards every lookup lands in 0..view_width.
    for (int32_t& column : angle_to_column) {
        if (column == -1)
            column = 0;
        else if (column == view_width + 1)
            column = view_width;
    }
    clip_angle = column_to_angle[0];
}

void R_ApplyViewSize()
{
    size_pending = false;
    // Size 11 fills the whole screen. Other sizes use 32 columns per block and 16.8 rows per
    // block, rounded down to a multiple of 8. For example, size 9 gives 288 x 144 and size 3 gives
    // 96 x 48.
    if (requested_blocks == 11) {
        scaled_view_width = SCREEN_WIDTH;
        view_height = SCREEN_HEIGHT;
    } else {
        scaled_view_width = requested_blocks * 32;
        view_height = (requested_blocks * 168 / 10) & ~7;
    }
    // The configuration keeps any number; only these sizes fit the screen.
    if (scaled_view_width < 32 || scaled_view_width > SCREEN_WIDTH || view_height < 8)
        I_FatalError("R_ApplyViewSize: bad screen size %i", requested_blocks);
    // With low detail, view_width counts half as many columns; for example, 320 becomes 160.
    detail_shift = requested_detail != 0 ? 1 : 0;
    view_width = scaled_view_width >> detail_shift;
    center_y = view_height / 2;
    center_x = view_width / 2;
    center_x_fixed = center_x << FIXED_BITS;
    center_y_fixed = center_y << FIXED_BITS;
    projection = center_x_fixed;
    // The ratio of view_width to the full screen width, and its inverse. For example, a view_width
    // of 160 gives 0.5 and 2.
    weapon_scale = view_width * FIXED_ONE / SCREEN_WIDTH;
    weapon_inverse_scale = SCREEN_WIDTH * FIXED_ONE / view_width;

    if (detail_shift == 0) {
        column_drawer = base_column_drawer = R_DrawColumn;
        fuzz_column_drawer = R_DrawFuzzColumn;
        translated_column_drawer = R_DrawTranslatedColumn;
        span_drawer = R_DrawSpan;
    } else {
        column_drawer = base_column_drawer = R_DrawColumnLow;
        fuzz_column_drawer = R_DrawFuzzColumnLow;
        translated_column_drawer = R_DrawTranslatedColumnLow;
        span_drawer = R_DrawSpanLow;
    }

    R_InitViewWindow(scaled_view_width, view_height);
    R_InitViewAngleTables();

    for (int32_t i = 0; i < view_width; ++i)
        full_height_row[i] = int16_t(view_height);

    for (int32_t i = 0; i < view_height; ++i) {
        // Each row's distance from the centre is measured to the row's middle, so it is never 0
        // and the divide is defined. For example, with height 168, row 84 gives 0.5. Multiplying
        // y_slope by a plane's height gives that row's distance.
        Fixed dy = ((i - view_height / 2) << FIXED_BITS) + FIXED_ONE / 2;
        dy = dy < 0 ? -dy : dy;
        y_slope[i] = Fixed_Div((view_width << detail_shift) / 2 * FIXED_ONE, dy);
    }

    for (int32_t i = 0; i < view_width; ++i) {
        // 1/|cos| of each column's angle turns a straight-ahead distance into the distance along
        // that column's ray.
        Fixed cosine = fine_cosine[column_to_angle[i] >> ANGLE_TO_FINE_SHIFT];
        distance_scale[i] = Fixed_Div(FIXED_ONE, cosine < 0 ? -cosine : cosine);
    }

    for (int32_t i = 0; i < LIGHT_LEVELS; ++i) {
        int32_t start = (LIGHT_LEVELS - 1 - i) * 4;
        // The step is scaled by SCREEN_WIDTH over the full window width, so a narrower window
        // picks darker maps at the same j. At full width, j=47 gives start-23.
        for (int32_t j = 0; j < MAX_LIGHT_SCALE; ++j)
            scale_light[i][j] = light_colormap(start - (j * SCREEN_WIDTH / (view_width << detail_shift)) / 2);
    }
}

// scale = projection * sin(angle to the wall normal) / (wall distance * sin(angle to the view)),
// doubled in low detail. When the numerator is 65536 times the denominator or more, the divide
// would overflow, so the result is capped at 64 instead. Otherwise it is clamped to 1/256..64.
Fixed R_ScaleAtAngle(Angle angle)
{
    Fixed sine_a = fine_sine[(ANGLE_90 + (angle - view_angle)) >> ANGLE_TO_FINE_SHIFT];
    Fixed sine_b = fine_sine[(ANGLE_90 + (angle - wall_normal_angle)) >> ANGLE_TO_FINE_SHIFT];
    Fixed numerator = Fixed(uint32_t(Fixed_Mul(projection, sine_b)) << detail_shift);
    Fixed denominator = Fixed_Mul(wall_distance, sine_a);
    if ((numerator >> FIXED_BITS) >= denominator)
        return 64 * FIXED_ONE;
    return std::clamp(Fixed_Div(numerator, denominator), Fixed(256), 64 * FIXED_ONE);
}

void R_DrawPlayerView(Player* player)
{
    view_player = player;
    MapObject const* thing = player->thing;
    view_x = thing->x;
    view_y = thing->y;
    view_angle = thing->angle + view_angle_offset;
    extra_light = player->extra_light;
    view_z = player->view_z;
    view_sine = fine_sine[view_angle >> ANGLE_TO_FINE_SHIFT];
    view_cosine = fine_cosine[view_angle >> ANGLE_TO_FINE_SHIFT];
    // A nonzero fixed_colormap overrides all lighting. fixed_light_row holds that map in every
    // step, so scale lookups return it too.
    if (player->fixed_colormap != 0) {
        // Any colormap of the lump may be chosen, but only those.
        if (player->fixed_colormap < 0 || player->fixed_colormap >= colormap_count)
            I_FatalError("R_DrawPlayerView: colormap %i out of range", player->fixed_colormap);
        fixed_colormap = colormaps + player->fixed_colormap * 256;
        std::fill_n(fixed_light_row, MAX_LIGHT_SCALE, fixed_colormap);
    } else {
        fixed_colormap = nullptr;
    }
    ++frame_count;
    ++valid_count;

    // Every per-frame list is emptied before the walk. The walk starts at node_count-1, the root,
    // and the planes are drawn only after the walk has collected them.
    R_ResetSolidRanges();
    R_ResetWallRecords();
    R_ResetPlanes();
    R_ResetVisSprites();
    // Tics that come due while a slow frame is drawn are built between the stages rather than
    // after the whole frame.
    D_BuildDueTics();
    R_WalkNode(node_count - 1);
    D_BuildDueTics();
    R_DrawPlanes();
    D_BuildDueTics();
    R_DrawMaskedPass();
    D_BuildDueTics();
}

// Gives numerator/denominator scaled by 2048, capped at SLOPE_RANGE. For example, equal arguments
// give 2048. A denominator below 512 counts as the steepest slope.
int32_t R_SlopeIndex(uint32_t numerator, uint32_t denominator)
{
    if (denominator < 512)
        return SLOPE_RANGE;
    uint32_t index = (numerator << 3) / (denominator >> 8);
    return index <= uint32_t(SLOPE_RANGE) ? int32_t(index) : SLOPE_RANGE;
}

Angle R_ViewAngleTo(Fixed x, Fixed y)
{
    // Reduced to the first octant, then turned back: the table covers slopes 0..1 only.
    uint32_t dx = uint32_t(x) - uint32_t(view_x);
    uint32_t dy = uint32_t(y) - uint32_t(view_y);
    if (dx == 0 && dy == 0)
        return 0;
    auto t = [](uint32_t a, uint32_t b) { return tan_to_angle[R_SlopeIndex(a, b)]; };
    // In each quadrant the smaller difference goes over the larger, so the slope is 0..1. For
    // example, dx > dy > 0 gives atan(dy/dx). The steep case gives 90° - 1 - atan(dx/dy).
    if (int32_t(dx) >= 0) {
        if (int32_t(dy) >= 0)
            return dx > dy ? t(dy, dx) : ANGLE_90 - 1 - t(dx, dy);
        dy = 0u - dy;
        return dx > dy ? 0u - t(dy, dx) : ANGLE_270 + t(dx, dy);
    }
    dx = 0u - dx;
    if (int32_t(dy) >= 0)
        return dx > dy ? ANGLE_180 - 1 - t(dy, dx) : ANGLE_90 + t(dx, dy);
    dy = 0u - dy;
    return dx > dy ? ANGLE_180 + t(dy, dx) : ANGLE_270 - 1 - t(dx, dy);
}

Angle R_AngleBetween(Fixed x1, Fixed y1, Fixed x2, Fixed y2)
{
    view_x = x1;
    view_y = y1;
    return R_ViewAngleTo(x2, y2);
}

namespace {

// |value|, with -2^31 left as it is (as the machine's abs leaves it).
Fixed magnitude(Fixed value) { return value < 0 ? Fixed(0u - uint32_t(value)) : value; }

}

Fixed R_ViewDistanceTo(Fixed x, Fixed y)
{
    Fixed dx = magnitude(wrap_sub(x, view_x));
    Fixed dy = magnitude(wrap_sub(y, view_y));
    // The two are swapped so that dx ≥ dy, which keeps the slope in 0..1 and its index in 0..2048
    // after >>5. Adding ANGLE_90 makes the sine give cos(atan(dy/dx)), and dx divided by it is the
    // straight-line distance. For example, (3, 4) swaps to (4, 3), giving slope 0.75, cosine 0.8,
    // and a result of 5.
    if (dx < dy) {
        Fixed larger = dy;
        dy = dx;
        dx = larger;
    }
    Fixed slope = dx != 0 ? Fixed_Div(dy, dx) : 0;
    // Only a difference of exactly -2^31 (whose magnitude stays negative) leaves 0..1.
    uint32_t index = std::min(uint32_t(slope) >> 5, uint32_t(SLOPE_RANGE));
    Angle angle = tan_to_angle[index] + ANGLE_90;
    return Fixed_Div(dx, fine_sine[angle >> ANGLE_TO_FINE_SHIFT]);
}

namespace {

// Which side of the partition through (origin x, y) in direction (dx, dy) the point is on.
int32_t point_side(Fixed x, Fixed y, Fixed origin_x, Fixed origin_y, Fixed line_dx, Fixed line_dy)
{
    // Lines along an axis are decided by one comparison.
    if (line_dx == 0)
        return x <= origin_x ? line_dy > 0 : line_dy < 0;
    if (line_dy == 0)
        return y <= origin_y ? line_dx < 0 : line_dx > 0;
    Fixed dx = wrap_sub(x, origin_x);
    Fixed dy = wrap_sub(y, origin_y);
    // Opposite signs decide without a multiply.
    if ((line_dy ^ line_dx ^ dx ^ dy) < 0)
        return (line_dy ^ dx) < 0;
    // Otherwise the result is the sign of the cross product. The line's direction is cut to whole
    // units, which keeps both products inside Fixed_Mul's range.
    Fixed left = Fixed_Mul(line_dy >> FIXED_BITS, dx);
    Fixed right = Fixed_Mul(dy, line_dx >> FIXED_BITS);
    return right < left ? 0 : 1;
}

}

int32_t R_NodeSide(Fixed x, Fixed y, Node const* node) { return point_side(x, y, node->x, node->y, node->dx, node->dy); }

int32_t R_SegSide(Fixed x, Fixed y, Seg const* seg)
{
    Fixed x1 = seg->start_vertex->x;
    Fixed y1 = seg->start_vertex->y;
    return point_side(x, y, x1, y1, wrap_sub(seg->end_vertex->x, x1), wrap_sub(seg->end_vertex->y, y1));
}

Subsector* R_SubsectorAt(Fixed x, Fixed y)
{
    // A map with no nodes has a single subsector. Otherwise the descent goes from the root
    // node_count-1 until a child carries NODE_SUBSECTOR.
    if (node_count == 0)
        return subsectors;
    uint32_t child = uint32_t(node_count - 1);
    while (!(child & NODE_SUBSECTOR)) {
        Node const* node = &nodes[child];
        child = node->children[R_NodeSide(x, y, node)];
    }
    return &subsectors[child & ~uint32_t(NODE_SUBSECTOR)];
}

}
