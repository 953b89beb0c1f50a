#include "doom/engine/render/r_bsp.h"

#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_plane.h"
#include "doom/engine/render/r_segs.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/system/i_system.h"

#include <cstring>

namespace vorla::doom::engine {

SolidRange solid_ranges[MAX_SOLID_RANGES];
SolidRange* solid_ranges_end = solid_ranges;

Seg* current_seg = nullptr;
Sector* current_front_sector = nullptr;
Sector* current_back_sector = nullptr;
Angle current_seg_angle = 0;

namespace {

// The walk's pending nodes: node number x 2 + the side walked first. A tree is never deeper
// than its node count; node numbers stay below 0x8000.
int32_t walk_stack[NODE_SUBSECTOR];

// Box corners to test by where the eye lies (row: above, inside, below; column: left,
// inside, right), as box indices x1, y1, x2, y2; the middle needs none (the eye is inside).
constexpr int32_t box_corners[12][4] = {
    { BOX_RIGHT, BOX_TOP, BOX_LEFT, BOX_BOTTOM },
    { BOX_RIGHT, BOX_TOP, BOX_LEFT, BOX_TOP },
    { BOX_RIGHT, BOX_BOTTOM, BOX_LEFT, BOX_TOP },
    { 0, 0, 0, 0 },
    { BOX_LEFT, BOX_TOP, BOX_LEFT, BOX_BOTTOM },
    { 0, 0, 0, 0 },
    { BOX_RIGHT, BOX_BOTTOM, BOX_RIGHT, BOX_TOP },
    { 0, 0, 0, 0 },
    { BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM },
    { BOX_LEFT, BOX_BOTTOM, BOX_RIGHT, BOX_BOTTOM },
    { BOX_LEFT, BOX_BOTTOM, BOX_RIGHT, BOX_TOP },
    { 0, 0, 0, 0 },
};

// Clips view-relative angles to the field of view; false when the span lies wholly outside.
bool clip_to_view(Angle& a1, Angle& a2, Angle span)
{
    Angle t = a1 + clip_angle;
    if (t > 2 * clip_angle) {
        t -= 2 * clip_angle;
        if (t >= span)
            return false;
        a1 = clip_angle;
    }
    t = clip_angle - a2;
    if (t > 2 * clip_angle) {
        t -= 2 * clip_angle;
        if (t >= span)
            return false;
        a2 = 0u - clip_angle;
    }
    return true;
}

int32_t column_of(Angle view_relative) { return angle_to_column[(view_relative + ANGLE_90) >> ANGLE_TO_FINE_SHIFT]; }

}

void R_ResetSolidRanges()
{
    solid_ranges[0] = { -0x7FFFFFFF, -1 };
    solid_ranges[1] = { view_width, 0x7FFFFFFF };
    solid_ranges_end = solid_ranges + 2;
}

void R_ClipSolidRange(int32_t first, int32_t last)
{
    SolidRange* start = solid_ranges;
    while (start->last < first - 1)
        ++start;

    if (first < start->first) {
        if (last < start->first - 1) {
            // Touches nothing: a new range of its own.
            R_RenderWallRange(first, last);
            if (solid_ranges_end == solid_ranges + MAX_SOLID_RANGES)
                I_FatalError("R_ClipSolidRange: too many solid ranges");
            std::memmove(start + 1, start, size_t(solid_ranges_end - start) * sizeof(SolidRange));
            ++solid_ranges_end;
            *start = { first, last };
            return;
        }
        R_RenderWallRange(first, start->first - 1);
        start->first = first;
    }
    if (last <= start->last)
        return;

    SolidRange* next = start;
    bool merged = false;
    while (last >= (next + 1)->first - 1) {
        // The gap before the next range is still open.
        R_RenderWallRange(next->last + 1, (next + 1)->first - 1);
        ++next;
        if (last <= next->last) {
            start->last = next->last;
            merged = true;
            break;
        }
    }
    if (!merged) {
        R_RenderWallRange(next->last + 1, last);
        start->last = last;
    }
    if (next != start) {
        // The ranges start swallowed go; those behind move down.
        std::memmove(start + 1, next + 1, size_t(solid_ranges_end - (next + 1)) * sizeof(SolidRange));
        solid_ranges_end -= next - start;
    }
}

void R_ClipOpenRange(int32_t first, int32_t last)
{
    SolidRange const* start = solid_ranges;
    while (start->last < first - 1)
        ++start;
    if (first < start->first) {
        if (last < start->first - 1) {
            R_RenderWallRange(first, last);
            return;
        }
        R_RenderWallRange(first, start->first - 1);
    }
    if (last <= start->last)
        return;
    while (last >= (start + 1)->first - 1) {
        R_RenderWallRange(start->last + 1, (start + 1)->first - 1);
        ++start;
        if (last <= start->last)
            return;
    }
    R_RenderWallRange(start->last + 1, last);
}

bool R_BoxVisible(Fixed const* box)
{
    int32_t box_x = view_x <= box[BOX_LEFT] ? 0 : view_x < box[BOX_RIGHT] ? 1 : 2;
    int32_t box_y = view_y >= box[BOX_TOP] ? 0 : view_y > box[BOX_BOTTOM] ? 1 : 2;
    int32_t position = box_y * 4 + box_x;
    if (position == 5)
        return true;
    int32_t const* corners = box_corners[position];
    Angle a1 = R_ViewAngleTo(box[corners[0]], box[corners[1]]) - view_angle;
    Angle a2 = R_ViewAngleTo(box[corners[2]], box[corners[3]]) - view_angle;
    Angle span = a1 - a2;
    // Spans behind the viewer.
    if (span >= ANGLE_180)
        return true;
    if (!clip_to_view(a1, a2, span))
        return false;
    int32_t x1 = column_of(a1);
    int32_t x2 = column_of(a2);
    if (x1 == x2)
        return false;
    --x2;
    SolidRange const* range = solid_ranges;
    while (range->last < x2)
        ++range;
    return x1 < range->first;
}

void R_WalkNode(int32_t n)
{
    int32_t depth = 0;
    for (;;) {
        while (!(n & NODE_SUBSECTOR)) {
            // Deeper than the node count only through a cycle in broken node data.
            if (depth >= node_count || depth >= NODE_SUBSECTOR)
                I_FatalError("R_WalkNode: the node tree of this map has a cycle");
            Node const* node = &nodes[n];
            int32_t side = R_NodeSide(view_x, view_y, node);
            walk_stack[depth++] = n * 2 + side;
            n = node->children[side];
        }
        R_Subsector(n == -1 ? 0 : n & ~int32_t(NODE_SUBSECTOR));
        // Back up to the nearest node whose far side shows.
        for (;;) {
            if (depth == 0)
                return;
            int32_t entry = walk_stack[--depth];
            Node const* node = &nodes[entry >> 1];
            int32_t far_side = (entry & 1) ^ 1;
            if (R_BoxVisible(node->bbox[far_side])) {
                n = node->children[far_side];
                break;
            }
        }
    }
}

void R_Subsector(int32_t n)
{
    if (n >= subsector_count)
        I_FatalError("R_Subsector: ss %i with numss = %i", n, subsector_count);
    Subsector const* subsector = &subsectors[n];
    Sector* front = subsector->sector;
    current_front_sector = front;
    floor_plane = front->floor_height < view_z
        ? R_FindPlane(front->floor_height, front->floor_pic, front->light_level)
        : nullptr;
    ceiling_plane = front->ceiling_height > view_z || front->ceiling_pic == sky_flat
        ? R_FindPlane(front->ceiling_height, front->ceiling_pic, front->light_level)
        : nullptr;
    R_AddSectorSprites(front);
    for (int32_t i = 0; i < subsector->seg_count; ++i)
        R_ConsiderSeg(&segs[subsector->first_seg + i]);
}

void R_ConsiderSeg(Seg* seg)
{
    Angle a1 = R_ViewAngleTo(seg->start_vertex->x, seg->start_vertex->y);
    Angle a2 = R_ViewAngleTo(seg->end_vertex->x, seg->end_vertex->y);
    Angle span = a1 - a2;
    // Seen from behind.
    if (span >= ANGLE_180)
        return;
    current_seg_angle = a1;
    a1 -= view_angle;
    a2 -= view_angle;
    if (!clip_to_view(a1, a2, span))
        return;
    int32_t x1 = column_of(a1);
    int32_t x2 = column_of(a2);
    // Edge-on: no column.
    if (x1 == x2)
        return;

    Sector const* front = current_front_sector;
    Sector* back = seg->back_sector;
    current_seg = seg;
    current_back_sector = back;
    if (!back || back->ceiling_height <= front->floor_height || back->floor_height >= front->ceiling_height) {
        R_ClipSolidRange(x1, x2 - 1);
        return;
    }
    // Same heights, flats and light on both sides and nothing in the middle: nothing to draw.
    if (back->ceiling_height == front->ceiling_height && back->floor_height == front->floor_height
        && back->ceiling_pic == front->ceiling_pic && back->floor_pic == front->floor_pic
        && back->light_level == front->light_level && seg->side_def->mid_texture == 0)
        return;
    R_ClipOpenRange(x1, x2 - 1);
}

}
