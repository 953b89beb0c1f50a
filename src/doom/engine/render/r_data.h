#pragma once

// Renderer data read from the WAD at start-up: wall textures composed of patches (PNAMES,
// TEXTURE1, TEXTURE2), the flats between F_START and F_END, the sprite lumps between S_START
// and S_END with their sizes and offsets, the light colormaps and the sky.

#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

struct TexturePatch {
    int16_t origin_x;
    int16_t origin_y;
    int32_t lump;
};

struct Texture {
    char name[8]; // not NUL-terminated when 8 characters long
    int16_t width;
    int16_t height;
    int32_t index;
    Texture* hash_next;
    int16_t patch_count;
    TexturePatch* patches;
};

// Texture column sources: the patch lump of a column one patch covers, or this for a column
// composed of several patches (read from the texture's composite block).
inline constexpr int32_t COLUMN_COMPOSED = -1;
// The source of a column no patch covers: it draws nothing.
inline constexpr int32_t COLUMN_EMPTY = -2;

// A column handed to the drawers can be read 128 rows deep (plain columns wrap at 128).
inline constexpr int32_t COLUMN_READ_DEPTH = 128;

extern int32_t texture_count;
extern Texture** textures;
// Per texture, per column: the source (a lump, or COLUMN_COMPOSED) and the offset of the
// column's first texel in that source.
extern int32_t** texture_column_lump;
extern uint32_t** texture_column_offset;
extern uint8_t** texture_composite;
extern int32_t* texture_composite_size;
// The largest power of two not above the width, minus 1: column numbers wrap by it.
extern int32_t* texture_width_mask;
extern Fixed* texture_height;
// Texture number to the texture drawn; animations change it.
extern int32_t* texture_translation;

extern int32_t first_flat;
extern int32_t flat_count;
extern int32_t* flat_translation;

extern int32_t first_sprite_lump;
extern int32_t last_sprite_lump;
extern int32_t sprite_lump_count;
extern Fixed* sprite_width;
extern Fixed* sprite_left_offset;
extern Fixed* sprite_top_offset;

// The COLORMAP lump: colormap k is bytes 256 k .. 256 k + 255; 0 brightest, 31 darkest.
extern uint8_t const* colormaps;
extern int32_t colormap_count;
inline constexpr int32_t FUZZ_COLORMAP = 6;

// The sky: its texture and where it hangs, and the flat that shows it ("F_SKY1"); the game
// flow sets the texture and flat when a level starts.
extern int32_t sky_flat;
extern int32_t sky_texture;
extern Fixed sky_texture_mid;

void R_LoadRenderData();
void R_InitTextures();
void R_GenerateLookup(int32_t texture);
void R_BuildComposite(int32_t texture);
void R_LoadSpriteLumps();
void R_InitSky();

// The bytes of a texture column (the column wraps by the width mask); at least 128 may be
// read. The answer stays valid until the next call. Null for a column no patch covers, which
// draws nothing.
uint8_t const* R_TextureColumn(int32_t texture, int32_t column);
// The post list of a texture column that one patch covers, with the end of its patch; an
// empty list for a column no patch covers; null for a composed column (which has no post
// list).
uint8_t const* R_TextureColumnPosts(int32_t texture, int32_t column, uint8_t const** limit);

// A texture number, or a fatal error for an unknown name; names starting with '-' are 0.
int32_t R_TextureNumForName(char const* name);
// A texture number, or -1 for an unknown name; names starting with '-' are 0.
int32_t R_FindTextureNumber(char const* name);
// A flat number, or a fatal error for an unknown name.
int32_t R_FlatNumForName(char const* name);
// Loads the level's flats, textures and sprites into the cache.
void R_PreloadLevelGraphics();

}
