/*
 * Tests for the scalar helpers in DspMath and for the two one-pole classes. Each test pins
 * constructed values or coefficients exactly, then checks edge cases such as clamping, a zero
 * coefficient and the denormal guard, or measures sine gain with measureGain.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/dsp/DspMath.h"
#include "framework/dsp/OnePoleFilter.h"
#include "framework/dsp/OnePoleSmoother.h"
#include "framework/dsp/tests/DspTestUtil.h"

using namespace nembra::dsp;

TEST (IntegratorGain, LinearMapWithoutPrewarpAndClamped)
{
    // 1000 Hz at 44.1 kHz gives pi * 1000 / 44100 = 0.071238.
    struct Case { float hz, fs, expected; };
    const Case cases[] = {
        { 1000.0f, 44100.0f, 0.071238f },
        { 12000.0f, 22050.0f, 1.50845f },   // pi * 12000 / 22050 would be 1.7097
        { 11025.0f, 44100.0f, 0.7853982f }, // tan() would give 1
        { -5.0f, 44100.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (integratorGain (c.hz, kPi / c.fs), c.expected, 1.0e-6f) << c.hz << " Hz at " << c.fs;
    // The clamp returns the bound itself, so an exact comparison holds.
    EXPECT_EQ (integratorGain (1.0e9f, kPi / 44100.0f), 1.50845003f);
}

TEST (TanSeries, SinglePrecisionSeriesClampedAt150845)
{
    EXPECT_NEAR (tanSeries (kPi / 44100.0f * 1000.0f), 0.071358688f, 1.0e-8f);
    // The argument is clamped before the series, so 3 and 1.50845 give the same result.
    EXPECT_EQ (tanSeries (3.0f), tanSeries (1.50845f));
}

TEST (Hermite, EndpointsExactAndLinearReproduced)
{
    EXPECT_EQ (hermite (0.3f, -0.7f, 0.9f, 0.1f, 0.0f), -0.7f);
    EXPECT_NEAR (hermite (0.3f, -0.7f, 0.9f, 0.1f, 1.0f), 0.9f, 1.0e-6f);
    // Catmull-Rom passes straight through a straight line.
    for (float t : { 0.25f, 0.5f, 0.75f })
        EXPECT_FLOAT_EQ (hermite (4.0f, 3.0f, 2.0f, 1.0f, t), 3.0f - t);
}

TEST (OnePoleSmoother, ConstructedValuesAndExtremeCoefficients)
{
    OnePoleSmoother s;
    // The default corner is 50 Hz at 44.1 kHz: 2 pi / 44100 = 1.4247586e-4, and times 50 that is
    // 0.0071237935.
    EXPECT_FLOAT_EQ (s.omega, 1.4247586e-4f);
    EXPECT_FLOAT_EQ (s.coefficient, 0.0071237935f);
    EXPECT_EQ (s.value, 0.0f);

    s.prepare (48000.0f, 100.0f);
    EXPECT_FLOAT_EQ (s.coefficient, 6.2831855f / 48000.0f * 100.0f);

    s.prepare (100.0f, 1000.0f); // omega * corner above 1: limited to one step
    EXPECT_EQ (s.coefficient, 1.0f);
    // The 1e-18 guard vanishes in rounding next to 0.75, so a coefficient of 1 reaches the target
    // in one step.
    EXPECT_EQ (s.step (0.75f), 0.75f + 1.0e-18f);

    s.coefficient = 0.0f;
    s.value = 0.25f;
    for (int i = 0; i < 100; ++i)
        s.step (1.0f);
    EXPECT_FLOAT_EQ (s.value, 0.25f);
}

TEST (OnePoleSmoother, GuardKeepsASettledValueAboveTheDenormalRange)
{
    OnePoleSmoother s;
    s.prepare (48000.0f, 100.0f);
    s.value = 1.0f;
    // Without the guard, 200000 steps of decay toward 0 would fall into the denormal range.
    for (int i = 0; i < 200000; ++i)
        s.step (0.0f);
    EXPECT_GT (s.value, 0.0f);
    EXPECT_TRUE (std::isnormal (s.value));
    EXPECT_LT (s.value, 1.0e-15f);
}

TEST (OnePoleFilter, DefaultCornerAndLowpassResponse)
{
    OnePoleFilter f;
    // Here g is tanSeries at 1000 Hz, not the linear map, and G = g / (1 + g).
    EXPECT_FLOAT_EQ (f.piOverFs, 7.1237933e-5f);
    EXPECT_FLOAT_EQ (f.g, 0.071358688f);
    EXPECT_FLOAT_EQ (f.G, 0.066605784f);
    EXPECT_EQ (f.state, 0.0f);

    f.prepare (48000.0f, 222.0f);
    // At 20 Hz, far below the 222 Hz corner, the low-pass passes unity.
    EXPECT_NEAR (measureGain ([&] (float x) { return f.tick (x); }, 48000.0f, 20.0f, 48000, 4800), 1.0f, 0.01f);
    f.prepare (48000.0f, 222.0f);
    // At the corner both the low-pass and x minus it are near 3 dB down, sqrt (0.5).
    EXPECT_NEAR (measureGain ([&] (float x) { return f.tick (x); }, 48000.0f, 222.0f), std::sqrt (0.5f), 0.01f);
    f.prepare (48000.0f, 222.0f);
    EXPECT_NEAR (measureGain ([&] (float x) { return x - f.tick (x); }, 48000.0f, 222.0f), std::sqrt (0.5f), 0.01f);
}
