/*
 * Owns screen 0 and turns it into the host's RGBA frame: loading a palette folds the gamma curve
 * into 256 RGBA words, and presenting maps each pixel index through them. Graphics must be started
 * before presenting or copying, since both read screen0.
 */
#include "doom/engine/system/i_video.h"

#include "doom/engine/math/tables.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

uint8_t* screen0 = nullptr;
bool graphics_ready = false;
uint32_t palette_words[256] = {};
uint32_t frame_rgba[SCREEN_PIXELS] = {};
int32_t usegamma = 0;

namespace {

uint32_t rgba_word(uint8_t red, uint8_t green, uint8_t blue)
{
    // R, G, B, A in memory order whatever the host's byte order.
    uint8_t const bytes[4] = { red, green, blue, 0xFF };
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

}

void I_StartGraphics()
{
    // Allocated as PU_STATIC with no owner pointer and zero-filled, so the first frame is palette
    // index 0 throughout.
    screen0 = static_cast<uint8_t*>(Z_Malloc(SCREEN_PIXELS, PU_STATIC, nullptr));
    std::memset(screen0, 0, SCREEN_PIXELS);
    graphics_ready = true;
}

// GCC turns the lookups into an emulated gather that is slower than plain loads.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-vectorize")]]
#endif
void I_PresentFrame()
{
    static_assert(SCREEN_PIXELS % 4 == 0);
    // Four pixels per pass; the static assertion above guarantees there is no leftover tail.
    for (int i = 0; i < SCREEN_PIXELS; i += 4) {
        frame_rgba[i] = palette_words[screen0[i]];
        frame_rgba[i + 1] = palette_words[screen0[i + 1]];
        frame_rgba[i + 2] = palette_words[screen0[i + 2]];
        frame_rgba[i + 3] = palette_words[screen0[i + 3]];
    }
}

void I_CopyScreen(uint8_t* destination) { std::memcpy(destination, screen0, SCREEN_PIXELS); }

void I_LoadPalette(uint8_t const* palette)
{
    // The menus keep the level in 0..4; anything else would index past the curves.
    int32_t level = usegamma < 0 ? 0 : (usegamma >= GAMMA_LEVELS ? GAMMA_LEVELS - 1 : usegamma);
    // Each channel byte of the palette indexes the curve, so palette_words hold corrected colours.
    uint8_t const* curve = gamma_table[level];
    for (int i = 0; i < 256; ++i)
        palette_words[i] = rgba_word(curve[palette[3 * i]], curve[palette[3 * i + 1]], curve[palette[3 * i + 2]]);
}

int32_t I_NearestColour(int32_t red, int32_t green, int32_t blue)
{
    // The search compares against the gamma-corrected words, so the answer depends on usegamma at
    // the last palette load; an exact match ends it early, and the strict comparison keeps the
    // lowest index among ties.
    int32_t best = 0;
    int64_t best_distance = INT64_MAX;
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t bytes[4];
        std::memcpy(bytes, &palette_words[i], 4);
        int64_t dr = red - bytes[0];
        int64_t dg = green - bytes[1];
        int64_t db = blue - bytes[2];
        int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

}
