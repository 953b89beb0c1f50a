#pragma once

// The play simulation's geometric toolkit: cheap distance, side tests, line openings, linking
// things into sector lists and blockmap cells, blockmap iteration, path traces that collect
// and sort what they cross (intercepts), and the line-of-sight check.

#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_fixed.h"
#include "doom/engine/play/p_mobj.h"

#include <cstdint>

namespace vorla::doom::engine {

// Blockmap cells are 128 units: a coordinate relative to the origin shifted by this is a cell.
inline constexpr int BLOCK_SHIFT = 23;
// The largest thing radius the blockmap searches allow for.
inline constexpr Fixed MAX_THING_RADIUS = 32 * FIXED_ONE;

struct TraceLine {
    Fixed x;
    Fixed y;
    Fixed dx;
    Fixed dy;
};

struct Intercept {
    Fixed fraction; // 0 at the trace start, FIXED_ONE at its end
    int32_t is_line;
    Line* line;
    MapObject* thing;
};

enum TraceFlag : int32_t { TRACE_LINES = 1, TRACE_THINGS = 2, TRACE_EARLY_OUT = 4 };

using LineCallback = bool (*)(Line* line);
using ThingCallback = bool (*)(MapObject* thing);
using InterceptCallback = bool (*)(Intercept* intercept);

// The visit counter shared with the renderer: a walk that must see each line or sector once
// increases it and stamps what it visits.
extern int32_t valid_count;

// Written by P_ComputeOpening.
extern Fixed opening_top;
extern Fixed opening_bottom;
extern Fixed opening_range;
extern Fixed opening_low_floor;

// The path of the current trace.
extern TraceLine trace;

inline constexpr int32_t MAX_INTERCEPTS = 189;
extern Intercept intercepts[MAX_INTERCEPTS];
extern int32_t intercept_count;

Fixed P_DistanceEstimate(Fixed dx, Fixed dy);
int32_t P_SideOfPoint(Fixed x, Fixed y, Line const* line);
int32_t P_SideOfBox(Fixed const* box, Line const* line);
int32_t P_SideOfTrace(Fixed x, Fixed y, TraceLine const* line);
Fixed P_InterceptFraction(TraceLine const* trace_line, TraceLine const* other);
void P_ComputeOpening(Line const* line);
void P_UnlinkThing(MapObject* thing);
void P_LinkThing(MapObject* thing);
bool P_ForEachLineInBlock(int32_t column, int32_t row, LineCallback callback);
bool P_ForEachThingInBlock(int32_t column, int32_t row, ThingCallback callback);
bool P_TracePath(Fixed x1, Fixed y1, Fixed x2, Fixed y2, int32_t flags, InterceptCallback callback);
bool P_CanSee(MapObject* viewer, MapObject* target);

// The cell of a coordinate relative to the blockmap origin.
inline int32_t P_BlockColumn(Fixed x) { return wrap_sub(x, block_map_origin_x) >> BLOCK_SHIFT; }
inline int32_t P_BlockRow(Fixed y) { return wrap_sub(y, block_map_origin_y) >> BLOCK_SHIFT; }

}
