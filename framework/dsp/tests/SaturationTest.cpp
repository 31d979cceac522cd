// The feedback saturation: each evaluation order's exact rounding (the delay's and the chorus's
// outputs depend on it), its closeness to the curve, and the stereo pair's bits per channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/dsp/Saturation.h"

using nembra::dsp::padeSaturate;
using nembra::dsp::SaturationOrder;
using nembra::dsp::StereoPair;

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t u;
    std::memcpy (&u, &x, 4);
    return u;
}

// Distance in units of the last place between two finite floats of the same sign.
int64_t ulpsApart (float a, float b)
{
    return std::llabs ((int64_t) bitsOf (a) - (int64_t) bitsOf (b));
}

template <SaturationOrder order>
void expectPairMatchesFloat (float l, float r)
{
    const StereoPair y = padeSaturate<order> (StereoPair::of (l, r));
    EXPECT_EQ (bitsOf (y.left()), bitsOf (padeSaturate<order> (l))) << l;
    EXPECT_EQ (bitsOf (y.right()), bitsOf (padeSaturate<order> (r))) << r;
}
} // namespace

// Golden bits worked out one rounded float operation at a time, independently of this code. Where
// the two columns differ, collapsing the two orders into one would change that engine's output.
TEST (PadeSaturate, EachOrderRoundsAsItsEngineWasMade)
{
    struct Case
    {
        float y;
        uint32_t divideThenScale, scaleThenDivide;
    };
    const Case cases[] = {
        { 0.7f, 0x3f1cd5ed, 0x3f1cd5ee },
        { 1.5f, 0x3f6db6dc, 0x3f6db6db },
        { 10.0f, 0x3faf5c84, 0x3faf5c83 },
        { 0.3f, 0x3e959f91, 0x3e959f92 },
        { -1.5f, 0xbf6db6dc, 0xbf6db6db }, // odd: the sign alone changes
        { 3.0f, 0x3f800000, 0x3f800000 },  // exactly 1 at 3
        { 1.0f, 0x3f471c72, 0x3f471c72 },  // 7/9
        { 100.0f, 0x4132344e, 0x4132344e },
        { 0.0f, 0x00000000, 0x00000000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        EXPECT_EQ (bitsOf (padeSaturate<SaturationOrder::divideThenScale> (c.y)), c.divideThenScale);
        EXPECT_EQ (bitsOf (padeSaturate<SaturationOrder::scaleThenDivide> (c.y)), c.scaleThenDivide);
        expectPairMatchesFloat<SaturationOrder::divideThenScale> (c.y, -c.y);
        expectPairMatchesFloat<SaturationOrder::scaleThenDivide> (-c.y, c.y);
    }
}

// Either order stays within 3 ulp of the correctly rounded curve from 1e-6 to 1e6, so the curve's
// shape holds: slope 1 near 0, the bend around 3, y / 9 far out.
TEST (PadeSaturate, EitherOrderFollowsTheCurve)
{
    int64_t worst[2] = { 0, 0 };
    for (float y = 1.0e-6f; y < 1.0e6f; y *= 1.0009f)
    {
        const double d = y;
        const float curve = (float) (d * (d * d + 27.0) / (9.0 * d * d + 27.0));
        const float results[2] = { padeSaturate<SaturationOrder::divideThenScale> (y),
                                   padeSaturate<SaturationOrder::scaleThenDivide> (y) };
        for (int k = 0; k < 2; ++k)
            worst[k] = std::max (worst[k], ulpsApart (results[k], curve));
        expectPairMatchesFloat<SaturationOrder::divideThenScale> (y, -y * 0.37f);
        expectPairMatchesFloat<SaturationOrder::scaleThenDivide> (-y * 0.37f, y);
    }
    EXPECT_LE (worst[0], 3);
    EXPECT_LE (worst[1], 3);

    EXPECT_FLOAT_EQ (padeSaturate<SaturationOrder::divideThenScale> (1.0e-4f), 1.0e-4f);
    EXPECT_NEAR (padeSaturate<SaturationOrder::scaleThenDivide> (9.0e5f), 1.0e5f, 1.0f);
}
