/*
 * Checks that StereoPair arithmetic, min, max, abs, sqrt, both, floor and floorToInt give the same
 * float on each side as the scalar operation, bit for bit. awkwardValues supplies signed zeros,
 * subnormals, near-overflow values, infinities, NaN, values at the int32 edges and 400 seeded
 * random values. The first test pairs these up by index arithmetic, so each value meets several
 * different partners.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "framework/dsp/StereoPair.h"

using nembra::dsp::StereoPair;

namespace
{
// Bit patterns, so that -0, NaN payloads and denormals must match too.
bool sameBits (float a, float b)
{
    // Any two NaNs count as equal, whatever their payloads. Every other value must match in all 32
    // bits, so 0 and −0 differ.
    if (std::isnan (a) && std::isnan (b))
        return true;
    uint32_t x, y;
    std::memcpy (&x, &a, 4);
    std::memcpy (&y, &b, 4);
    return x == y;
}

std::vector<float> awkwardValues()
{
    // 1.0e-38 and −1.0e-40 lie below the smallest normal float, 3.0e38 overflows to infinity when
    // doubled, and 2147483520 is the largest float below 2^31.
    std::vector<float> v = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.5f, 1.0e-38f, -1.0e-40f, 3.0e38f, -3.0e38f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 2147483520.0f, -2147483648.0f, -3.5f, 7.0f };
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> wide (-1.0e6f, 1.0e6f), narrow (-2.0f, 2.0f);
    // Odd indices draw from ±1e6 and even ones from ±2. Seed 3 gives the same set on every run.
    for (int i = 0; i < 400; ++i)
        v.push_back (i % 2 ? wide (rng) : narrow (rng));
    return v;
}
} // namespace

// Each pair operation must be the scalar float operation on each side, bit for bit: the engines that
// run both channels as pairs rely on it to give the one-channel-at-a-time results.
TEST (StereoPair, EveryOperationIsTheScalarOperationPerSide)
{
    const std::vector<float> values = awkwardValues();
    for (size_t i = 0; i < values.size(); ++i)
    {
        // There are 417 values in all. For example, i = 0 pairs a = 0 with b = values[3] = −1, c =
        // values[5] = −2.5 and d = values[1] = −0.
        const float a = values[i], b = values[(i * 7 + 3) % values.size()];
        const float c = values[(i * 13 + 5) % values.size()], d = values[(i * 3 + 1) % values.size()];
        const StereoPair p = StereoPair::of (a, c), q = StereoPair::of (b, d);

        struct Case
        {
            const char* name;
            StereoPair pair;
            float left, right;
        };
        const Case cases[] = {
            { "+", p + q, a + b, c + d },
            { "-", p - q, a - b, c - d },
            { "*", p * q, a * b, c * d },
            { "/", p / q, a / b, c / d },
            { "min", min (p, q), std::min (a, b), std::min (c, d) },
            { "max", max (p, q), std::max (a, b), std::max (c, d) },
            { "abs", abs (p), std::fabs (a), std::fabs (c) },
            { "sqrt", sqrt (p), std::sqrt (a), std::sqrt (c) },
            { "both", StereoPair::both (a), a, a },
        };
        for (const Case& k : cases)
        {
            EXPECT_TRUE (sameBits (k.pair.left(), k.left)) << k.name << " left of " << a << ", " << b;
            EXPECT_TRUE (sameBits (k.pair.right(), k.right)) << k.name << " right of " << c << ", " << d;
        }
    }
}

TEST (StereoPair, FloorToIntMatchesTheScalarFloorOnBothSides)
{
    // The values sit just beside integers and at signed halves. Because floor rounds toward −∞,
    // −0.5 gives −1 and −2.000001 gives −3.
    const float values[] = { 0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.999999f, -2.000001f, 1234.5f, -7.25f, 131071.9f };
    for (float a : values)
        for (float b : values)
        {
            const nembra::dsp::IntPair f = StereoPair::of (a, b).floorToInt();
            EXPECT_EQ (f.left, nembra::dsp::floorToInt (a)) << a;
            EXPECT_EQ (f.right, nembra::dsp::floorToInt (b)) << b;
            EXPECT_EQ (f.left, (int32_t) std::floor (a)) << a;
            // floor must return the same integer as floorToInt, held as a float.
            const StereoPair asFloat = StereoPair::of (a, b).floor();
            EXPECT_EQ (asFloat.left(), (float) f.left) << a;
            EXPECT_EQ (asFloat.right(), (float) f.right) << b;
        }
}
