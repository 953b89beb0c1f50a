/*
 * Holds the view state and the geometry the play code borrows from the renderer. Angles come from
 * a tangent table: the offset is reduced to one octant and then turned back. Distances divide the
 * larger axis offset by the sine of that angle plus 90 degrees. A partition side is found with a
 * cross product of whole units. A point's subsector is found by descending the BSP from its root.
 * R_AngleBetween writes view_x and view_y, so it moves the origin that later R_ViewAngleTo and
 * R_ViewDistanceTo calls measure from.
 */
#include "doom/engine/r_main.h"

#include "doom/engine/tables.h"

#include <algorithm>

namespace vorla::doom::engine {

Fixed view_x = 0;
Fixed view_y = 0;
Fixed view_z = 0;
Angle view_angle = 0;
Angle view_angle_offset = 0;
Fixed view_sine = 0;
Fixed view_cosine = 0;
int32_t extra_light = 0;
uint8_t const* fixed_colormap = nullptr;
Player* view_player = nullptr;
int32_t frame_count = 0;

// The index is numerator times 8 over denominator divided by 256. Equal values of 65536 give
// 524288 / 256 = 2048, which is then clamped to SLOPE_RANGE. A denominator below 512 would shift
// to 0, so it returns the top index instead.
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

// The distance is the larger offset over the cosine of the angle, read as the sine 90 degrees on.
// For dx = dy the angle is 45 degrees, so the result is about 1.414 times dx.
Fixed R_ViewDistanceTo(Fixed x, Fixed y)
{
    Fixed dx = magnitude(fixed_difference(x, view_x));
    Fixed dy = magnitude(fixed_difference(y, view_y));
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
    if (line_dx == 0)
        return x <= origin_x ? line_dy > 0 : line_dy < 0;
    if (line_dy == 0)
        return y <= origin_y ? line_dx < 0 : line_dx > 0;
    Fixed dx = fixed_difference(x, origin_x);
    Fixed dy = fixed_difference(y, origin_y);
    // Opposite signs decide without a multiply.
    if ((line_dy ^ line_dx ^ dx ^ dy) < 0)
        return (line_dy ^ dx) < 0;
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
    return point_side(x, y, x1, y1, fixed_difference(seg->end_vertex->x, x1), fixed_difference(seg->end_vertex->y, y1));
}

Subsector* R_SubsectorAt(Fixed x, Fixed y)
{
    // A map with no nodes has a single subsector. Otherwise the descent starts at the root, the
    // last node, and stops at the first child carrying NODE_SUBSECTOR.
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
