#pragma once

// Floors, ceilings and the sky. While the walls are drawn each surface collects, per screen
// column, the rows it shows in a Visplane; after the BSP walk every plane becomes horizontal
// spans of its flat, and sky planes become columns of the sky texture.

#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

// A top row of this marks a column the plane does not cover.
inline constexpr uint8_t PLANE_COLUMN_EMPTY = 0xFF;

struct Visplane {
    Fixed height;
    int32_t flat;
    int32_t light_level;
    int32_t min_x; // 320 and -1 while no column is used
    int32_t max_x;
    // One extra entry on each side: the span pass reads the columns around the plane.
    uint8_t top_rows[322];
    uint8_t bottom_rows[322];

    uint8_t& top(int32_t x) { return top_rows[x + 1]; }
    uint8_t& bottom(int32_t x) { return bottom_rows[x + 1]; }
};

inline constexpr int MAX_VISPLANES = 128;
extern Visplane visplanes[MAX_VISPLANES];
extern int32_t visplane_count;

// The current subsector's planes, which the wall stage marks.
extern Visplane* floor_plane;
extern Visplane* ceiling_plane;

extern Fixed base_x_scale;
extern Fixed base_y_scale;

void R_ResetPlanes();
Visplane* R_FindPlane(Fixed height, int32_t flat, int32_t light_level);
// The plane itself when columns start..stop are all unused in it; else a new plane of the
// same surface for them.
Visplane* R_ExtendPlane(Visplane* plane, int32_t start, int32_t stop);
void R_DrawPlanes();
void R_MapPlane(int32_t y, int32_t x1, int32_t x2);
void R_EmitSpans(int32_t x, int32_t t1, int32_t b1, int32_t t2, int32_t b2);

}
