#pragma once

// The status bar's widgets: numbers, percentages, multi-state icons and on/off icons. Each
// widget points at the value it shows and at its on-flag, remembers what it drew last, and
// restores the area under it from the bar's background buffer before drawing again.

#include "doom/engine/render/v_video.h"

#include <cstdint>

namespace vorla::doom::engine {

// The bar's top row; the bar is 320 x 32.
inline constexpr int32_t ST_Y = 168;
inline constexpr int32_t ST_WIDTH = 320;
inline constexpr int32_t ST_HEIGHT = 32;
// A number widget showing this value draws nothing: the ready ammunition of a weapon without any.
inline constexpr int32_t ST_NO_AMMO = 1994;

// The bare bar (320 x 32, row-major) that widgets are erased from.
extern uint8_t* st_background;

struct StNumber {
    int32_t x; // right edge
    int32_t y; // top
    int32_t digits;
    int32_t last_value;
    int32_t const* value;
    bool const* on;
    Patch const* const* digit_patches; // ten
};

struct StPercent {
    StNumber number;
    Patch const* percent;
};

struct StMultIcon {
    int32_t x;
    int32_t y;
    int32_t last_index; // -1: none drawn yet
    int32_t const* index;
    bool const* on;
    Patch const* const* patches;
};

struct StBinIcon {
    int32_t x;
    int32_t y;
    bool last_value;
    bool const* value;
    bool const* on;
    Patch const* patch;
};

// The minus sign of negative numbers.
void STlib_Init();

void STlib_InitNumber(StNumber* number, int32_t x, int32_t y, Patch const* const* digits, int32_t const* value,
    bool const* on, int32_t width);
void STlib_InitPercent(StPercent* percent, int32_t x, int32_t y, Patch const* const* digits, int32_t const* value,
    bool const* on, Patch const* sign);
void STlib_InitMultIcon(StMultIcon* icon, int32_t x, int32_t y, Patch const* const* patches, int32_t const* index,
    bool const* on);
void STlib_InitBinIcon(StBinIcon* icon, int32_t x, int32_t y, Patch const* patch, bool const* value, bool const* on);

// Numbers are drawn whenever they are on; icons only when they changed or `forced`.
void STlib_UpdateNumber(StNumber* number);
void STlib_UpdatePercent(StPercent* percent, bool forced);
void updateMultIcon(StMultIcon* icon, bool forced);
void updateBinIcon(StBinIcon* icon, bool forced);

// Copies width x height of the background buffer at screen position (x, y) back onto the
// screen; `who` names the widget in the fatal error for an area above the bar.
void STlib_RestoreBackground(int32_t x, int32_t y, int32_t width, int32_t height, char const* who);

}
