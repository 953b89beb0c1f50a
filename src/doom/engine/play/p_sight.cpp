// The line-of-sight check: the REJECT shortcut, then a walk of the BSP that narrows the
// vertical window through every two-sided line the sight line crosses.

#include "doom/engine/play/p_maputl.h"
#include "doom/engine/system/i_system.h"

namespace vorla::doom::engine {

namespace {

// The eye height, set by P_CanSee. top_slope and bottom_slope are height above the eye per whole
// sight trace: at the target (fraction 1) they start as its top and bottom. cross_subsector then
// narrows them.
Fixed eye_z;
Fixed top_slope;
Fixed bottom_slope;
TraceLine sight_trace;
Fixed target_x;
Fixed target_y;

// 0 front, 1 back, 2 on the line. Products of whole units, wrapping in 32 bits.
int32_t sight_side(Fixed x, Fixed y, Fixed line_x, Fixed line_y, Fixed dx, Fixed dy)
{
    if (dx == 0) {
        if (x == line_x)
            return 2;
        // A vertical partition decides by x alone. For a line pointing up (dy > 0), a point left
        // of it gives 1 (back).
        return x <= line_x ? dy > 0 : dy < 0;
    }
    if (dy == 0) {
        // Compares x with the line's y: kept as the engine has it.
        if (x == line_y)
            return 2;
        return y <= line_y ? dx < 0 : dx > 0;
    }
    // Takes the cross product from whole units only. For a line through (0,0) with direction (1,1)
    // and the point (1,0), left is 1 and right is 0, so the point is in front (0).
    int32_t left = int32_t(uint32_t(int64_t(dy >> FIXED_BITS) * int64_t(wrap_sub(x, line_x) >> FIXED_BITS)));
    int32_t right = int32_t(uint32_t(int64_t(wrap_sub(y, line_y) >> FIXED_BITS) * int64_t(dx >> FIXED_BITS)));
    if (right < left)
        return 0;
    return left == right ? 2 : 1;
}

int32_t side_of(Fixed x, Fixed y, TraceLine const& line) { return sight_side(x, y, line.x, line.y, line.dx, line.dy); }

// Returns false as soon as a line in the subsector blocks the view or closes the window between
// the slopes.
bool cross_subsector(int32_t number)
{
    if (number >= subsector_count)
        I_FatalError("P_CrossSubsector: ss %i with numss = %i", number, subsector_count);
    Subsector const& subsector = subsectors[number];
    for (int32_t i = 0; i < subsector.seg_count; ++i) {
        Seg const& seg = segs[subsector.first_seg + i];
        Line* line = seg.line_def;
        // A line reached through several segs is tested only once per P_CanSee call.
        if (line->visit_mark == valid_count)
            continue;
        line->visit_mark = valid_count;

        Vertex const* v1 = line->start_vertex;
        Vertex const* v2 = line->end_vertex;
        // Both ends of the line are on one side of the sight line, so the line does not cross it.
        if (side_of(v1->x, v1->y, sight_trace) == side_of(v2->x, v2->y, sight_trace))
            continue;
        TraceLine crossing { v1->x, v1->y, wrap_sub(v2->x, v1->x), wrap_sub(v2->y, v1->y) };
        // The viewer and the target are on one side of the line, so the crossing lies beyond the
        // sight segment.
        if (side_of(sight_trace.x, sight_trace.y, crossing) == side_of(target_x, target_y, crossing))
            continue;

        if (!line->back_sector || !(line->flags & LINE_TWO_SIDED))
            return false;
        Sector const* front = seg.front_sector;
        Sector const* back = seg.back_sector;
        if (front->floor_height == back->floor_height && front->ceiling_height == back->ceiling_height)
            continue;
        // The opening is the lower ceiling over the higher floor. A closed door (bottom >= top)
        // blocks the view.
        Fixed top = front->ceiling_height < back->ceiling_height ? front->ceiling_height : back->ceiling_height;
        Fixed bottom = front->floor_height > back->floor_height ? front->floor_height : back->floor_height;
        if (bottom >= top)
            return false;

        Fixed fraction = P_InterceptFraction(&sight_trace, &crossing);
        if (front->floor_height != back->floor_height) {
            // The height is divided by the fraction along the trace, giving slope per whole trace.
            // A step 32 units above the eye at fraction 0.5 gives 64, which raises bottom_slope if
            // 64 is higher.
            Fixed slope = Fixed_Div(wrap_sub(bottom, eye_z), fraction);
            if (slope > bottom_slope)
                bottom_slope = slope;
        }
        if (front->ceiling_height != back->ceiling_height) {
            Fixed slope = Fixed_Div(wrap_sub(top, eye_z), fraction);
            if (slope < top_slope)
                top_slope = slope;
        }
        if (top_slope <= bottom_slope)
            return false;
    }
    return true;
}

// Walks the viewer's side first. The far child is walked only when the target lies on the other
// side, and depth counts levels for the loop check.
bool cross_node(int32_t reference, int32_t depth)
{
    // A reference of -1 or 0xFFFF, as from a map without nodes, means subsector 0.
    if (reference == -1 || reference == 0xFFFF)
        return cross_subsector(0);
    if (reference & NODE_SUBSECTOR)
        return cross_subsector(reference & ~NODE_SUBSECTOR);
    // A BSP whose children lead back up would never end.
    if (depth > node_count)
        I_FatalError("P_CrossBSPNode: node %i is part of a loop", reference);
    Node const& node = nodes[reference];
    int32_t side = sight_side(sight_trace.x, sight_trace.y, node.x, node.y, node.dx, node.dy);
    // A viewer exactly on the partition walks the front child first.
    if (side == 2)
        side = 0;
    if (!cross_node(node.children[side], depth + 1))
        return false;
    if (side == sight_side(target_x, target_y, node.x, node.y, node.dx, node.dy))
        return true;
    return cross_node(node.children[side ^ 1], depth + 1);
}

}

bool P_CanSee(MapObject* viewer, MapObject* target)
{
    // Looks up the REJECT bit for the pair, numbered from the low bit of each byte. With 10
    // sectors, s1 = 2 and s2 = 3 give bit 23: byte 2, mask 0x80.
    int64_t s1 = viewer->subsector->sector - sectors;
    int64_t s2 = target->subsector->sector - sectors;
    int64_t bit = s1 * sector_count + s2;
    if (reject_matrix[bit >> 3] & (1 << (bit & 7)))
        return false;

    // A fresh count, so visit marks left by earlier calls skip no lines.
    ++valid_count;
    // Sets the eye a quarter of the height below the top. A body at z 0 with height 56 gives 56 -
    // 14 = 42.
    eye_z = wrap_sub(wrap_add(viewer->z, viewer->height), viewer->height >> 2);
    top_slope = wrap_sub(wrap_add(target->z, target->height), eye_z);
    bottom_slope = wrap_sub(target->z, eye_z);
    sight_trace = { viewer->x, viewer->y, wrap_sub(target->x, viewer->x), wrap_sub(target->y, viewer->y) };
    target_x = target->x;
    target_y = target->y;
    // The last node is the root of the BSP.
    return cross_node(node_count - 1, 0);
}

}
