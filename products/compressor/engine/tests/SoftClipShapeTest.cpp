#include "products/compressor/engine/SoftClipShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace shape = nembra::compressor::shape;

namespace
{
// Each step of cbrt (tanh (u^3)) in double, rounded to float: the correctly rounded chain.
float referenceShape (float u)
{
    const double d = u;
    const float p = static_cast<float> (d * d * d);
    const float t = static_cast<float> (std::tanh (static_cast<double> (p)));
    return static_cast<float> (std::cbrt (static_cast<double> (t)));
}

float pairFirst (float u)
{
    float a = 0.0f, b = 0.0f;
    shape::softClipPair (u, -u, a, b);
    EXPECT_EQ (std::signbit (b), ! std::signbit (a)) << u;
    EXPECT_EQ (std::fabs (a), std::fabs (b)) << u;
    return a;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

// Random magnitudes over every binade and random values in the working range: the kernels give
// the correctly rounded result of each step, so they match the double reference bit for bit.
TEST (SoftClipShape, MatchesTheCorrectlyRoundedChain)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> working (-4.0f, 4.0f);
    for (int i = 0; i < 2000000; ++i)
    {
        float u;
        if (i % 2 == 0)
        {
            const uint32_t bits = static_cast<uint32_t> (rng());
            std::memcpy (&u, &bits, sizeof u);
            if (! std::isfinite (u))
                continue;
        }
        else
            u = working (rng);

        const float expected = referenceShape (u);
        ASSERT_TRUE (sameBits (shape::softClip (u), expected)) << u;
        ASSERT_TRUE (sameBits (pairFirst (u), expected)) << u;
    }
}

// The C library's float functions are a few units in the last place off the correctly rounded
// values; the shape stays within 2e-7 of their chain wherever the cube is a normal float.
TEST (SoftClipShape, StaysWithinRoundingOfTheLibraryChain)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> working (-6.0f, 6.0f);
    double worst = 0.0;
    for (int i = 0; i < 1000000; ++i)
    {
        const float u = working (rng) * (i % 4 == 0 ? 1.0e-3f : 1.0f);
        if (std::fabs (u) < 1.0e-12f)
            continue;
        const double library = std::cbrt (std::tanh (std::pow (u, 3.0f)));
        worst = std::max (worst, std::fabs (pairFirst (u) - library) / std::fabs (library));
    }
    EXPECT_LE (worst, 2.0e-7);
}

TEST (SoftClipShape, EdgeValues)
{
    struct Case
    {
        float u, expected, tolerance;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.4991359f, 1.0e-7f }, // nearly linear for small u
        { 1.0f, 0.9132181f, 1.0e-7f },
        { 2.2f, 1.0f, 0.0f },          // tanh saturates
        { 1.0e6f, 1.0f, 0.0f },
        { std::numeric_limits<float>::max(), 1.0f, 0.0f },
        { std::numeric_limits<float>::infinity(), 1.0f, 0.0f },
        { 1.0e-20f, 0.0f, 0.0f },      // the cube underflows
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR (pairFirst (c.u), c.expected, c.tolerance) << c.u;
        EXPECT_NEAR (shape::softClip (c.u), c.expected, c.tolerance) << c.u;
    }
    EXPECT_TRUE (std::signbit (pairFirst (-0.0f)));
    EXPECT_FALSE (std::signbit (pairFirst (0.0f)));
}

#if NEMBRA_SHAPE_SSE2
// The four-lane float form stays within a few units in the last place of the correctly rounded
// chain: 2.5e-7 absolute over everything, 4e-7 relative wherever the cube is a normal float;
// lanes do not leak into each other and the sign of zero survives.
TEST (SoftClipShape, FourLaneFormStaysWithinRoundingOfTheChain)
{
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> working (-6.0f, 6.0f);
    double worstAbsolute = 0.0, worstRelative = 0.0;
    for (int i = 0; i < 1000000; ++i)
    {
        float u[4];
        for (float& x : u)
        {
            const int kind = static_cast<int> (rng() % 3);
            if (kind == 0)
            {
                const uint32_t bits = static_cast<uint32_t> (rng());
                std::memcpy (&x, &bits, sizeof x);
                if (! std::isfinite (x))
                    x = 0.5f;
            }
            else
                x = working (rng) * (kind == 1 ? 1.0f : 1.0e-3f);
        }
        float y[4];
        _mm_storeu_ps (y, shape::softClipQuad (_mm_loadu_ps (u)));
        for (int k = 0; k < 4; ++k)
        {
            const float expected = shape::softClip (u[k]);
            ASSERT_EQ (std::signbit (y[k]), std::signbit (expected)) << u[k];
            const double error = std::fabs (static_cast<double> (y[k]) - expected);
            worstAbsolute = std::max (worstAbsolute, error);
            if (std::fabs (u[k]) > 3.0e-13f)
                worstRelative = std::max (worstRelative, error / std::fabs (expected));
        }
    }
    EXPECT_LE (worstAbsolute, 2.5e-7);
    EXPECT_LE (worstRelative, 4.0e-7);

    float y[4];
    _mm_storeu_ps (y, shape::softClipQuad (_mm_set_ps (-0.0f, 0.0f, 1.0e6f, -2.2f)));
    EXPECT_EQ (y[0], -1.0f);
    EXPECT_EQ (y[1], 1.0f);
    EXPECT_TRUE (y[2] == 0.0f && ! std::signbit (y[2]));
    EXPECT_TRUE (y[3] == 0.0f && std::signbit (y[3]));
}

// The four-lane exp2 against the library's over its whole range: every argument on a fine grid
// and random ones, at most one unit in the last place apart and equal for most (93 %); whole
// numbers give their power of two exactly, and lanes do not leak into each other.
TEST (SoftClipShape, FourLaneExp2StaysWithinAUnitOfTheLibrary)
{
    auto ulpDistance = [] (float a, float b)
    {
        int32_t ia, ib;
        std::memcpy (&ia, &a, sizeof a);
        std::memcpy (&ib, &b, sizeof b);
        return std::abs (ia - ib);
    };
    std::mt19937 rng (23);
    std::uniform_real_distribution<float> anywhere (-shape::exp2QuadRange, shape::exp2QuadRange);
    std::uniform_real_distribution<float> small (-2.0f, 2.0f);
    int worstUlps = 0, differing = 0, total = 0;
    double worstRelative = 0.0;
    for (int i = 0; i < 1000000; ++i)
    {
        float x[4];
        x[0] = -shape::exp2QuadRange + static_cast<float> (i) * (2.0f * shape::exp2QuadRange / 1000000.0f);
        x[1] = anywhere (rng);
        x[2] = small (rng);
        x[3] = small (rng) * 1.0e-4f;
        float y[4];
        _mm_storeu_ps (y, shape::exp2Quad (_mm_loadu_ps (x)));
        for (int k = 0; k < 4; ++k)
        {
            const float expected = std::exp2 (x[k]);
            const int ulps = ulpDistance (y[k], expected);
            worstUlps = std::max (worstUlps, ulps);
            differing += ulps != 0;
            ++total;
            worstRelative = std::max (worstRelative, std::fabs (static_cast<double> (y[k]) - expected) / expected);
        }
    }
    EXPECT_LE (worstUlps, 1);
    EXPECT_LE (worstRelative, 1.2e-7);
    EXPECT_LT (differing, total / 8) << "equal to the library for most arguments";

    struct Case
    {
        float x, expected;
    };
    const Case cases[] = {
        { 0.0f, 1.0f }, { -0.0f, 1.0f }, { 1.0f, 2.0f }, { -1.0f, 0.5f }, { 125.0f, 0x1p125f }, { -125.0f, 0x1p-125f },
    };
    for (const Case& c : cases)
    {
        float y[4];
        _mm_storeu_ps (y, shape::exp2Quad (_mm_set_ps (3.0f, c.x, -7.0f, c.x)));
        EXPECT_EQ (y[0], c.expected) << c.x;
        EXPECT_EQ (y[1], 0x1p-7f);
        EXPECT_EQ (y[2], c.expected) << c.x;
        EXPECT_EQ (y[3], 8.0f);
    }
}
#endif
