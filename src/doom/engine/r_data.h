#pragma once

// Renderer data: textures, flats, sprite lumps and colormaps. Owned by the renderer; only
// what the foundation calls is declared so far.

#include "doom/engine/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

// A texture number, or a fatal error for an unknown name; names starting with '-' are 0.
int32_t R_TextureNumForName(char const* name);
// A flat number, or a fatal error for an unknown name.
int32_t R_FlatNumForName(char const* name);
// Loads the level's flats, textures and sprites into the cache.
void R_PreloadLevelGraphics();
// A texture number, or -1 for an unknown name; names starting with '-' are 0.
int32_t R_FindTextureNumber(char const* name);

// Picture translations that animated surfaces change: texture count + 1 and flat count + 1
// entries.
extern int32_t* texture_translation;
extern int32_t* flat_translation;
extern int32_t flat_count;
// Texture heights (Fixed), by texture number, and the number of textures.
extern Fixed* texture_height;
extern int32_t texture_count;
// The flat number of the sky ("F_SKY1"), set when a level starts.
extern int32_t sky_flat;

}
