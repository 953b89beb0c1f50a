#pragma once

// Things and the player's weapon: the sprite definitions built from the sprite lumps at
// start-up (frames, each with one image or eight rotations, possibly mirrored); projecting
// the things of each sector the BSP walk reaches into VisSprites; and the masked pass that
// draws them far to near, clipped by the walls in front, with the masked middle textures of
// two-sided lines in between and the weapon last.

#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;
struct Sector;
struct WeaponSprite;

struct SpriteFrame {
    int32_t rotate;  // -1 not seen while building, 0 one image, 1 eight rotations
    int32_t lump[8]; // counted from the first sprite lump
    uint8_t flip[8]; // non-zero: mirrored
};

struct SpriteDef {
    int32_t frame_count; // 0 when the sprite has no lumps
    SpriteFrame* frames;
};

extern int32_t sprite_count;
extern SpriteDef* sprites;

struct VisSprite {
    VisSprite* prev;
    VisSprite* next;
    int32_t x1;
    int32_t x2;
    Fixed gx;
    Fixed gy;
    Fixed gz;  // bottom
    Fixed gzt; // top
    Fixed start_frac; // texture column at x1
    Fixed scale;
    Fixed x_iscale; // texture columns per screen column, negative when mirrored
    Fixed texture_mid;
    int32_t patch; // counted from the first sprite lump
    uint8_t const* colormap; // null: the fuzz effect
    uint32_t mobj_flags;
};

inline constexpr int MAX_VIS_SPRITES = 128;
extern int32_t vis_sprite_count;

// The clip rows, sprite top and scale the post drawer works with; the masked walls set them
// too.
extern int16_t const* masked_floor_clip;
extern int16_t const* masked_ceiling_clip;
extern Fixed sprite_top_screen;
extern Fixed sprite_scale;

// Builds a SpriteDef for each name of the null-terminated list.
void R_InitSprites(char const* const* names);
void R_InstallSpriteLump(int32_t lump, uint32_t frame, uint32_t rotation, bool flipped);
void R_ResetVisSprites();
void R_AddSectorSprites(Sector* sector);
void R_ProjectSprite(MapObject* thing);
void R_DrawMaskedPass();
void R_DrawSpriteRange(VisSprite* sprite);
void R_ClipAndDrawSprite(VisSprite* sprite);
void R_DrawWeaponSprite(WeaponSprite* slot);
// Draws one column's posts (up to `limit`, the end of their patch) at column_x.
void R_DrawPostColumn(uint8_t const* posts, uint8_t const* limit);
// Draws texels as one post of `height` rows at column_x.
void R_DrawSolidColumn(uint8_t const* texels, int32_t height);

}
