// Map utilities: side tests, openings, thing links, blockmap iteration and path traces.

#include "doom/engine/play/p_maputl.h"

#include "doom/engine/play/p_pspr.h"
#include "doom/engine/render/r_main.h"

#include <cstdlib>

namespace vorla::doom::engine {

// Raised once per check or trace; a line whose visit_mark equals it has already been examined.
int32_t valid_count = 1;
// Results of P_ComputeOpening; for a one-sided line only opening_range is written, so the others
// keep older values.
Fixed opening_top;
Fixed opening_bottom;
Fixed opening_range;
Fixed opening_low_floor;
// The path of the current P_TracePath, read by collect_line and collect_thing.
TraceLine trace;
Intercept intercepts[MAX_INTERCEPTS];
int32_t intercept_count;

namespace {

// Set from TRACE_EARLY_OUT at the start of each trace.
bool early_out;

int32_t abs_fixed(Fixed value) { return value < 0 ? wrap_neg(value) : value; }

}

// Computes dx + dy minus half the smaller one; e.g. 3 and 4 give 7 - 1.5 = 5.5, where the true
// distance is 5.
Fixed P_DistanceEstimate(Fixed dx, Fixed dy)
{
    dx = abs_fixed(dx);
    dy = abs_fixed(dy);
    if (dx < dy)
        return wrap_sub(wrap_add(dx, dy), dx >> 1);
    return wrap_sub(wrap_add(dx, dy), dy >> 1);
}

// Returns 0 or 1. Axis-aligned lines are tested by comparing a coordinate, with a point exactly on
// the line counting as the <= side; other lines use a cross product.
int32_t P_SideOfPoint(Fixed x, Fixed y, Line const* line)
{
    Vertex const* v = line->start_vertex;
    if (line->dx == 0)
        return x <= v->x ? line->dy > 0 : line->dy < 0;
    if (line->dy == 0)
        return y <= v->y ? line->dx < 0 : line->dx > 0;
    // Only the integer part of the line's deltas is used, which keeps the products within range;
    // equal products give 1.
    Fixed left = Fixed_Mul(line->dy >> FIXED_BITS, wrap_sub(x, v->x));
    Fixed right = Fixed_Mul(wrap_sub(y, v->y), line->dx >> FIXED_BITS);
    return right < left ? 0 : 1;
}

// Tests the two box corners that lie farthest apart across the line's slope; if both are on one
// side it returns that side, and -1 when the box straddles the line.
int32_t P_SideOfBox(Fixed const* box, Line const* line)
{
    Vertex const* v = line->start_vertex;
    int32_t p1 = 0;
    int32_t p2 = 0;
    switch (line->slope_type) {
    case SLOPE_HORIZONTAL:
        p1 = box[BOX_TOP] > v->y;
        p2 = box[BOX_BOTTOM] > v->y;
        if (line->dx < 0) {
            p1 ^= 1;
            p2 ^= 1;
        }
        break;
    case SLOPE_VERTICAL:
        p1 = box[BOX_RIGHT] < v->x;
        p2 = box[BOX_LEFT] < v->x;
        if (line->dy < 0) {
            p1 ^= 1;
            p2 ^= 1;
        }
        break;
    case SLOPE_POSITIVE:
        p1 = P_SideOfPoint(box[BOX_LEFT], box[BOX_TOP], line);
        p2 = P_SideOfPoint(box[BOX_RIGHT], box[BOX_BOTTOM], line);
        break;
    default:
        p1 = P_SideOfPoint(box[BOX_RIGHT], box[BOX_TOP], line);
        p2 = P_SideOfPoint(box[BOX_LEFT], box[BOX_BOTTOM], line);
        break;
    }
    return p1 == p2 ? p1 : -1;
}

// Same contract as P_SideOfPoint, but for a trace, whose deltas may be long.
int32_t P_SideOfTrace(Fixed x, Fixed y, TraceLine const* line)
{
    if (line->dx == 0)
        return x <= line->x ? line->dy > 0 : line->dy < 0;
    if (line->dy == 0)
        return y <= line->y ? line->dx < 0 : line->dx > 0;
    Fixed dx = wrap_sub(x, line->x);
    Fixed dy = wrap_sub(y, line->y);
    // Signs alone decide when an odd number of them are negative.
    if ((line->dy ^ line->dx ^ dx ^ dy) < 0)
        return (line->dy ^ dx) < 0 ? 1 : 0;
    // Both operands lose 8 bits, trading precision for range.
    Fixed left = Fixed_Mul(line->dy >> 8, dx >> 8);
    Fixed right = Fixed_Mul(dy >> 8, line->dx >> 8);
    return right < left ? 0 : 1;
}

// Returns where trace_line crosses other, as a fraction of trace_line in fixed point, where
// FIXED_ONE is its end; parallel lines give 0.
Fixed P_InterceptFraction(TraceLine const* trace_line, TraceLine const* other)
{
    Fixed den = wrap_sub(Fixed_Mul(other->dy >> 8, trace_line->dx), Fixed_Mul(other->dx >> 8, trace_line->dy));
    if (den == 0)
        return 0;
    Fixed num = wrap_add(Fixed_Mul(wrap_sub(other->x, trace_line->x) >> 8, other->dy),
        Fixed_Mul(wrap_sub(trace_line->y, other->y) >> 8, other->dx));
    return Fixed_Div(num, den);
}

// Top is the lower ceiling, bottom is the higher floor, and low floor is the lower floor; e.g.
// front 0 to 128 and back 24 to 96 give top 96, bottom 24, low floor 0 and range 72.
void P_ComputeOpening(Line const* line)
{
    if (line->side_num[1] == NO_SIDE || !line->back_sector) {
        opening_range = 0;
        return;
    }
    Sector const* front = line->front_sector;
    Sector const* back = line->back_sector;
    opening_top = front->ceiling_height < back->ceiling_height ? front->ceiling_height : back->ceiling_height;
    if (front->floor_height > back->floor_height) {
        opening_bottom = front->floor_height;
        opening_low_floor = back->floor_height;
    } else {
        opening_bottom = back->floor_height;
        opening_low_floor = front->floor_height;
    }
    opening_range = wrap_sub(opening_top, opening_bottom);
}

namespace {

// Cells as the lump declared them: the allocations of the thing-list heads and the offsets.
// The intercept overrun emulation may change the current width and height; indices are kept
// inside what was allocated.
int32_t allocated_cells() { return int32_t(block_map_lump[2]) * int32_t(block_map_lump[3]); }

// The cell's index, or -1 outside the map.
int32_t cell_index(int32_t column, int32_t row)
{
    if (column < 0 || row < 0 || column >= block_map_columns || row >= block_map_rows)
        return -1;
    // The 64-bit product cannot overflow before it is compared with the allocated count.
    int64_t index = int64_t(row) * block_map_columns + column;
    return index < allocated_cells() ? int32_t(index) : -1;
}

}

// Removes the thing from its sector list and its block list, updating the heads when it was first;
// it must be called before x or y change.
void P_UnlinkThing(MapObject* thing)
{
    if (!(thing->flags & TF_NO_SECTOR_LINK)) {
        if (thing->sector_next)
            thing->sector_next->sector_prev = thing->sector_prev;
        if (thing->sector_prev)
            thing->sector_prev->sector_next = thing->sector_next;
        else
            thing->subsector->sector->thing_list = thing->sector_next;
    }
    if (!(thing->flags & TF_NO_BLOCK_LINK)) {
        if (thing->block_next)
            thing->block_next->block_prev = thing->block_prev;
        if (thing->block_prev) {
            thing->block_prev->block_next = thing->block_next;
        } else {
            int32_t column = P_BlockColumn(thing->x);
            int32_t row = P_BlockRow(thing->y);
            int32_t cell = cell_index(column, row);
            MapObject** head = cell >= 0 ? &block_links[cell] : nullptr;
            // Only a cell's first thing has no previous link; a thing left out of every cell is
            // first in none. The overrun emulations can move the blockmap under a linked thing,
            // so when its cell no longer starts with it, look for the cell that does.
            if (!head || *head != thing) {
                head = nullptr;
                int32_t cells = allocated_cells();
                for (int32_t i = 0; i < cells && !head; ++i) {
                    if (block_links[i] == thing)
                        head = &block_links[i];
                }
            }
            // If no cell starts with the thing, no head is changed.
            if (head)
                *head = thing->block_next;
        }
    }
}

// Pushes the thing onto the front of its sector's list and of its block cell's list. A thing
// outside the map gets null block links, so unlinking it searches the cells and finds nothing.
void P_LinkThing(MapObject* thing)
{
    Subsector* subsector = R_SubsectorAt(thing->x, thing->y);
    thing->subsector = subsector;
    if (!(thing->flags & TF_NO_SECTOR_LINK)) {
        Sector* sector = subsector->sector;
        thing->sector_prev = nullptr;
        thing->sector_next = sector->thing_list;
        if (sector->thing_list)
            sector->thing_list->sector_prev = thing;
        sector->thing_list = thing;
    }
    if (!(thing->flags & TF_NO_BLOCK_LINK)) {
        int32_t column = P_BlockColumn(thing->x);
        int32_t row = P_BlockRow(thing->y);
        int32_t cell = cell_index(column, row);
        if (cell >= 0) {
            MapObject** head = &block_links[cell];
            thing->block_prev = nullptr;
            thing->block_next = *head;
            if (*head)
                (*head)->block_prev = thing;
            *head = thing;
        } else {
            thing->block_next = thing->block_prev = nullptr;
        }
    }
}

bool P_ForEachLineInBlock(int32_t column, int32_t row, LineCallback callback)
{
    int32_t cell = cell_index(column, row);
    if (cell < 0)
        return true;
    int32_t offset = block_map_offsets[cell];
    // The list's first entry (0 in standard blockmaps) is offered too, so line 0 is examined
    // by every cell walk. Level setup checked every offset and line number.
    for (int16_t const* entry = block_map_lump + offset; *entry != -1; ++entry) {
        Line* line = &lines[*entry];
        // Lines already seen in this check or trace are skipped silently, without calling the
        // callback.
        if (line->visit_mark == valid_count)
            continue;
        line->visit_mark = valid_count;
        if (!callback(line))
            return false;
    }
    return true;
}

bool P_ForEachThingInBlock(int32_t column, int32_t row, ThingCallback callback)
{
    int32_t cell = cell_index(column, row);
    if (cell < 0)
        return true;
    // The next link is read after the callback; a thing removed by it keeps its links until
    // the next thinker run releases it.
    for (MapObject* thing = block_links[cell]; thing; thing = thing->block_next) {
        if (!callback(thing))
            return false;
    }
    return true;
}

// Older builds kept 128 intercepts and wrote on past the array into the variables that lay
// after it; these three words per extra intercept reproduce those writes.
namespace {

// Maps a byte location inside the 12-byte records past the array onto engine variables; locations
// not listed are dropped.
void overrun_write(int32_t location, int32_t value)
{
    auto player_start_word = [](int32_t word) -> int16_t* {
        int32_t start = word / 5;
        int32_t field = word % 5;
        MapThing& thing = player_starts[start];
        int16_t* fields[5] = { &thing.x, &thing.y, &thing.angle, &thing.type, &thing.options };
        return fields[field];
    };
    if (location >= 12 && location < 16)
        opening_low_floor = value;
    else if (location >= 16 && location < 20)
        opening_bottom = value;
    else if (location >= 20 && location < 24)
        opening_top = value;
    else if (location >= 24 && location < 28)
        opening_range = value;
    else if (location >= 160 && location < 164)
        bullet_slope = value;
    else if (location >= 176 && location < 216) {
        // Locations 176 to 215 cover 20 16-bit words, five per start. Each write sets one word
        // from the low half and the next word from the high half; e.g. location 180 sets the angle
        // and type of player_starts[0].
        int32_t word = (location - 176) / 2;
        *player_start_word(word) = int16_t(uint32_t(value) & 0xFFFF);
        if (word + 1 < 20)
            *player_start_word(word + 1) = int16_t(uint32_t(value) >> 16);
    } else if (location >= 220 && location < 224)
        block_map_columns = value;
    else if (location >= 228 && location < 232)
        block_map_origin_x = value;
    else if (location >= 232 && location < 236)
        block_map_origin_y = value;
    else if (location >= 240 && location < 244)
        block_map_rows = value;
}

// Stands for the record in the overrun: any fixed value per record serves.
int32_t record_value(Intercept const& intercept)
{
    // A line's index, or a thing's type with the top bit set.
    if (intercept.is_line)
        return int32_t(intercept.line - lines);
    return int32_t(0x80000000u | uint32_t(intercept.thing->type));
}

// Stores one crossing; from the 129th stored index onward, each record also writes its fraction,
// kind and value at 12-byte steps. E.g. index 130 writes to locations 12, 16 and 20.
void add_intercept(Fixed fraction, Line* line, MapObject* thing)
{
    // Past the emulated area nothing more is kept.
    if (intercept_count >= MAX_INTERCEPTS)
        return;
    Intercept& slot = intercepts[intercept_count];
    slot = { fraction, line ? 1 : 0, line, thing };
    if (intercept_count >= 129) {
        int32_t location = (intercept_count - 129) * 12;
        overrun_write(location, slot.fraction);
        overrun_write(location + 4, slot.is_line);
        overrun_write(location + 8, record_value(slot));
    }
    ++intercept_count;
}

// Intercept collector for lines: long traces test the line's endpoints against the trace, while
// traces within 16 units on both axes test the trace's endpoints against the line for precision.
bool collect_line(Line* line)
{
    int32_t s1;
    int32_t s2;
    constexpr Fixed SHORT_TRACE = 16 * FIXED_ONE;
    if (trace.dx > SHORT_TRACE || trace.dy > SHORT_TRACE || trace.dx < -SHORT_TRACE || trace.dy < -SHORT_TRACE) {
        s1 = P_SideOfTrace(line->start_vertex->x, line->start_vertex->y, &trace);
        s2 = P_SideOfTrace(line->end_vertex->x, line->end_vertex->y, &trace);
    } else {
        s1 = P_SideOfPoint(trace.x, trace.y, line);
        s2 = P_SideOfPoint(wrap_add(trace.x, trace.dx), wrap_add(trace.y, trace.dy), line);
    }
    if (s1 == s2)
        return true;
    TraceLine other { line->start_vertex->x, line->start_vertex->y, line->dx, line->dy };
    Fixed fraction = P_InterceptFraction(&trace, &other);
    // A crossing behind the start of the trace is ignored.
    if (fraction < 0)
        return true;
    // A one-sided line crossed before the end stops the collection, so P_TracePath returns false
    // without calling the callback at all.
    if (early_out && fraction < FIXED_ONE && !line->back_sector)
        return false;
    add_intercept(fraction, line, nullptr);
    return true;
}

// Intercept collector for things: a thing is hit when the trace crosses one diagonal of its box,
// chosen across the trace's direction; when dx and dy share a sign, the diagonal runs from the
// top-left corner to the bottom-right.
bool collect_thing(MapObject* thing)
{
    Fixed x1 = wrap_sub(thing->x, thing->radius);
    Fixed x2 = wrap_add(thing->x, thing->radius);
    Fixed y1;
    Fixed y2;
    if ((trace.dx ^ trace.dy) > 0) {
        y1 = wrap_add(thing->y, thing->radius);
        y2 = wrap_sub(thing->y, thing->radius);
    } else {
        y1 = wrap_sub(thing->y, thing->radius);
        y2 = wrap_add(thing->y, thing->radius);
    }
    if (P_SideOfTrace(x1, y1, &trace) == P_SideOfTrace(x2, y2, &trace))
        return true;
    TraceLine diagonal { x1, y1, wrap_sub(x2, x1), wrap_sub(y2, y1) };
    Fixed fraction = P_InterceptFraction(&trace, &diagonal);
    if (fraction < 0)
        return true;
    add_intercept(fraction, nullptr, thing);
    return true;
}

// Repeatedly picks the nearest unvisited crossing, so the cost is quadratic in the count; a
// visited entry is set to INT32_MAX. It stops at the first crossing past the trace's end, or when
// the callback returns false.
bool traverse_intercepts(InterceptCallback callback)
{
    for (int32_t remaining = intercept_count; remaining > 0; --remaining) {
        Intercept* nearest = nullptr;
        Fixed distance = INT32_MAX;
        for (int32_t i = 0; i < intercept_count; ++i) {
            if (intercepts[i].fraction < distance) {
                distance = intercepts[i].fraction;
                nearest = &intercepts[i];
            }
        }
        if (distance > FIXED_ONE || !nearest)
            return true;
        if (!callback(nearest))
            return false;
        nearest->fraction = INT32_MAX;
    }
    return true;
}

}

// Walks the block cells along the segment, collecting the lines and things it crosses as the flags
// ask, then hands them to the callback nearest first. It returns false when collection or the
// callback stops early.
bool P_TracePath(Fixed x1, Fixed y1, Fixed x2, Fixed y2, int32_t flags, InterceptCallback callback)
{
    early_out = (flags & TRACE_EARLY_OUT) != 0;
    ++valid_count;
    intercept_count = 0;

    // A start on a cell boundary would be counted in two cells.
    if ((wrap_sub(x1, block_map_origin_x) & 0x7FFFFF) == 0)
        x1 = wrap_add(x1, FIXED_ONE);
    if ((wrap_sub(y1, block_map_origin_y) & 0x7FFFFF) == 0)
        y1 = wrap_add(y1, FIXED_ONE);

    // The trace keeps map coordinates, so it is set before the origin is subtracted below.
    trace = { x1, y1, wrap_sub(x2, x1), wrap_sub(y2, y1) };

    x1 = wrap_sub(x1, block_map_origin_x);
    y1 = wrap_sub(y1, block_map_origin_y);
    x2 = wrap_sub(x2, block_map_origin_x);
    y2 = wrap_sub(y2, block_map_origin_y);
    int32_t column1 = x1 >> BLOCK_SHIFT;
    int32_t row1 = y1 >> BLOCK_SHIFT;
    int32_t column2 = x2 >> BLOCK_SHIFT;
    int32_t row2 = y2 >> BLOCK_SHIFT;

    int32_t column_step;
    int32_t row_step;
    Fixed partial;
    Fixed y_step;
    Fixed x_step;
    if (column2 > column1) {
        column_step = 1;
        partial = FIXED_ONE - ((x1 >> 7) & 0xFFFF);
        y_step = Fixed_Div(wrap_sub(y2, y1), abs_fixed(wrap_sub(x2, x1)));
    } else if (column2 < column1) {
        column_step = -1;
        partial = (x1 >> 7) & 0xFFFF;
        y_step = Fixed_Div(wrap_sub(y2, y1), abs_fixed(wrap_sub(x2, x1)));
    } else {
        column_step = 0;
        partial = FIXED_ONE;
        // With no column change, the large step keeps y_intercept far beyond any row, so only rows
        // advance.
        y_step = 256 * FIXED_ONE;
    }
    Fixed y_intercept = wrap_add(y1 >> 7, Fixed_Mul(partial, y_step));

    if (row2 > row1) {
        row_step = 1;
        partial = FIXED_ONE - ((y1 >> 7) & 0xFFFF);
        x_step = Fixed_Div(wrap_sub(x2, x1), abs_fixed(wrap_sub(y2, y1)));
    } else if (row2 < row1) {
        row_step = -1;
        partial = (y1 >> 7) & 0xFFFF;
        x_step = Fixed_Div(wrap_sub(x2, x1), abs_fixed(wrap_sub(y2, y1)));
    } else {
        row_step = 0;
        partial = FIXED_ONE;
        x_step = 256 * FIXED_ONE;
    }
    Fixed x_intercept = wrap_add(x1 >> 7, Fixed_Mul(partial, x_step));

    int32_t column = column1;
    int32_t row = row1;
    // The walk is limited to 64 cells; it ends sooner at the end cell, and whatever was collected
    // is then traversed.
    for (int32_t count = 0; count < 64; ++count) {
        if ((flags & TRACE_LINES) && !P_ForEachLineInBlock(column, row, collect_line))
            return false;
        if ((flags & TRACE_THINGS) && !P_ForEachThingInBlock(column, row, collect_thing))
            return false;
        if (column == column2 && row == row2)
            break;
        // When y_intercept has reached the current row, the path leaves through a column boundary;
        // otherwise it tests whether it leaves through a row boundary.
        if ((y_intercept >> FIXED_BITS) == row) {
            y_intercept = wrap_add(y_intercept, y_step);
            column += column_step;
        } else if ((x_intercept >> FIXED_BITS) == column) {
            x_intercept = wrap_add(x_intercept, x_step);
            row += row_step;
        }
    }
    return traverse_intercepts(callback);
}

}
