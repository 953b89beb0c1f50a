#pragma once

// The 2-D picture format (Patch) and the primitive drawing into the 8-bit screen: patches,
// rectangles and packed blocks, never clipped (a picture that does not fit is a fatal error),
// the PCX screenshot writer and the mouse acceleration gauge.

#include <bit>
#include <cstdint>

namespace vorla::doom::engine {

static_assert(std::endian::native == std::endian::little, "lump records are read in place");

// A picture lump: this header, then `width` 32-bit offsets from the lump start to each
// column's post list. A post is: first row (0xFF ends the column), length, an unused byte,
// `length` palette indices, an unused byte.
struct Patch {
    int16_t width;
    int16_t height;
    int16_t leftoffset; // the drawing position minus this is the left column
    int16_t topoffset;  // the drawing position minus this is the top row
};
static_assert(sizeof(Patch) == 8);

inline constexpr uint8_t POST_END = 0xFF;
// From a post's start to its first pixel, and the bytes a post adds around its pixels.
inline constexpr int POST_HEADER = 3;
inline constexpr int POST_OVERHEAD = 4;

inline constexpr int SCREEN_BYTES = 320 * 200;

// Screen 0: 320 x 200 palette indices, row-major; the platform layer allocates it.
extern uint8_t* screen0;
// Where the V_ operations draw: screen 0, or a buffer set with V_SetTarget.
extern uint8_t* draw_target;
// The rows of draw_target; drawing below them is refused like drawing below the screen.
extern int32_t draw_target_rows;

// Switches drawing to a 320-wide buffer of `rows` rows (at most 200).
void V_SetTarget(uint8_t* buffer, int32_t rows);
void V_ResetTarget();

// A picture lump, checked before anything reads it: its header, its column table and every
// column's posts lie inside the lump. Any other lump is the fatal error "V_CachePatch: NAME is
// not a picture". Every picture the engine draws in 2-D is got this way.
Patch const* V_CachePatch(int32_t lump, int32_t tag);
Patch const* V_CachePatchByName(char const* name, int32_t tag);

// The byte after the last one a patch may occupy. Patches are lumps in the zone's cache, so
// their zone block bounds them.
uint8_t const* V_PatchLimit(Patch const* patch);
// The post list of a column, or null when the column table or the column's offset runs
// outside the patch.
uint8_t const* V_PatchColumn(Patch const* patch, int32_t column);
// Whether the post at `post` (or the column's end mark there) lies before `limit`; each byte
// is checked before it is read, so a post starting at the last byte is refused unread.
bool V_PostFits(uint8_t const* post, uint8_t const* limit);

void V_DrawPatch(int32_t x, int32_t y, Patch const* patch);
// Mirrored left to right.
void V_DrawPatchFlipped(int32_t x, int32_t y, Patch const* patch);
// Column `column` of a patch at screen column x, its posts from row 0 (offsets ignored).
void V_DrawPatchColumn(int32_t x, Patch const* patch, int32_t column);
// From a 320-wide, 200-row source into draw_target.
void V_CopyRect(int32_t source_x, int32_t source_y, uint8_t const* source, int32_t width, int32_t height,
    int32_t destination_x, int32_t destination_y);
// From `height` packed rows of `width` bytes into draw_target.
void V_DrawBlock(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t const* source);

// Writes screen 0 to the first free name of `format` (given the number and "pcx").
void V_ScreenShot(char const* format);
// Draws the mouse acceleration gauge of the control test.
void V_DrawMouseGauge(int32_t speed);
void V_WritePcx(char const* name, uint8_t const* pixels, int32_t width, int32_t height, uint8_t const* palette);

}
