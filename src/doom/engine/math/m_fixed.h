#pragma once

// The engine's number types: 16.16 fixed point for positions, speeds and slopes, and 32-bit
// binary angles for directions. Results must be bit-exact, or recorded demos drift.

#include <cstdint>

namespace vorla::doom::engine {

using Fixed = int32_t;
using Angle = uint32_t;

inline constexpr int FIXED_BITS = 16;
inline constexpr Fixed FIXED_ONE = 1 << FIXED_BITS;

inline constexpr Angle ANGLE_45 = 0x20000000;
inline constexpr Angle ANGLE_90 = 0x40000000;
inline constexpr Angle ANGLE_180 = 0x80000000;
inline constexpr Angle ANGLE_270 = 0xC0000000;

// Fine angles index the trig tables: an angle shifted right by this many bits.
inline constexpr int FINE_ANGLES = 8192;
inline constexpr int FINE_MASK = FINE_ANGLES - 1;
inline constexpr int ANGLE_TO_FINE_SHIFT = 19;

// Positions are kept in 32 bits and some sums (a trace's far end, a texture row far from its
// offset) can leave that range; the engine's arithmetic wraps there, so these do it without
// undefined behaviour.
constexpr Fixed wrap_add(Fixed a, Fixed b) { return Fixed(uint32_t(a) + uint32_t(b)); }
constexpr Fixed wrap_sub(Fixed a, Fixed b) { return Fixed(uint32_t(a) - uint32_t(b)); }
constexpr Fixed wrap_neg(Fixed a) { return Fixed(0u - uint32_t(a)); }
constexpr Fixed wrap_mul(int32_t a, int32_t b) { return Fixed(uint32_t(a) * uint32_t(b)); }

// Bits 16..47 of the 64-bit product; no rounding, no overflow check.
constexpr Fixed Fixed_Mul(Fixed a, Fixed b)
{
    return Fixed(uint32_t(uint64_t(int64_t(a) * int64_t(b)) >> 16));
}

// Clamps instead of overflowing, so a zero divisor gives the largest value of the right sign.
// The overflow test takes magnitudes in 32 bits, where |INT32_MIN| stays negative: a divisor
// of INT32_MIN always clamps, and a dividend of INT32_MIN is divided by any other non-zero
// divisor, the quotient cut to 32 bits.
constexpr Fixed Fixed_Div(Fixed a, Fixed b)
{
    Fixed magnitude_a = a < 0 ? wrap_neg(a) : a;
    Fixed magnitude_b = b < 0 ? wrap_neg(b) : b;
    if ((magnitude_a >> 14) >= magnitude_b || b == 0)
        return ((a ^ b) < 0) ? Fixed(INT32_MIN) : Fixed(INT32_MAX);
    return Fixed(uint32_t(uint64_t((int64_t(a) * 65536) / b)));
}

}
