/*
 * Collects the floor and ceiling visplanes met during the BSP walk and draws them after the walk.
 * R_ResetPlanes must run first in each frame: it clears the clip rows, the plane count and the row
 * cache, and sets the base steps from view_angle. R_FindPlane and R_ExtendPlane find or split
 * planes by height, flat and light. R_DrawPlanes draws sky planes as columns and other planes
 * through R_EmitSpans, which turns each column's top and bottom into row spans. R_MapPlane sets
 * the span drawer's inputs for each span.
 */
#include "doom/engine/render/r_plane.h"

#include "doom/engine/math/tables.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_segs.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cstring>

namespace vorla::doom::engine {

Visplane visplanes[MAX_VISPLANES];
int32_t visplane_count = 0;
Visplane* floor_plane = nullptr;
Visplane* ceiling_plane = nullptr;
Fixed base_x_scale = 0;
Fixed base_y_scale = 0;

namespace {

// Where the span open on each row began.
int32_t span_start[SCREEN_HEIGHT];

// Per row, the plane height last mapped there and what it gave: planes share rows often,
// so the distance and steps are worked out once per height and row.
Fixed cached_height[SCREEN_HEIGHT];
Fixed cached_distance[SCREEN_HEIGHT];
Fixed cached_x_step[SCREEN_HEIGHT];
Fixed cached_y_step[SCREEN_HEIGHT];

// The plane being drawn.
Fixed plane_height = 0;
uint8_t const* const* plane_light_row = nullptr;

Visplane* new_plane(Fixed height, int32_t flat, int32_t light_level, int32_t min_x, int32_t max_x)
{
    // R_FindPlane passes min_x SCREEN_WIDTH and max_x -1, so a new plane covers nothing until it
    // is extended. R_DrawPlanes skips such planes.
    Visplane* plane = &visplanes[visplane_count++];
    plane->height = height;
    plane->flat = flat;
    plane->light_level = light_level;
    plane->min_x = min_x;
    plane->max_x = max_x;
    std::memset(plane->top_rows, PLANE_COLUMN_EMPTY, sizeof plane->top_rows);
    return plane;
}

void draw_sky(Visplane* plane)
{
    // Always at full brightness, whatever colormap the frame uses.
    column_iscale = weapon_inverse_scale >> detail_shift;
    column_colormap = colormaps;
    column_texture_mid = sky_texture_mid;
    for (int32_t x = plane->min_x; x <= plane->max_x; ++x) {
        column_top = plane->top(x);
        column_bottom = plane->bottom(x);
        if (column_top > column_bottom)
            continue;
        int32_t angle = int32_t((view_angle + column_to_angle[x]) >> 22);
        column_x = x;
        column_source = R_TextureColumn(sky_texture, angle);
        if (column_source)
            column_drawer();
    }
}

void draw_flat(Visplane* plane)
{
    if (plane->flat < 0 || plane->flat > flat_count)
        I_FatalError("R_DrawPlanes: bad flat %i", plane->flat);
    int32_t lump = first_flat + flat_translation[plane->flat];
    // The span drawer reads a full 64 x 64 flat, so a shorter lump is refused.
    if (W_LumpLength(lump) < 64 * 64)
        I_FatalError("R_DrawPlanes: flat %i is too short", plane->flat);
    span_source = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
    plane_height = wrap_sub(plane->height, view_z);
    plane_height = plane_height < 0 ? Fixed(0u - uint32_t(plane_height)) : plane_height;
    int32_t light = std::clamp((plane->light_level >> LIGHT_SEGMENT_SHIFT) + extra_light, 0, LIGHT_LEVELS - 1);
    plane_light_row = zone_light[light];

    // Empty marks on both sides let the loop run to max_x+1. There every open span is closed, and
    // at min_x every covered row opens a span.
    plane->top(plane->max_x + 1) = PLANE_COLUMN_EMPTY;
    plane->top(plane->min_x - 1) = PLANE_COLUMN_EMPTY;
    for (int32_t x = plane->min_x; x <= plane->max_x + 1; ++x)
        R_EmitSpans(x, plane->top(x - 1), plane->bottom(x - 1), plane->top(x), plane->bottom(x));
    W_ReleaseLumpNum(lump);
}

}

void R_ResetPlanes()
{
    for (int32_t i = 0; i < view_width; ++i) {
        // floor_clip at view_height and ceiling_clip at -1 clip nothing yet.
        floor_clip[i] = int16_t(view_height);
        ceiling_clip[i] = -1;
    }
    visplane_count = 0;
    openings_used = 0;
    std::fill_n(cached_height, SCREEN_HEIGHT, 0);
    // The cosine and sine of the direction 90° left of the view, over center_x, give the texture
    // step per pixel along a row per unit of distance. The y step is negated, as is y in
    // R_MapPlane.
    uint32_t angle = (view_angle - ANGLE_90) >> ANGLE_TO_FINE_SHIFT;
    base_x_scale = Fixed_Div(fine_cosine[angle], center_x_fixed);
    base_y_scale = Fixed(0u - uint32_t(Fixed_Div(fine_sine[angle], center_x_fixed)));
}

Visplane* R_FindPlane(Fixed height, int32_t flat, int32_t light_level)
{
    // All sky surfaces of a frame share planes.
    if (flat == sky_flat) {
        height = 0;
        light_level = 0;
    }
    for (int32_t i = 0; i < visplane_count; ++i) {
        Visplane* plane = &visplanes[i];
        if (plane->height == height && plane->flat == flat && plane->light_level == light_level)
            return plane;
    }
    if (visplane_count == MAX_VISPLANES)
        I_FatalError("R_FindPlane: no more visplanes");
    return new_plane(height, flat, light_level, SCREEN_WIDTH, -1);
}

Visplane* R_ExtendPlane(Visplane* plane, int32_t start, int32_t stop)
{
    int32_t overlap_low = std::max(start, plane->min_x);
    int32_t overlap_high = std::min(stop, plane->max_x);
    int32_t x = overlap_low;
    // If the plane has no rows in the overlap, it only widens. Otherwise a plane with the same
    // height, flat and light is made for start..stop. For example, with a plane at 10..50 that has
    // rows at 40, a request for 40..60 gets a new plane.
    while (x <= overlap_high && plane->top(x) == PLANE_COLUMN_EMPTY)
        ++x;
    if (x > overlap_high) {
        plane->min_x = std::min(start, plane->min_x);
        plane->max_x = std::max(stop, plane->max_x);
        return plane;
    }
    if (visplane_count == MAX_VISPLANES)
        I_FatalError("R_DrawPlanes: visplane overflow (%i)", visplane_count + 1);
    return new_plane(plane->height, plane->flat, plane->light_level, start, stop);
}

void R_DrawPlanes()
{
    for (int32_t i = 0; i < visplane_count; ++i) {
        Visplane* plane = &visplanes[i];
        if (plane->min_x > plane->max_x)
            continue;
        if (plane->flat == sky_flat)
            draw_sky(plane);
        else
            draw_flat(plane);
    }
}

// For example, take a previous column covering rows 10..20 and this one 15..25. Rows 10..14 close
// their spans at x-1, and rows 25 down to 21 open spans at x.
void R_EmitSpans(int32_t x, int32_t t1, int32_t b1, int32_t t2, int32_t b2)
{
    // Rows the previous column covered and this one does not end their spans; rows this one
    // starts to cover open new ones.
    while (t1 < t2 && t1 <= b1) {
        R_MapPlane(t1, span_start[t1], x - 1);
        ++t1;
    }
    while (b1 > b2 && b1 >= t1) {
        R_MapPlane(b1, span_start[b1], x - 1);
        --b1;
    }
    while (t2 < t1 && t2 <= b2) {
        span_start[t2] = x;
        ++t2;
    }
    while (b2 > b1 && b2 >= t2) {
        span_start[b2] = x;
        --b2;
    }
}

void R_MapPlane(int32_t y, int32_t x1, int32_t x2)
{
    if (x2 < x1 || x1 < 0 || x2 >= view_width || y < 0 || y >= view_height)
        I_FatalError("R_MapPlane: %i, %i at %i", x1, x2, y);
    Fixed distance;
    // The cache is reused only when the same height was last mapped on this row.
    if (plane_height != cached_height[y]) {
        cached_height[y] = plane_height;
        distance = cached_distance[y] = Fixed_Mul(plane_height, y_slope[y]);
        span_x_step = cached_x_step[y] = Fixed_Mul(distance, base_x_scale);
        span_y_step = cached_y_step[y] = Fixed_Mul(distance, base_y_scale);
    } else {
        distance = cached_distance[y];
        span_x_step = cached_x_step[y];
        span_y_step = cached_y_step[y];
    }
    // The ray length to x1 times its cosine and sine, added to the view position, gives the
    // texture position at the span's start.
    Fixed length = Fixed_Mul(distance, distance_scale[x1]);
    uint32_t angle = (view_angle + column_to_angle[x1]) >> ANGLE_TO_FINE_SHIFT;
    span_x_frac = Fixed(uint32_t(view_x) + uint32_t(Fixed_Mul(fine_cosine[angle], length)));
    span_y_frac = Fixed(0u - uint32_t(view_y) - uint32_t(Fixed_Mul(fine_sine[angle], length)));
    if (fixed_colormap)
        span_colormap = fixed_colormap;
    else
        span_colormap = plane_light_row[std::clamp(distance >> LIGHT_Z_SHIFT, 0, MAX_LIGHT_Z - 1)];
    span_y = y;
    span_x1 = x1;
    span_x2 = x2;
    span_drawer();
}

}
