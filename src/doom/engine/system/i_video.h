#pragma once

// The engine's screen and its way to the host: screen 0 holds 320 x 200 palette indices; each
// presented frame becomes RGBA words through the palette, gamma already folded in.

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

// Screen 0: allocated when graphics start; null before.
extern uint8_t* screen0;
extern bool graphics_ready;
// One word per palette index, bytes R, G, B, A in memory order.
extern uint32_t palette_words[256];
// What the host shows: the last presented frame.
extern uint32_t frame_rgba[SCREEN_PIXELS];
// The gamma level (0..4) applied when a palette is loaded.
extern int32_t usegamma;

void I_StartGraphics();
void I_PresentFrame();
void I_CopyScreen(uint8_t* destination);
// 256 RGB triples.
void I_LoadPalette(uint8_t const* palette);
// The index of the nearest palette colour; the first of equally near ones.
int32_t I_NearestColour(int32_t red, int32_t green, int32_t blue);

}
