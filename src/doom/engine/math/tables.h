#pragma once

// The read-only trigonometry tables, indexed by fine angle (an Angle shifted right by 19).

#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

// Five quarter turns, so a cosine can be read 2048 entries on without wrapping.
inline constexpr int FINE_SINE_COUNT = FINE_ANGLES * 5 / 4;
inline constexpr int FINE_TANGENT_COUNT = FINE_ANGLES / 2;
// Slopes 0..1 in steps of 1/2048.
inline constexpr int SLOPE_RANGE = 2048;
inline constexpr int TAN_TO_ANGLE_COUNT = SLOPE_RANGE + 1;

extern Fixed const fine_sine[FINE_SINE_COUNT];
// -90 to +90 degrees: entry i is the tangent of the fine angle i - 2048.
extern Fixed const fine_tangent[FINE_TANGENT_COUNT];
extern Angle const tan_to_angle[TAN_TO_ANGLE_COUNT];

// Colour correction curves, one row per gamma level (0 is nearly linear).
inline constexpr int GAMMA_LEVELS = 5;
extern uint8_t const gamma_table[GAMMA_LEVELS][256];

// The sine table read a quarter turn on.
inline Fixed const* const fine_cosine = fine_sine + FINE_ANGLES / 4;

}
