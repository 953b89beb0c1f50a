#pragma once

// The front of the 3-D renderer: the view values every renderer module reads, the tables
// that depend on the size of the view window, the drawing of one frame, and the geometric
// operations the play simulation shares (point-to-subsector, angles, distances, sides).

#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_fixed.h"
#include "doom/engine/system/i_video.h"

#include <cstdint>

namespace vorla::doom::engine {

struct Player;


// Light: 16 levels of sector light; walls and sprites pick one of 48 scale steps, floors
// one of 128 distance steps; 32 colormaps from brightest to darkest.
inline constexpr int LIGHT_LEVELS = 16;
inline constexpr int LIGHT_SEGMENT_SHIFT = 4;
inline constexpr int MAX_LIGHT_SCALE = 48;
inline constexpr int LIGHT_SCALE_SHIFT = 12;
inline constexpr int MAX_LIGHT_Z = 128;
inline constexpr int LIGHT_Z_SHIFT = 20;
inline constexpr int COLORMAP_LIGHTS = 32;

// View values, set at the start of every frame.
extern Fixed view_x;
extern Fixed view_y;
extern Fixed view_z;
extern Angle view_angle;
// 0, or a quarter turn either way after "-left" / "-right": the view looks sideways.
extern Angle view_angle_offset;
extern Fixed view_sine;
extern Fixed view_cosine;
extern int32_t extra_light;
// The colormap every surface uses this frame, or null.
extern uint8_t const* fixed_colormap;
extern Player* view_player;
extern int32_t frame_count;

// Window values, set when a view size is applied.
extern int32_t scaled_view_width;
extern int32_t view_width;
extern int32_t view_height;
extern int32_t detail_shift;
extern int32_t center_x;
extern int32_t center_y;
extern Fixed center_x_fixed;
extern Fixed center_y_fixed;
extern Fixed projection;
extern Fixed weapon_scale;
extern Fixed weapon_inverse_scale;

// Tables rebuilt with the view size.
inline constexpr int ANGLE_TO_COLUMN_COUNT = FINE_ANGLES / 2;
extern int32_t angle_to_column[ANGLE_TO_COLUMN_COUNT];
extern Angle column_to_angle[SCREEN_WIDTH + 1];
extern Angle clip_angle;
extern Fixed distance_scale[SCREEN_WIDTH];
extern Fixed y_slope[SCREEN_HEIGHT];
extern uint8_t const* scale_light[LIGHT_LEVELS][MAX_LIGHT_SCALE];
extern uint8_t const* zone_light[LIGHT_LEVELS][MAX_LIGHT_Z];
extern uint8_t const* fixed_light_row[MAX_LIGHT_SCALE];
// Rows that clip nothing: view_height in the view's columns, and -1 everywhere.
extern int16_t full_height_row[SCREEN_WIDTH];
extern int16_t minus_one_row[SCREEN_WIDTH];

// The pending size request.
extern bool size_pending;

// The configuration's choice of screen size (3..11) and detail (0 high, 1 low); the
// configuration module binds them.
extern int32_t screenblocks;
extern int32_t detaillevel;

void R_Init();
void R_RequestViewSize(int32_t blocks, int32_t detail);
void R_ApplyViewSize();
void R_InitViewAngleTables();
void R_DrawPlayerView(Player* player);

// The subsector holding the point: the play simulation's locator.
Subsector* R_SubsectorAt(Fixed x, Fixed y);
Angle R_ViewAngleTo(Fixed x, Fixed y);
// Moves the view origin to (x1, y1) first; the renderer sets it again every frame.
Angle R_AngleBetween(Fixed x1, Fixed y1, Fixed x2, Fixed y2);
Fixed R_ViewDistanceTo(Fixed x, Fixed y);
// 0 front, 1 back.
int32_t R_NodeSide(Fixed x, Fixed y, Node const* node);
int32_t R_SegSide(Fixed x, Fixed y, Seg const* seg);
// The index into tan_to_angle of the slope numerator / denominator, at most 2048.
int32_t R_SlopeIndex(uint32_t numerator, uint32_t denominator);
// The scale of the wall being stored at a view angle.
Fixed R_ScaleAtAngle(Angle angle);

}
