#pragma once

// The wall stage: for each column run of a seg still uncovered, the wall's scale, texture
// placement and light; the upper, middle and lower texture columns; the floor and ceiling
// rows the wall leaves open; and a WallRecord that later clips sprites and draws the masked
// middle texture of a two-sided line.

#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

// Silhouette bits: the wall hides sprites below bottom_sil_height / above top_sil_height.
enum Silhouette : int32_t { SIL_NONE = 0, SIL_BOTTOM = 1, SIL_TOP = 2, SIL_BOTH = 3 };

// A masked column already drawn this frame.
inline constexpr int16_t MASKED_COLUMN_DRAWN = 0x7FFF;

struct WallRecord {
    Seg* seg;
    int32_t x1;
    int32_t x2;
    Fixed scale1;
    Fixed scale2;
    Fixed scale_step;
    int32_t silhouette;
    Fixed bottom_sil_height;
    Fixed top_sil_height;
    // Clip rows indexed by screen column (x1..x2 are valid), or null.
    int16_t const* sprite_top_clip;
    int16_t const* sprite_bottom_clip;
    int16_t* masked_columns;
};

inline constexpr int MAX_WALL_RECORDS = 256;
extern WallRecord wall_records[MAX_WALL_RECORDS];
extern int32_t wall_record_count;

// Rows handed out front to back per frame: sprite clip rows and masked column rows.
inline constexpr int MAX_OPENINGS = 20480;
extern int32_t openings_used;

// Per screen column: the lowest row covered from above and the highest covered from below.
extern int16_t ceiling_clip[320];
extern int16_t floor_clip[320];

// The wall being stored, for the scale computation.
extern Angle wall_normal_angle;
extern Fixed wall_distance;

// Line flags the wall stage reads and sets.
inline constexpr int16_t LINE_UPPER_UNPEGGED = 0x8;
inline constexpr int16_t LINE_LOWER_UNPEGGED = 0x10;
inline constexpr int16_t LINE_MAPPED = 0x100;

void R_ResetWallRecords();
// `count` entries from the opening store, as a row indexed by screen columns first..; fatal
// when the store runs out.
int16_t* R_TakeOpenings(int32_t first, int32_t count);
void R_RenderWallRange(int32_t start, int32_t stop);
void R_DrawWallColumns();
void R_DrawMaskedWallRange(WallRecord* record, int32_t x1, int32_t x2);

}
