/*
 * Builds sprite frame tables at startup, and each frame projects things into screen-space
 * VisSprites and draws them with the masked walls and the player's weapon. R_InitSprites scans the
 * sprite lumps by name and passes each one to R_InstallSpriteLump to fill SpriteDefs. During the
 * view walk, R_AddSectorSprites projects each sector's things once. R_DrawMaskedPass then orders
 * the VisSprites by scale, clips each one against the WallRecords of the wall stage, draws the
 * remaining masked wall columns and finally the weapon. masked_floor_clip and masked_ceiling_clip
 * choose the clip rows that draw_post reads.
 */
#include "doom/engine/render/r_things.h"

#include "doom/engine/play/d_player.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_segs.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cstring>

namespace vorla::doom::engine {

int32_t sprite_count = 0;
SpriteDef* sprites = nullptr;
int32_t vis_sprite_count = 0;
// Clip rows indexed by screen column that draw_post reads; set by R_ClipAndDrawSprite,
// R_DrawMaskedWallRange and the weapon pass.
int16_t const* masked_floor_clip = nullptr;
int16_t const* masked_ceiling_clip = nullptr;
// The screen row, in fixed point, of texture row 0 for the current column, and the scale of the
// column being drawn.
Fixed sprite_top_screen = 0;
Fixed sprite_scale = 0;

namespace {

constexpr int32_t MAX_FRAMES = 29;
// Things nearer than this are not drawn.
constexpr Fixed MIN_DEPTH = 4 * FIXED_ONE;
// Sprite posts run up to 255 rows and the row index may round one beyond.
constexpr int32_t POST_READ_DEPTH = 256;

// Building scratch.
SpriteFrame scratch_frames[MAX_FRAMES];
// Stays -1 while no lump of the sprite being built has been installed.
int32_t highest_frame = -1;
char const* building_name = "";

VisSprite vis_sprites[MAX_VIS_SPRITES];
// Receives every sprite past the last; never drawn.
VisSprite overflow_sprite;

uint8_t const* const* sprite_lights = nullptr;
// Per-column clip rows for the sprite being drawn; -2 marks a column no wall has clipped yet.
int16_t clip_top[SCREEN_WIDTH];
int16_t clip_bottom[SCREEN_WIDTH];
// A post whose patch ends within the read depth is drawn from a zero-filled copy.
uint8_t post_copy[POST_READ_DEPTH];

// When fewer than POST_READ_DEPTH bytes remain before limit, the texels are copied into a
// zero-filled buffer so a drawer reading a full post never passes limit. A texels pointer at or
// past limit copies nothing.
uint8_t const* readable_texels(uint8_t const* texels, uint8_t const* limit)
{
    if (limit - texels >= POST_READ_DEPTH)
        return texels;
    std::memset(post_copy, 0, sizeof post_copy);
    std::memcpy(post_copy, texels, size_t(std::max<ptrdiff_t>(limit - texels, 0)));
    return post_copy;
}

// Rows top .. top + scale x length of one post, clipped to the current clip rows.
void draw_post(int32_t top_delta, int32_t length, uint8_t const* texels, Fixed base_mid)
{
    // Unsigned arithmetic lets extreme positions wrap instead of overflowing.
    Fixed top = Fixed(uint32_t(sprite_top_screen) + uint32_t(sprite_scale) * uint32_t(top_delta));
    Fixed bottom = Fixed(uint32_t(top) + uint32_t(sprite_scale) * uint32_t(length));
    // yl rounds up and yh is the last row starting before bottom. Example: top 10.5 rows and
    // length 4 at scale 1.0 give bottom 14.5, so rows 11 to 14 are drawn. The 64-bit add keeps the
    // rounding from overflowing.
    int32_t yl = int32_t((int64_t(top) + 0xFFFF) >> FIXED_BITS);
    int32_t yh = Fixed(uint32_t(bottom) - 1u) >> FIXED_BITS;
    if (yh >= masked_floor_clip[column_x])
        yh = masked_floor_clip[column_x] - 1;
    if (yl <= masked_ceiling_clip[column_x])
        yl = masked_ceiling_clip[column_x] + 1;
    if (yl > yh)
        return;
    column_source = texels;
    column_top = yl;
    column_bottom = yh;
    // Moves the texture origin by top_delta rows so texel 0 lands on the post's first row; callers
    // restore column_texture_mid afterwards.
    column_texture_mid = Fixed(uint32_t(base_mid) - (uint32_t(top_delta) << FIXED_BITS));
    column_drawer();
}

[[noreturn]] void bad_sprite_number(int32_t sprite) { I_FatalError("R_ProjectSprite: invalid sprite number %i ", sprite); }

SpriteFrame const* checked_frame(int32_t sprite, int32_t frame)
{
    // The unsigned compare also rejects negative sprite numbers.
    if (uint32_t(sprite) >= uint32_t(sprite_count))
        bad_sprite_number(sprite);
    SpriteDef const* definition = &sprites[sprite];
    // Only the bits under FRAME_MASK index the frame, so other frame bits do not cause a bad
    // lookup.
    if ((frame & FRAME_MASK) >= definition->frame_count)
        I_FatalError("R_ProjectSprite: invalid sprite frame %i : %i ", sprite, frame);
    return &definition->frames[frame & FRAME_MASK];
}

VisSprite* next_vis_sprite()
{
    // Past the limit every projection writes the same unused slot, so the caller needs no overflow
    // check.
    if (vis_sprite_count == MAX_VIS_SPRITES)
        return &overflow_sprite;
    return &vis_sprites[vis_sprite_count++];
}

}

// In a scratch slot, rotate is -1 while empty, 0 for one lump shown from every angle, and 1 for
// eight rotations. Lump entries stay -1 until set and are stored relative to first_sprite_lump.
void R_InstallSpriteLump(int32_t lump, uint32_t frame, uint32_t rotation, bool flipped)
{
    // Name characters below 'A' or '0' wrap to large unsigned values in the caller and fail this
    // check too.
    if (frame >= uint32_t(MAX_FRAMES) || rotation > 8)
        I_FatalError("R_InstallSpriteLump: Bad frame characters in lump %i", lump);
    highest_frame = std::max(highest_frame, int32_t(frame));
    SpriteFrame& slot = scratch_frames[frame];
    char frame_letter = char('A' + frame);
    if (rotation == 0) {
        if (slot.rotate == 0)
            I_FatalError("R_InitSprites: Sprite %s frame %c has multip rot=0 lump", building_name, frame_letter);
        if (slot.rotate == 1)
            I_FatalError("R_InitSprites: Sprite %s frame %c has rotations and a rot=0 lump", building_name, frame_letter);
        slot.rotate = 0;
        for (int r = 0; r < 8; ++r) {
            slot.lump[r] = lump - first_sprite_lump;
            slot.flip[r] = flipped;
        }
        return;
    }
    if (slot.rotate == 0)
        I_FatalError("R_InitSprites: Sprite %s frame %c has rotations and a rot=0 lump", building_name, frame_letter);
    slot.rotate = 1;
    uint32_t r = rotation - 1;
    // Each rotation may be given once per frame, whether it comes from the plain or the mirrored
    // half of a lump name.
    if (slot.lump[r] != -1)
        I_FatalError("R_InitSprites: Sprite %s : %c : %c has two lumps mapped to it", building_name, frame_letter,
            char('0' + rotation));
    slot.lump[r] = lump - first_sprite_lump;
    slot.flip[r] = flipped;
}

void R_InitSprites(char const* const* names)
{
    // minus_one_row also serves as the ceiling clip of one-sided walls and the weapon, so it is
    // filled here.
    std::fill_n(minus_one_row, SCREEN_WIDTH, int16_t(-1));
    sprite_count = 0;
    while (names[sprite_count])
        ++sprite_count;
    // With no names, nothing is allocated and sprites keeps its earlier value.
    if (sprite_count == 0)
        return;
    sprites = static_cast<SpriteDef*>(Z_Malloc(sprite_count * int32_t(sizeof(SpriteDef)), PU_STATIC, nullptr));

    // With "-file", a name may be replaced by a later lump of the same name.
    bool replaced_lumps = M_HasArg("-file") != 0;
    for (int32_t i = 0; i < sprite_count; ++i) {
        building_name = names[i];
        // The 0xFF fill resets every slot, including rotate and lump, to -1 before scanning.
        std::memset(scratch_frames, 0xFF, sizeof scratch_frames);
        highest_frame = -1;
        for (int32_t lump = first_sprite_lump; lump <= last_sprite_lump; ++lump) {
            char const* name = lump_info[lump].name;
            // Lumps match on their first four characters, ignoring case. The fifth and sixth give
            // frame and rotation, and an optional seventh and eighth give a second frame drawn
            // mirrored.
            if (strncasecmp(name, building_name, 4) != 0)
                continue;
            int32_t installed = lump;
            if (replaced_lumps) {
                // The eight name bytes go into a zeroed nine-byte buffer so the lookup sees a
                // terminated name.
                char whole[9] = {};
                std::memcpy(whole, name, 8);
                installed = W_GetNumForName(whole);
                // Sizes and offsets are kept for the sprite range only.
                if (installed < first_sprite_lump || installed > last_sprite_lump)
                    installed = lump;
            }
            R_InstallSpriteLump(installed, uint32_t(uint8_t(name[4]) - 'A'), uint32_t(uint8_t(name[5]) - '0'), false);
            if (name[6])
                R_InstallSpriteLump(lump, uint32_t(uint8_t(name[6]) - 'A'), uint32_t(uint8_t(name[7]) - '0'), true);
        }

        SpriteDef& definition = sprites[i];
        if (highest_frame == -1) {
            definition.frame_count = 0;
            definition.frames = nullptr;
            continue;
        }
        // Every frame up to the highest must have lumps, and a rotated frame must have all eight.
        definition.frame_count = highest_frame + 1;
        for (int32_t frame = 0; frame < definition.frame_count; ++frame) {
            SpriteFrame const& slot = scratch_frames[frame];
            if (slot.rotate == -1)
                I_FatalError("R_InitSprites: No patches found for %s frame %c", building_name, char('A' + frame));
            if (slot.rotate == 1 && std::find(slot.lump, slot.lump + 8, -1) != slot.lump + 8)
                I_FatalError("R_InitSprites: Sprite %s frame %c is missing rotations", building_name, char('A' + frame));
        }
        definition.frames = static_cast<SpriteFrame*>(
            Z_Malloc(definition.frame_count * int32_t(sizeof(SpriteFrame)), PU_STATIC, nullptr));
        std::memcpy(definition.frames, scratch_frames, size_t(definition.frame_count) * sizeof(SpriteFrame));
    }
}

void R_ResetVisSprites() { vis_sprite_count = 0; }

void R_AddSectorSprites(Sector* sector)
{
    // A sector is reached once per subsector; its things are projected once per frame.
    if (sector->visit_mark == valid_count)
        return;
    sector->visit_mark = valid_count;
    // Light chosen once for every thing in this sector and read by R_ProjectSprite.
    int32_t light = std::clamp((sector->light_level >> LIGHT_SEGMENT_SHIFT) + extra_light, 0, LIGHT_LEVELS - 1);
    sprite_lights = scale_light[light];
    for (MapObject* thing = sector->thing_list; thing; thing = thing->sector_next)
        R_ProjectSprite(thing);
}

void R_ProjectSprite(MapObject* thing)
{
    // Rotates the thing's offset from the eye into depth along the view direction and side across
    // it.
    Fixed tr_x = wrap_sub(thing->x, view_x);
    Fixed tr_y = wrap_sub(thing->y, view_y);
    Fixed depth = wrap_add(Fixed_Mul(tr_x, view_cosine), Fixed_Mul(tr_y, view_sine));
    if (depth < MIN_DEPTH)
        return;
    // The scale at the thing's depth; it also selects the distance light.
    Fixed x_scale = Fixed_Div(projection, depth);
    Fixed side = wrap_sub(Fixed_Mul(tr_x, view_sine), Fixed_Mul(tr_y, view_cosine));
    // Wider than the view's sides allow; 4 x depth wraps beyond 8192 units, as on the machine.
    uint32_t side_magnitude = side < 0 ? 0u - uint32_t(side) : uint32_t(side);
    // A thing whose side offset exceeds four times its depth lies outside the view.
    if (int64_t(int32_t(side_magnitude)) > int64_t(int32_t(uint32_t(depth) << 2)))
        return;

    SpriteFrame const* frame = checked_frame(thing->sprite, thing->frame);
    int32_t lump;
    bool flip;
    if (frame->rotate) {
        Angle angle = R_ViewAngleTo(thing->x, thing->y);
        // Adds 202.5 degrees and keeps the top three bits to pick one of eight octants. Example: a
        // thing facing the viewer differs from the view-to-thing angle by 180 degrees; 382.5 wraps
        // to 22.5, which is octant 0, the lump of rotation 1.
        uint32_t rotation = (angle - thing->angle + Angle(ANGLE_45 / 2) * 9) >> 29;
        lump = frame->lump[rotation];
        flip = frame->flip[rotation] != 0;
    } else {
        lump = frame->lump[0];
        flip = frame->flip[0] != 0;
    }

    side = wrap_sub(side, sprite_left_offset[lump]);
    // The left edge comes from the patch's left offset and the right edge ends one column before
    // the patch width; a sprite with either edge wholly off screen is dropped.
    int32_t x1 = wrap_add(center_x_fixed, Fixed_Mul(side, x_scale)) >> FIXED_BITS;
    if (x1 > view_width)
        return;
    side = wrap_add(side, sprite_width[lump]);
    int32_t x2 = (wrap_add(center_x_fixed, Fixed_Mul(side, x_scale)) >> FIXED_BITS) - 1;
    if (x2 < 0)
        return;

    VisSprite* vis = next_vis_sprite();
    vis->mobj_flags = thing->flags;
    // Stored shifted left by detail_shift; R_DrawSpriteRange shifts the inverse scale right by the
    // same amount.
    vis->scale = Fixed(uint32_t(x_scale) << detail_shift);
    vis->gx = thing->x;
    vis->gy = thing->y;
    vis->gz = thing->z;
    vis->gzt = wrap_add(thing->z, sprite_top_offset[lump]);
    vis->texture_mid = wrap_sub(vis->gzt, view_z);
    vis->x1 = std::max(x1, 0);
    vis->x2 = std::min(x2, view_width - 1);
    Fixed inverse_scale = Fixed_Div(FIXED_ONE, x_scale);
    if (flip) {
        // A flipped sprite starts one fraction unit below the patch width, so the first column
        // read is the last one, and it steps backwards.
        vis->start_frac = sprite_width[lump] - 1;
        vis->x_iscale = Fixed(0u - uint32_t(inverse_scale));
    } else {
        vis->start_frac = 0;
        vis->x_iscale = inverse_scale;
    }
    // When the left edge is cut at 0, the texture start skips the hidden columns; example: x1 = -5
    // at an inverse scale of 0.5 adds 2.5 columns.
    if (vis->x1 > x1)
        vis->start_frac = wrap_add(vis->start_frac, Fixed(uint32_t(vis->x_iscale) * uint32_t(vis->x1 - x1)));
    vis->patch = lump;

    // A null colormap makes R_DrawSpriteRange use the fuzz drawer; full-bright frames use the
    // start of colormaps whatever the distance.
    if (thing->flags & TF_SHADOW)
        vis->colormap = nullptr;
    else if (fixed_colormap)
        vis->colormap = fixed_colormap;
    else if (thing->frame & FRAME_FULL_BRIGHT)
        vis->colormap = colormaps;
    else
        vis->colormap = sprite_lights[std::min(x_scale >> (LIGHT_SCALE_SHIFT - detail_shift), MAX_LIGHT_SCALE - 1)];
}

void R_DrawPostColumn(uint8_t const* posts, uint8_t const* limit)
{
    Fixed base_mid = column_texture_mid;
    for (uint8_t const* post = posts;;) {
        // Each post header is checked against limit before it is read.
        if (!V_PostFits(post, limit))
            I_FatalError("R_DrawPostColumn: broken patch column");
        if (post[0] == POST_END)
            break;
        draw_post(post[0], post[1], readable_texels(post + POST_HEADER, limit), base_mid);
        // Steps past this post's header, texels and overhead to the next post.
        post += post[1] + POST_OVERHEAD;
    }
    // draw_post changes column_texture_mid for each post, so it is restored for the next column.
    column_texture_mid = base_mid;
}

void R_DrawSolidColumn(uint8_t const* texels, int32_t height)
{
    Fixed base_mid = column_texture_mid;
    draw_post(0, height, texels, base_mid);
    column_texture_mid = base_mid;
}

void R_DrawSpriteRange(VisSprite* sprite)
{
    int32_t lump = first_sprite_lump + sprite->patch;
    auto const* patch = static_cast<Patch const*>(W_CacheLumpNum(lump, PU_CACHE));
    uint8_t const* limit = V_PatchLimit(patch);

    column_colormap = sprite->colormap;
    if (!column_colormap) {
        // The fuzz or translated drawer applies only to this sprite; base_column_drawer is
        // restored after the loop.
        column_drawer = fuzz_column_drawer;
    } else if (sprite->mobj_flags & TF_TRANSLATION) {
        column_drawer = translated_column_drawer;
        uint32_t table = (sprite->mobj_flags & TF_TRANSLATION) >> TF_TRANSLATION_SHIFT;
        // A translation value of 1 selects the first 256-byte table.
        column_translation = translation_tables + (table - 1) * 256;
    }

    // The drawers step through rows with the absolute inverse scale, shifted by detail_shift to
    // undo the shift applied to scale.
    column_iscale = (sprite->x_iscale < 0 ? Fixed(0u - uint32_t(sprite->x_iscale)) : sprite->x_iscale) >> detail_shift;
    column_texture_mid = sprite->texture_mid;
    sprite_scale = sprite->scale;
    sprite_top_screen = wrap_sub(center_y_fixed, Fixed_Mul(column_texture_mid, sprite_scale));

    // frac walks texture columns in fixed point, advancing by x_iscale for each screen column.
    Fixed frac = sprite->start_frac;
    for (column_x = sprite->x1; column_x <= sprite->x2; ++column_x) {
        int32_t texture_column = frac >> FIXED_BITS;
        if (texture_column < 0 || texture_column >= patch->width)
            I_FatalError("R_DrawSpriteRange: bad texturecolumn");
        uint8_t const* posts = V_PatchColumn(patch, texture_column);
        if (!posts)
            I_FatalError("R_DrawPostColumn: broken patch column");
        R_DrawPostColumn(posts, limit);
        frac = wrap_add(frac, sprite->x_iscale);
    }
    column_drawer = base_column_drawer;
}

void R_ClipAndDrawSprite(VisSprite* sprite)
{
    // -2 means no wall has clipped the column yet; real rows are -1 or above.
    for (int32_t x = sprite->x1; x <= sprite->x2; ++x)
        clip_bottom[x] = clip_top[x] = -2;

    // Nearest walls first: the first wall to clip a column decides it.
    for (int32_t i = wall_record_count - 1; i >= 0; --i) {
        WallRecord* wall = &wall_records[i];
        // A wall outside the sprite's columns, or one with neither a silhouette nor a masked
        // texture, cannot affect it.
        if (wall->x1 > sprite->x2 || wall->x2 < sprite->x1 || (!wall->silhouette && !wall->masked_columns))
            continue;
        int32_t r1 = std::max(wall->x1, sprite->x1);
        int32_t r2 = std::min(wall->x2, sprite->x2);
        Fixed low = std::min(wall->scale1, wall->scale2);
        Fixed high = std::max(wall->scale1, wall->scale2);
        // A wall counts as behind the sprite when its whole scale range is below the sprite's, or
        // when the ranges overlap and R_SegSide returns 0 for the sprite's position.
        if (high < sprite->scale || (low < sprite->scale && R_SegSide(sprite->gx, sprite->gy, wall->seg) == 0)) {
            // The wall is behind the sprite: only its masked texture must come first.
            if (wall->masked_columns)
                R_DrawMaskedWallRange(wall, r1, r2);
            continue;
        }
        int32_t silhouette = wall->silhouette;
        // A sprite wholly above the bottom silhouette height, or wholly below the top one, is not
        // clipped on that side.
        if (sprite->gz >= wall->bottom_sil_height)
            silhouette &= ~SIL_BOTTOM;
        if (sprite->gzt <= wall->top_sil_height)
            silhouette &= ~SIL_TOP;
        // Only columns still at -2 take this wall's row, so the first clipping wall in loop order
        // decides each column; its saved rows already include all walls drawn before it.
        for (int32_t x = r1; x <= r2; ++x) {
            if ((silhouette & SIL_BOTTOM) && clip_bottom[x] == -2)
                clip_bottom[x] = wall->sprite_bottom_clip[x];
            if ((silhouette & SIL_TOP) && clip_top[x] == -2)
                clip_top[x] = wall->sprite_top_clip[x];
        }
    }

    // Columns no wall clipped fall back to the full view height.
    for (int32_t x = sprite->x1; x <= sprite->x2; ++x) {
        if (clip_bottom[x] == -2)
            clip_bottom[x] = int16_t(view_height);
        if (clip_top[x] == -2)
            clip_top[x] = -1;
    }
    masked_floor_clip = clip_bottom;
    masked_ceiling_clip = clip_top;
    R_DrawSpriteRange(sprite);
}

void R_DrawWeaponSprite(WeaponSprite* slot)
{
    ThingState const* state = slot->state;
    SpriteFrame const* frame = checked_frame(state->sprite, state->frame);
    int32_t lump = frame->lump[0];
    bool flip = frame->flip[0] != 0;

    // The offset from the screen's middle column 160, minus the patch's left offset.
    Fixed side = wrap_sub(wrap_sub(slot->x, 160 * FIXED_ONE), sprite_left_offset[lump]);
    int32_t x1 = wrap_add(center_x_fixed, Fixed_Mul(side, weapon_scale)) >> FIXED_BITS;
    if (x1 > view_width)
        return;
    side = wrap_add(side, sprite_width[lump]);
    int32_t x2 = (wrap_add(center_x_fixed, Fixed_Mul(side, weapon_scale)) >> FIXED_BITS) - 1;
    if (x2 < 0)
        return;

    VisSprite vis {};
    vis.mobj_flags = 0;
    // The weapon hangs from the screen's centre row 100, half a row down.
    vis.texture_mid = wrap_sub(100 * FIXED_ONE + FIXED_ONE / 2, wrap_sub(slot->y, sprite_top_offset[lump]));
    vis.x1 = std::max(x1, 0);
    vis.x2 = std::min(x2, view_width - 1);
    vis.scale = Fixed(uint32_t(weapon_scale) << detail_shift);
    if (flip) {
        vis.x_iscale = Fixed(0u - uint32_t(weapon_inverse_scale));
        vis.start_frac = sprite_width[lump] - 1;
    } else {
        vis.x_iscale = weapon_inverse_scale;
        vis.start_frac = 0;
    }
    if (vis.x1 > x1)
        vis.start_frac = wrap_add(vis.start_frac, Fixed(uint32_t(vis.x_iscale) * uint32_t(vis.x1 - x1)));
    vis.patch = lump;

    // More than 128 tics left, or bit 8 of the count set, draws the weapon fuzzed, so in the last
    // 128 tics it switches every 8 tics.
    int32_t invisibility = view_player->powers[PW_INVISIBILITY];
    // Flickers back in over the last 128 tics of invisibility.
    if (invisibility > 4 * 32 || (invisibility & 8))
        vis.colormap = nullptr;
    else if (fixed_colormap)
        vis.colormap = fixed_colormap;
    else if (state->frame & FRAME_FULL_BRIGHT)
        vis.colormap = colormaps;
    else
        vis.colormap = sprite_lights[MAX_LIGHT_SCALE - 1];
    R_DrawSpriteRange(&vis);
}

void R_DrawMaskedPass()
{
    // Far to near; among equal scales, in projection order.
    VisSprite* order[MAX_VIS_SPRITES];
    // Selection over the list: each pass takes the unused sprite of least scale, so the cost grows
    // with the square of vis_sprite_count, and the strict compare keeps ties in index order.
    bool taken[MAX_VIS_SPRITES] = {};
    for (int32_t n = 0; n < vis_sprite_count; ++n) {
        int32_t best = -1;
        for (int32_t i = 0; i < vis_sprite_count; ++i) {
            if (!taken[i] && (best < 0 || vis_sprites[i].scale < vis_sprites[best].scale))
                best = i;
        }
        taken[best] = true;
        order[n] = &vis_sprites[best];
    }
    for (int32_t n = 0; n < vis_sprite_count; ++n)
        R_ClipAndDrawSprite(order[n]);

    // Draws the masked walls not already drawn ahead of some sprite; columns drawn earlier are
    // skipped by their MASKED_COLUMN_DRAWN mark.
    for (int32_t i = wall_record_count - 1; i >= 0; --i) {
        if (wall_records[i].masked_columns)
            R_DrawMaskedWallRange(&wall_records[i], wall_records[i].x1, wall_records[i].x2);
    }

    // Looking sideways ("-left", "-right"), no weapon is in view.
    if (view_angle_offset != 0)
        return;
    Sector const* sector = view_player->thing->subsector->sector;
    // The weapon's light comes from the sector the player stands in.
    int32_t light = std::clamp((sector->light_level >> LIGHT_SEGMENT_SHIFT) + extra_light, 0, LIGHT_LEVELS - 1);
    sprite_lights = scale_light[light];
    // The weapon is clipped only by the edges of the view.
    masked_floor_clip = full_height_row;
    masked_ceiling_clip = minus_one_row;
    for (WeaponSprite& slot : view_player->weapon_sprites) {
        if (slot.state)
            R_DrawWeaponSprite(&slot);
    }
}

}
