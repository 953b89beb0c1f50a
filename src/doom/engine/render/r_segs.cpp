/*
 * Draws the walls of one seg range at a time and records what they leave open. R_RenderWallRange
 * works out the wall's perpendicular distance, per-column scale, texture alignment and light, and
 * stores them in file-scope state. It then extends the current floor and ceiling planes and calls
 * R_DrawWallColumns. That loop draws the upper, middle and lower texture columns, marks visplane
 * rows and narrows ceiling_clip and floor_clip. Afterwards the clip rows are copied into the
 * opening store as a WallRecord, which the sprite pass reads to clip sprites and to draw masked
 * middle textures through R_DrawMaskedWallRange.
 */
#include "doom/engine/render/r_segs.h"

#include "doom/engine/math/tables.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/render/r_bsp.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_plane.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/system/i_system.h"

#include <algorithm>

namespace vorla::doom::engine {

// Filled in order by R_RenderWallRange; entries at or past wall_record_count are left over and not
// read.
WallRecord wall_records[MAX_WALL_RECORDS];
int32_t wall_record_count = 0;
// Count of opening_store entries handed out; R_TakeOpenings checks it against MAX_OPENINGS before
// handing out more.
int32_t openings_used = 0;
// These clip rows are only narrowed as walls are drawn, so each later wall and each saved record
// sees the combined clip of every wall before it.
int16_t ceiling_clip[320];
int16_t floor_clip[320];
Angle wall_normal_angle = 0;
Fixed wall_distance = 0;

namespace {

// A row handed out for columns x1..x2 is addressed by screen column, so the store keeps a
// screen width in front of its first entry.
constexpr int32_t OPENING_LEAD = 320;
// Example: first = 100 with nothing used yet gives row = store + 220, so row[100] is store[320],
// the first real entry; any first up to 319 keeps the returned pointer inside the array.
int16_t opening_store[OPENING_LEAD + MAX_OPENINGS];

// The range being drawn (shared by R_RenderWallRange and its column loop).
int32_t range_start = 0;
int32_t range_stop = 0;
bool textured = false;
bool mark_floor = false;
bool mark_ceiling = false;
int32_t mid_texture = 0;
int32_t top_texture = 0;
int32_t bottom_texture = 0;
bool masked = false;
int16_t* masked_columns = nullptr;
Fixed mid_texture_mid = 0;
Fixed top_texture_mid = 0;
Fixed bottom_texture_mid = 0;
Fixed texture_offset = 0;
Angle center_angle = 0;
// Colormaps for this wall's light, indexed by scale so nearer columns get brighter maps.
uint8_t const* const* wall_lights = nullptr;
Fixed wall_scale = 0;
Fixed wall_scale_step = 0;
// Edge positions with 12 fraction bits, and their steps per column.
Fixed top_position = 0;
Fixed top_step = 0;
Fixed bottom_position = 0;
Fixed bottom_step = 0;
// Bottom edge of the upper wall and top edge of the lower wall; set and stepped only when that
// texture exists.
Fixed upper_edge = 0;
Fixed upper_edge_step = 0;
Fixed lower_edge = 0;
Fixed lower_edge_step = 0;

// Screen positions of heights may wrap in extreme geometry, as they do on the machine.
Fixed wrap_negate(Fixed a) { return Fixed(0u - uint32_t(a)); }

// Walls along the axes are shaded a step apart, so corners stand out.
uint8_t const* const* wall_light_row(Seg const* seg, Sector const* front)
{
    // Example: if the shifted level plus extra_light is 10, a wall of constant y is shaded at 9
    // and one of constant x at 11; the clamp keeps the index inside scale_light.
    int32_t level = (front->light_level >> LIGHT_SEGMENT_SHIFT) + extra_light;
    if (seg->start_vertex->y == seg->end_vertex->y)
        --level;
    else if (seg->start_vertex->x == seg->end_vertex->x)
        ++level;
    return scale_light[std::clamp(level, 0, LIGHT_LEVELS - 1)];
}

// The clip rows are 16-bit and an edge far off the screen lies far beyond that: a row below
// the view is kept as view_height, one above it as -1, which clips everything the same.
int16_t ceiling_row(int32_t row) { return int16_t(std::min(row, view_height)); }
int16_t floor_row(int32_t row) { return int16_t(std::max(row, -1)); }

// Sets the column drawer's globals and draws only when R_TextureColumn returns texels.
void draw_texture_column(int32_t texture, int32_t column, int32_t top, int32_t bottom, Fixed texture_mid)
{
    column_top = top;
    column_bottom = bottom;
    column_texture_mid = texture_mid;
    column_source = R_TextureColumn(texture, column);
    if (column_source)
        column_drawer();
}

}

void R_ResetWallRecords() { wall_record_count = 0; }

int16_t* R_TakeOpenings(int32_t first, int32_t count)
{
    if (openings_used + count > MAX_OPENINGS)
        I_FatalError("R_DrawPlanes: opening overflow (%i)", openings_used + count);
    int16_t* row = opening_store + OPENING_LEAD + openings_used - first;
    openings_used += count;
    return row;
}

void R_DrawWallColumns()
{
    for (int32_t x = range_start; x <= range_stop; ++x) {
        // Adding 4095 before the shift rounds the top edge up to a whole row; example: 68.25 rows
        // (0x44400) gives row 69.
        int32_t yl = (top_position + 4095) >> 12;
        if (yl < ceiling_clip[x] + 1)
            yl = ceiling_clip[x] + 1;
        // The ceiling gets the rows from the previous clip down to just above the wall's top,
        // never reaching floor_clip; an empty range leaves the plane's column untouched.
        if (mark_ceiling) {
            int32_t top = ceiling_clip[x] + 1;
            int32_t bottom = std::min<int32_t>(yl, floor_clip[x]) - 1;
            if (top <= bottom) {
                ceiling_plane->top(x) = uint8_t(top);
                ceiling_plane->bottom(x) = uint8_t(bottom);
            }
        }

        // The bottom edge is truncated, then pulled up to end just above the rows already covered
        // from below.
        int32_t yh = bottom_position >> 12;
        if (yh >= floor_clip[x])
            yh = floor_clip[x] - 1;
        if (mark_floor) {
            int32_t top = std::max<int32_t>(yh, ceiling_clip[x]) + 1;
            int32_t bottom = floor_clip[x] - 1;
            if (top <= bottom) {
                floor_plane->top(x) = uint8_t(top);
                floor_plane->bottom(x) = uint8_t(bottom);
            }
        }

        int32_t texture_column = 0;
        if (textured) {
            // The texture column is texture_offset minus the tangent of the column's angle from
            // the wall normal times the perpendicular distance, keeping the integer part.
            uint32_t angle = ((center_angle + column_to_angle[x]) >> ANGLE_TO_FINE_SHIFT) & (FINE_TANGENT_COUNT - 1);
            texture_column = wrap_add(texture_offset, wrap_negate(Fixed_Mul(fine_tangent[angle], wall_distance))) >> FIXED_BITS;
            column_colormap = wall_lights[std::min(wall_scale >> LIGHT_SCALE_SHIFT, MAX_LIGHT_SCALE - 1)];
            column_x = x;
            // Roughly one over the scale: a scale of 0x10000 gives 0xFFFF, about one texel per
            // row.
            column_iscale = Fixed(0xFFFFFFFFu / uint32_t(wall_scale));
        }

        if (mid_texture) {
            draw_texture_column(mid_texture, texture_column, yl, yh, mid_texture_mid);
            // A solid middle wall closes the column for every later wall and plane.
            ceiling_clip[x] = int16_t(view_height);
            floor_clip[x] = -1;
        } else {
            if (top_texture) {
                int32_t mid = upper_edge >> 12;
                upper_edge = wrap_add(upper_edge, upper_edge_step);
                if (mid >= floor_clip[x])
                    mid = floor_clip[x] - 1;
                // When no part of the upper wall shows, the clip still drops to just above the
                // wall's top, matching the ceiling rows marked above.
                if (mid >= yl) {
                    draw_texture_column(top_texture, texture_column, yl, mid, top_texture_mid);
                    ceiling_clip[x] = int16_t(mid);
                } else {
                    ceiling_clip[x] = ceiling_row(yl - 1);
                }
            } else if (mark_ceiling) {
                ceiling_clip[x] = ceiling_row(yl - 1);
            }
            // This runs after the upper wall, so the lower wall's top is clipped against the
            // ceiling_clip just set.
            if (bottom_texture) {
                int32_t mid = wrap_add(lower_edge, 4095) >> 12;
                lower_edge = wrap_add(lower_edge, lower_edge_step);
                if (mid <= ceiling_clip[x])
                    mid = ceiling_clip[x] + 1;
                if (mid <= yh) {
                    draw_texture_column(bottom_texture, texture_column, mid, yh, bottom_texture_mid);
                    floor_clip[x] = int16_t(mid);
                } else {
                    floor_clip[x] = floor_row(yh + 1);
                }
            } else if (mark_floor) {
                floor_clip[x] = floor_row(yh + 1);
            }
            // Masked columns are only stored here; the sprite pass draws them later.
            if (masked)
                masked_columns[x] = int16_t(texture_column);
        }

        // Steps are added at the end of each pass so column range_start uses the starting values
        // from R_RenderWallRange.
        wall_scale += wall_scale_step;
        top_position = wrap_add(top_position, top_step);
        bottom_position = wrap_add(bottom_position, bottom_step);
    }
}

void R_RenderWallRange(int32_t start, int32_t stop)
{
    // A full list drops the rest of the frame's walls.
    if (wall_record_count == MAX_WALL_RECORDS)
        return;
    if (stop < start || start < 0 || start >= view_width || stop >= view_width)
        I_FatalError("Bad R_RenderWallRange: %i to %i", start, stop);

    Seg* seg = current_seg;
    Line* line = seg->line_def;
    Side const* side = seg->side_def;
    Sector const* front = current_front_sector;
    Sector const* back = current_back_sector;
    // Marks the line as seen by setting LINE_MAPPED.
    line->flags = int16_t(line->flags | LINE_MAPPED);

    // offset is the angle between the wall normal and current_seg_angle, folded to its absolute
    // value and capped at 90 degrees. The distance to the start vertex times the sine of (90 -
    // offset) gives the perpendicular distance to the wall's line.
    wall_normal_angle = seg->angle + ANGLE_90;
    Angle offset = wall_normal_angle - current_seg_angle;
    if (int32_t(offset) < 0)
        offset = 0u - offset;
    offset = std::min(offset, ANGLE_90);
    Fixed hypotenuse = R_ViewDistanceTo(seg->start_vertex->x, seg->start_vertex->y);
    wall_distance = Fixed_Mul(hypotenuse, fine_sine[(ANGLE_90 - offset) >> ANGLE_TO_FINE_SHIFT]);

    WallRecord& record = wall_records[wall_record_count];
    record.seg = seg;
    record.x1 = range_start = start;
    record.x2 = range_stop = stop;
    // wall_normal_angle and wall_distance are set before these scale calls; the header names them
    // as inputs to the scale computation.
    record.scale1 = wall_scale = R_ScaleAtAngle(view_angle + column_to_angle[start]);
    if (stop > start) {
        record.scale2 = R_ScaleAtAngle(view_angle + column_to_angle[stop]);
        // Example: scales 0x10000 and 0x20000 over columns 10..26 give a step of 0x1000; the
        // division truncates, so the last column may end slightly short of scale2.
        record.scale_step = wall_scale_step = (record.scale2 - record.scale1) / (stop - start);
    } else {
        record.scale2 = record.scale1;
        record.scale_step = wall_scale_step = 0;
    }

    Fixed world_top = wrap_sub(front->ceiling_height, view_z);
    Fixed world_bottom = wrap_sub(front->floor_height, view_z);
    Fixed world_high = 0;
    Fixed world_low = 0;
    // Cleared so a two-sided wall with no upper or lower part draws nothing left over from the
    // previous call.
    mid_texture = top_texture = bottom_texture = 0;
    masked = false;
    masked_columns = nullptr;
    record.masked_columns = nullptr;

    if (!back) {
        // One-sided: the wall closes its columns and hides everything behind it.
        mid_texture = texture_translation[side->mid_texture];
        mark_floor = mark_ceiling = true;
        if (line->flags & LINE_LOWER_UNPEGGED)
            mid_texture_mid = wrap_sub(wrap_add(front->floor_height, texture_height[side->mid_texture]), view_z);
        else
            mid_texture_mid = world_top;
        mid_texture_mid = wrap_add(mid_texture_mid, side->row_offset);
        // A one-sided wall clips every sprite behind it: the full rows cover the whole column, and
        // the extreme heights make the silhouette tests always keep both bits.
        record.silhouette = SIL_BOTH;
        record.sprite_top_clip = full_height_row;
        record.sprite_bottom_clip = minus_one_row;
        record.bottom_sil_height = INT32_MAX;
        record.top_sil_height = INT32_MIN;
    } else {
        record.sprite_top_clip = record.sprite_bottom_clip = nullptr;
        record.silhouette = SIL_NONE;
        // A floor higher in front hides sprite parts below the front floor; a back floor above the
        // eye hides them at any height.
        if (front->floor_height > back->floor_height) {
            record.silhouette = SIL_BOTTOM;
            record.bottom_sil_height = front->floor_height;
        } else if (back->floor_height > view_z) {
            record.silhouette = SIL_BOTTOM;
            record.bottom_sil_height = INT32_MAX;
        }
        if (front->ceiling_height < back->ceiling_height) {
            record.silhouette |= SIL_TOP;
            record.top_sil_height = front->ceiling_height;
        } else if (back->ceiling_height < view_z) {
            record.silhouette |= SIL_TOP;
            record.top_sil_height = INT32_MIN;
        }
        // closed means the two openings do not overlap; sprites beyond are clipped fully, and both
        // planes are marked.
        bool closed = back->ceiling_height <= front->floor_height || back->floor_height >= front->ceiling_height;
        if (back->ceiling_height <= front->floor_height) {
            record.sprite_bottom_clip = minus_one_row;
            record.bottom_sil_height = INT32_MAX;
            record.silhouette |= SIL_BOTTOM;
        }
        if (back->floor_height >= front->ceiling_height) {
            record.sprite_top_clip = full_height_row;
            record.top_sil_height = INT32_MIN;
            record.silhouette |= SIL_TOP;
        }

        world_high = wrap_sub(back->ceiling_height, view_z);
        world_low = wrap_sub(back->floor_height, view_z);
        // No upper wall below a sky: the sky shows through.
        if (front->ceiling_pic == sky_flat && back->ceiling_pic == sky_flat)
            world_top = world_high;

        // A plane must be split at this line when its height, flat or light changes across it.
        mark_floor = world_low != world_bottom || back->floor_pic != front->floor_pic
            || back->light_level != front->light_level;
        mark_ceiling = world_high != world_top || back->ceiling_pic != front->ceiling_pic
            || back->light_level != front->light_level;
        if (closed)
            mark_ceiling = mark_floor = true;

        if (world_high < world_top) {
            top_texture = texture_translation[side->top_texture];
            // Upper-unpegged hangs the texture from the front ceiling; otherwise its bottom rests
            // on the back ceiling.
            top_texture_mid = line->flags & LINE_UPPER_UNPEGGED
                ? world_top
                : wrap_sub(wrap_add(back->ceiling_height, texture_height[side->top_texture]), view_z);
        }
        if (world_low > world_bottom) {
            bottom_texture = texture_translation[side->bottom_texture];
            // Lower-unpegged aligns the lower texture as if it ran down from the front ceiling;
            // otherwise its top sits on the back floor.
            bottom_texture_mid = line->flags & LINE_LOWER_UNPEGGED ? world_top : world_low;
        }
        top_texture_mid = wrap_add(top_texture_mid, side->row_offset);
        bottom_texture_mid = wrap_add(bottom_texture_mid, side->row_offset);

        if (side->mid_texture) {
            masked = true;
            // One entry per column, indexed by screen column through the row that R_TakeOpenings
            // returns.
            masked_columns = record.masked_columns = R_TakeOpenings(start, stop - start + 1);
        }
    }

    textured = mid_texture || top_texture || bottom_texture || masked;
    wall_lights = fixed_colormap ? fixed_light_row : wall_light_row(seg, front);
    if (textured) {
        // texture_offset is the distance along the wall from the foot of the perpendicular to the
        // start vertex. Its sign depends on which side of the normal the seg angle lies, and the
        // sidedef and seg offsets are added on.
        Angle offset_angle = wall_normal_angle - current_seg_angle;
        if (offset_angle > ANGLE_180)
            offset_angle = 0u - offset_angle;
        offset_angle = std::min(offset_angle, ANGLE_90);
        texture_offset = Fixed_Mul(hypotenuse, fine_sine[offset_angle >> ANGLE_TO_FINE_SHIFT]);
        if (wall_normal_angle - current_seg_angle < ANGLE_180)
            texture_offset = wrap_negate(texture_offset);
        texture_offset = wrap_add(texture_offset, wrap_add(side->texture_offset, seg->offset));
        center_angle = ANGLE_90 + view_angle - wall_normal_angle;
    }

    // A floor at or above the eye, or a ceiling at or below it, cannot be seen (but a sky
    // ceiling is always drawn).
    if (front->floor_height >= view_z)
        mark_floor = false;
    if (front->ceiling_height <= view_z && front->ceiling_pic != sky_flat)
        mark_ceiling = false;

    // Heights and the centre drop 4 fraction bits so the products with the scale keep 12 fraction
    // bits. Example: a ceiling 32 units above the eye at scale 1.0 with centre row 100 gives
    // top_position 68 << 12, which is row 68.
    world_top >>= 4;
    world_bottom >>= 4;
    Fixed center = center_y_fixed >> 4;
    // Each position is the centre minus height times scale, so its step per column is minus height
    // times the scale step.
    top_step = wrap_negate(Fixed_Mul(wall_scale_step, world_top));
    top_position = wrap_sub(center, Fixed_Mul(world_top, wall_scale));
    bottom_step = wrap_negate(Fixed_Mul(wall_scale_step, world_bottom));
    bottom_position = wrap_sub(center, Fixed_Mul(world_bottom, wall_scale));
    if (back) {
        world_high >>= 4;
        world_low >>= 4;
        if (world_high < world_top) {
            upper_edge = wrap_sub(center, Fixed_Mul(world_high, wall_scale));
            upper_edge_step = wrap_negate(Fixed_Mul(wall_scale_step, world_high));
        }
        if (world_low > world_bottom) {
            lower_edge = wrap_sub(center, Fixed_Mul(world_low, wall_scale));
            lower_edge_step = wrap_negate(Fixed_Mul(wall_scale_step, world_low));
        }
    }

    // Planes are extended before the column loop writes their rows for start..stop.
    if (mark_ceiling)
        ceiling_plane = R_ExtendPlane(ceiling_plane, start, stop);
    if (mark_floor)
        floor_plane = R_ExtendPlane(floor_plane, start, stop);

    R_DrawWallColumns();

    int32_t count = stop - start + 1;
    // Copied after the columns are drawn, these rows hold the clip left by this wall and every
    // earlier one; rows already pointing at the full-screen rows are kept.
    if ((record.silhouette & SIL_TOP || masked) && !record.sprite_top_clip) {
        int16_t* row = R_TakeOpenings(start, count);
        std::copy_n(ceiling_clip + start, count, row + start);
        record.sprite_top_clip = row;
    }
    if ((record.silhouette & SIL_BOTTOM || masked) && !record.sprite_bottom_clip) {
        int16_t* row = R_TakeOpenings(start, count);
        std::copy_n(floor_clip + start, count, row + start);
        record.sprite_bottom_clip = row;
    }
    // A masked wall gets both bits with heights every sprite passes, so sprites beyond it are
    // clipped against its rows at any height.
    if (masked && !(record.silhouette & SIL_TOP)) {
        record.silhouette |= SIL_TOP;
        record.top_sil_height = INT32_MIN;
    }
    if (masked && !(record.silhouette & SIL_BOTTOM)) {
        record.silhouette |= SIL_BOTTOM;
        record.bottom_sil_height = INT32_MAX;
    }
    // Incremented last, so a record counts only once it is complete.
    ++wall_record_count;
}

// Draws the masked middle texture over x1..x2 through the record's saved clip rows, using the
// sprite column path.
void R_DrawMaskedWallRange(WallRecord* record, int32_t x1, int32_t x2)
{
    Seg const* seg = record->seg;
    Sector const* front = seg->front_sector;
    Sector const* back = seg->back_sector;
    Side const* side = seg->side_def;
    int32_t texture = texture_translation[side->mid_texture];
    uint8_t const* const* lights = wall_light_row(seg, front);

    masked_ceiling_clip = record->sprite_top_clip;
    masked_floor_clip = record->sprite_bottom_clip;
    Fixed step = record->scale_step;
    // The scale at x1, found by stepping from the record's first column.
    sprite_scale = record->scale1 + (x1 - record->x1) * step;

    Fixed texture_mid;
    // Lower-unpegged rests the texture's bottom on the higher floor; otherwise its top hangs from
    // the lower ceiling.
    if (seg->line_def->flags & LINE_LOWER_UNPEGGED)
        texture_mid = wrap_sub(wrap_add(std::max(front->floor_height, back->floor_height), texture_height[texture]), view_z);
    else
        texture_mid = wrap_sub(std::min(front->ceiling_height, back->ceiling_height), view_z);
    column_texture_mid = wrap_add(texture_mid, side->row_offset);
    if (fixed_colormap)
        column_colormap = fixed_colormap;

    int16_t* columns = record->masked_columns;
    for (column_x = x1; column_x <= x2; ++column_x) {
        // The mark keeps each column to one draw per frame, even when the range is drawn again
        // ahead of a sprite and later in the final pass.
        if (columns[column_x] != MASKED_COLUMN_DRAWN) {
            if (!fixed_colormap)
                column_colormap = lights[std::min(sprite_scale >> LIGHT_SCALE_SHIFT, MAX_LIGHT_SCALE - 1)];
            sprite_top_screen = wrap_sub(center_y_fixed, Fixed_Mul(column_texture_mid, sprite_scale));
            column_iscale = Fixed(0xFFFFFFFFu / uint32_t(sprite_scale));
            uint8_t const* limit = nullptr;
            // Draws posts when the texture column has them, and otherwise a solid column of the
            // texture's height.
            if (uint8_t const* posts = R_TextureColumnPosts(texture, columns[column_x], &limit))
                R_DrawPostColumn(posts, limit);
            else
                R_DrawSolidColumn(R_TextureColumn(texture, columns[column_x]), textures[texture]->height);
            columns[column_x] = MASKED_COLUMN_DRAWN;
        }
        sprite_scale += step;
    }
}

}
