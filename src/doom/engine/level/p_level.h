#pragma once

// The level in memory: the records every play and render module works on, loaded from the
// map lumps by the level setup (p_setup). The arrays live in the zone with the level tag
// until the next level is set up. Every index stored in them has been checked against its
// array when the level was loaded.

#include "doom/engine/math/m_fixed.h"
#include "doom/engine/play/d_think.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;
struct Line;

// Bounding boxes: four values indexed by these.
enum BoxSide : int32_t { BOX_TOP, BOX_BOTTOM, BOX_LEFT, BOX_RIGHT };

struct Vertex {
    Fixed x;
    Fixed y;
};

struct Sector {
    Fixed floor_height;
    Fixed ceiling_height;
    int16_t floor_pic;
    int16_t ceiling_pic;
    int16_t light_level;
    int16_t special;
    int16_t tag;
    int32_t sound_traversed;
    MapObject* sound_target;
    int32_t block_box[4]; // blockmap cells, by BoxSide
    SoundOrigin sound_origin;
    int32_t visit_mark;
    MapObject* thing_list;
    Thinker* special_data;
    int32_t line_count;
    Line** lines;
};

struct Side {
    Fixed texture_offset;
    Fixed row_offset;
    int16_t top_texture;
    int16_t bottom_texture;
    int16_t mid_texture;
    Sector* sector;
};

enum SlopeType : int32_t { SLOPE_HORIZONTAL, SLOPE_VERTICAL, SLOPE_POSITIVE, SLOPE_NEGATIVE };

// Line flags.
enum LineFlag : int16_t {
    LINE_BLOCKING = 0x1,
    LINE_BLOCK_MONSTERS = 0x2,
    LINE_TWO_SIDED = 0x4,
    LINE_SECRET = 0x20,
    LINE_SOUND_BLOCK = 0x40,
};

inline constexpr uint16_t NO_SIDE = 0xFFFF;

struct Line {
    Vertex* start_vertex;
    Vertex* end_vertex;
    Fixed dx;
    Fixed dy;
    int16_t flags;
    int16_t special;
    int16_t tag;
    uint16_t side_num[2]; // front, back; NO_SIDE for none
    Fixed bbox[4];        // by BoxSide
    int32_t slope_type;
    Sector* front_sector;
    Sector* back_sector;
    int32_t visit_mark;
    Thinker* special_data;
};

struct Seg {
    Vertex* start_vertex;
    Vertex* end_vertex;
    Fixed offset;
    Angle angle;
    Side* side_def;
    Line* line_def;
    Sector* front_sector;
    Sector* back_sector; // null for a one-sided line
};

struct Subsector {
    Sector* sector;
    int16_t seg_count;
    int16_t first_seg;
};

// A child number with this bit set names a subsector.
inline constexpr uint16_t NODE_SUBSECTOR = 0x8000;

struct Node {
    Fixed x;
    Fixed y;
    Fixed dx;
    Fixed dy;
    Fixed bbox[2][4];     // right child's, then left child's, by BoxSide
    uint16_t children[2]; // right, left
};

// A THINGS record, unchanged.
struct MapThing {
    int16_t x;
    int16_t y;
    int16_t angle;
    int16_t type;
    int16_t options;
};

extern int32_t vertex_count;
extern Vertex* vertices;
extern int32_t sector_count;
extern Sector* sectors;
extern int32_t side_count;
extern Side* sides;
extern int32_t line_count;
extern Line* lines;
extern int32_t seg_count;
extern Seg* segs;
extern int32_t subsector_count;
extern Subsector* subsectors;
extern int32_t node_count;
extern Node* nodes;

// The BLOCKMAP lump as 16-bit words: origin x, origin y, columns, rows, then one offset per
// cell (in words from the lump start) to the cell's line list, which ends at -1.
extern int16_t* block_map_lump;
extern int32_t block_map_words;
extern int16_t* block_map_offsets;
extern int32_t block_map_columns;
extern int32_t block_map_rows;
extern Fixed block_map_origin_x;
extern Fixed block_map_origin_y;
// One thing-list head per cell.
extern MapObject** block_links;

// The sectors x sectors sight bit matrix, padded to its full size.
extern uint8_t* reject_matrix;

extern MapThing player_starts[4];
inline constexpr int MAX_DEATHMATCH_STARTS = 10;
extern MapThing deathmatch_starts[MAX_DEATHMATCH_STARTS];
extern int32_t deathmatch_start_count;

// Line counts per sector sum to this (two-sided lines counted for both sectors).
extern int32_t total_sector_lines;

// The back sector of segs whose two-sided line has no back side; built on first use.
Sector* P_NullSector();

}
