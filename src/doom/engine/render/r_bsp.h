#pragma once

// The BSP walk: front to back through the level's node tree, skipping subtrees whose box is
// hidden behind the columns already covered; each seg's uncovered column runs go to the wall
// stage, and each subsector reached registers its planes and things.

#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

// A run of screen columns that solid walls already cover.
struct SolidRange {
    int32_t first;
    int32_t last;
};

// At most one range per two columns of 320, the two sentinels and a little room.
inline constexpr int MAX_SOLID_RANGES = 168;
extern SolidRange solid_ranges[MAX_SOLID_RANGES];
// One past the last range in use.
extern SolidRange* solid_ranges_end;

// What the wall stage draws: the seg, its sectors and the view angle to its first vertex.
extern Seg* current_seg;
extern Sector* current_front_sector;
extern Sector* current_back_sector;
extern Angle current_seg_angle;

void R_ResetSolidRanges();
// Walks from node n; a number with bit 15 set (or -1, the root of a map without nodes) is a
// subsector.
void R_WalkNode(int32_t n);
bool R_BoxVisible(Fixed const* box);
void R_Subsector(int32_t n);
void R_ConsiderSeg(Seg* seg);
void R_ClipSolidRange(int32_t first, int32_t last);
void R_ClipOpenRange(int32_t first, int32_t last);

}
