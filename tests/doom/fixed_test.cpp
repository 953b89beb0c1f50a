/*
 * Pins the engine's 16.16 fixed-point arithmetic, its trigonometry tables and its two random
 * sequences. Fixed_Mul and Fixed_Div are checked on edge cases of sign, truncation and clamping.
 * The tables are checked at telling entries, against the float functions they sample, and at the
 * counted places where their data departs from those functions. The random tests pin where the
 * play sequence wraps and that misc draws keep an index of their own over the same random_table.
 */
#include "doom/engine/math/m_fixed.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorla::doom::engine;

TEST(FixedPoint, MultiplyTakesBits16To47)
{
    struct Case {
        Fixed a, b, product;
    };
    // Each product is the 64-bit a * b shifted right by 16 and cut to 32 bits: -FIXED_ONE / 2 * 3
    // is -98304, and -98304 >> 16 is -2.
    Case const cases[] = {
        { FIXED_ONE, 12345, 12345 },
        { FIXED_ONE, -7, -7 },
        { FIXED_ONE, INT32_MIN, INT32_MIN },
        { -1, 1, -1 },               // bits 16..47 of -1
        { 3 * FIXED_ONE, FIXED_ONE / 2, 3 * FIXED_ONE / 2 },
        { 0x10000000, 0x100000, 0 }, // 2^48 cut to 32 bits
        { -FIXED_ONE / 2, 3, -2 },   // shifts toward minus infinity, no rounding
    };
    for (auto const& c : cases)
        EXPECT_EQ(Fixed_Mul(c.a, c.b), c.product) << c.a << " * " << c.b;
}

TEST(FixedPoint, DivideClampsInsteadOfOverflowing)
{
    struct Case {
        Fixed a, b, quotient;
    };
    // A quotient clamps when |a| >> 14 reaches |b|, taking the sign of a ^ b; 0x3FFFF >> 14 is 15,
    // below 16, so that case divides as (a << 16) / b.
    Case const cases[] = {
        { 1, 0, INT32_MAX },
        { -1, 0, INT32_MIN },
        { 0x40000, 1, INT32_MAX },       // 0x40000 >> 14 = 16 >= 1
        { 0x40000, -1, INT32_MIN },
        { 0x3FFFF, 16, 0x3FFFF0000 / 16 },
        { 3 * FIXED_ONE, 2 * FIXED_ONE, 3 * FIXED_ONE / 2 },
        { -FIXED_ONE, 3 * FIXED_ONE, -21845 }, // truncates toward zero
    };
    for (auto const& c : cases)
        EXPECT_EQ(Fixed_Div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
}

// The overflow test takes both magnitudes in 32 bits, where |INT32_MIN| is INT32_MIN itself.
TEST(FixedPoint, DivideTakesMagnitudesIn32Bits)
{
    struct Case {
        Fixed a, b, quotient;
    };
    // In 32 bits INT32_MIN >> 14 is -0x20000, which no positive |b| reaches, so the division runs:
    // -2^47 / 2^17 gives -0x40000000. A divisor of INT32_MIN has a negative magnitude that every
    // |a| >> 14 reaches, so it clamps by the sign of a ^ b.
    Case const cases[] = {
        { INT32_MIN, 0x20000, -0x40000000 }, // the quotient fits
        { INT32_MIN, -0x20000, 0x40000000 },
        { INT32_MIN, 0x20001, -1073733632 },
        { INT32_MIN, 1, 0 },                 // -2^47 cut to 32 bits
        { INT32_MIN, 0x10000, INT32_MIN },
        { INT32_MIN, 0, INT32_MIN },         // a zero divisor always clamps
        { FIXED_ONE, INT32_MIN, INT32_MIN }, // a divisor of INT32_MIN always clamps
        { -FIXED_ONE, INT32_MIN, INT32_MAX },
        { 0, INT32_MIN, INT32_MIN },
        { INT32_MIN, INT32_MIN, INT32_MAX },
        { INT32_MAX, INT32_MAX, FIXED_ONE },
        { INT32_MIN + 1, INT32_MAX, -FIXED_ONE },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Fixed_Div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
}

TEST(TrigTables, TellingRows)
{
    // Each sine entry samples the middle of its fine angle, so entry 0 is the sine of half a step
    // and entries 2047 and 2048 sit either side of the quarter turn, neither reaching 65536.
    EXPECT_EQ(fine_sine[0], 25);
    EXPECT_EQ(fine_sine[1], 75);
    EXPECT_EQ(fine_sine[2], 125);
    EXPECT_EQ(fine_sine[1024], 46358);
    EXPECT_EQ(fine_sine[2047], 65535);
    EXPECT_EQ(fine_sine[2048], 65535);
    EXPECT_EQ(fine_sine[4096], -25);
    EXPECT_EQ(fine_cosine[0], 65535); // never a full unit

    EXPECT_EQ(fine_tangent[0], -170910304);
    EXPECT_EQ(fine_tangent[4095], 170910304);
    EXPECT_EQ(fine_tangent[2047], -25);
    EXPECT_EQ(fine_tangent[2048], 25);
    EXPECT_EQ(fine_tangent[1024], -65485);
    EXPECT_EQ(fine_tangent[3072], 65586);

    // tan_to_angle maps a slope of i / 2048 to an angle where a full turn is 2^32, so slope 1 at
    // entry 2048 is exactly 45 degrees.
    EXPECT_EQ(tan_to_angle[0], 0u);
    EXPECT_EQ(tan_to_angle[1], 333772u);
    EXPECT_EQ(tan_to_angle[1024], 316933408u);
    EXPECT_EQ(tan_to_angle[2048], ANGLE_45);
}

TEST(TrigTables, FollowTheirRules)
{
    double const step = 2 * M_PI / FINE_ANGLES;
    for (int i = 0; i < FINE_SINE_COUNT; ++i) {
        double exact = std::sin((i + 0.5) * step) * 65536;
        ASSERT_LE(std::abs(fine_sine[i] - std::trunc(exact)), 1) << i;
    }
    for (int i = 0; i < FINE_TANGENT_COUNT; ++i) {
        ASSERT_EQ(fine_tangent[FINE_TANGENT_COUNT - 1 - i], -fine_tangent[i]) << i;
        double exact = std::tan((i - 2048 + 0.5) * step) * 65536;
        // Near its ends the tangent runs past 170 million, so the bound is 2 units or about one
        // part in 8990 of the float value, whichever is larger.
        ASSERT_LE(std::abs(fine_tangent[i] - exact), std::max(2.0, std::abs(exact) / 8990)) << i;
    }
    for (int i = 0; i < TAN_TO_ANGLE_COUNT; ++i) {
        double exact = std::round(std::atan(i / 2048.0) * 4294967296.0 / (2 * M_PI));
        ASSERT_LE(std::abs(double(tan_to_angle[i]) - exact), 16) << i;
        if (i > 0) {
            ASSERT_GT(tan_to_angle[i], tan_to_angle[i - 1]);
        }
    }
}

// Demos recorded elsewhere replay only over the engine's own data, which departs from the
// rules in known places: 33 sines one unit off, 12 entries of the fifth quarter unlike the
// first quarter they repeat, and a tangent whose float angles err most at its ends.
TEST(TrigTables, DepartFromTheirRulesWhereTheEngineDataDoes)
{
    double const step = 2 * M_PI / FINE_ANGLES;
    int sines_off_rule = 0;
    for (int i = 0; i < FINE_SINE_COUNT; ++i)
        sines_off_rule += fine_sine[i] != Fixed(std::trunc(std::sin((i + 0.5) * step) * 65536));
    EXPECT_EQ(sines_off_rule, 33);
    int repeats_off = 0;
    // The fifth quarter repeats the first quarter's entries, each within one unit.
    for (int i = 0; i < FINE_ANGLES / 4; ++i) {
        ASSERT_LE(std::abs(fine_sine[FINE_ANGLES + i] - fine_sine[i]), 1) << i;
        repeats_off += fine_sine[FINE_ANGLES + i] != fine_sine[i];
    }
    EXPECT_EQ(repeats_off, 12);

    auto tangent_error = [&](int i) { return std::abs(fine_tangent[i] - std::tan((i - 2048 + 0.5) * step) * 65536); };
    int worst = 0;
    for (int i = 1; i < FINE_TANGENT_COUNT; ++i) {
        if (tangent_error(i) > tangent_error(worst))
            worst = i;
    }
    EXPECT_TRUE(worst == 0 || worst == FINE_TANGENT_COUNT - 1) << worst;
    // The table's end value exceeds the truncated float magnitude at the first entry by 18994.
    EXPECT_EQ(-int64_t(fine_tangent[0]) - int64_t(-std::trunc(std::tan((0.5 - 2048) * step) * 65536)), 18994);
}

TEST(Random, PlaySequenceWrapsAfter256)
{
    RNG_Clear();
    EXPECT_EQ(RNG_PlayRandom(), 8);
    EXPECT_EQ(RNG_PlayRandom(), 109);
    EXPECT_EQ(RNG_PlayRandom(), 220);
    // Draw n reads random_table[n & 0xFF], so the 256th draw reads entry 0 and the next reads
    // entry 1 again.
    for (int i = 4; i < 256; ++i)
        RNG_PlayRandom();
    EXPECT_EQ(RNG_PlayRandom(), 0); // the 256th
    EXPECT_EQ(RNG_PlayRandom(), 8);
}

TEST(Random, MiscDrawsLeaveThePlaySequenceAlone)
{
    RNG_Clear();
    RNG_PlayRandom();
    for (int i = 0; i < 1000; ++i)
        RNG_MiscRandom();
    EXPECT_EQ(RNG_PlayRandom(), 109);
    // The 1001st misc draw reads entry 1001 & 0xFF, which is 233; RNG_Clear then sets both indexes
    // back so each next draw reads entry 1.
    EXPECT_EQ(RNG_MiscRandom(), random_table[(1000 + 1) & 0xFF]);
    RNG_Clear();
    EXPECT_EQ(RNG_MiscRandom(), 8);
    EXPECT_EQ(RNG_PlayRandom(), 8);
}
