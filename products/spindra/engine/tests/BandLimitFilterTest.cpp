/*
 * Checks BandLimitFilter, a high-pass (lowCut) and a low-pass stage: its coefficients as
 * constructed and after prepare, that prepare clears its states, its measured gain against analog
 * prototypes at three sample rates, and how far it rejects DC and Nyquist.
 */
#include "framework/dsp/BandLimitFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/dsp/tests/SignalTools.h"

using namespace signal_tools;

TEST (BandLimitFilter, ConstructedAsAThousandHertzCornerAtCdRate)
{
    const BandLimitFilter f;
    // piOverFs is pi / 44100; g is tan (pi * 1000 / 44100) = 0.0713587, and G = g / (1 + g) =
    // 0.0666058.
    EXPECT_FLOAT_EQ (f.lowCut.piOverFs, 7.1237933e-5f);
    EXPECT_FLOAT_EQ (f.lowCut.g, 0.071358688f);
    EXPECT_FLOAT_EQ (f.lowCut.G, 0.066605784f);
    EXPECT_EQ (f.lowCut.state, 0.0f);
    EXPECT_EQ (f.stage.cutoffHz, 1000.0f);
    EXPECT_EQ (f.stage.twoR, 2.0f);
}

TEST (BandLimitFilter, PrepareTunesBothHalvesAndClearsThem)
{
    BandLimitFilter f;
    f.prepare (48000.0f);
    // Ticking a constant input first leaves nonzero states behind, so the second prepare is shown
    // to clear them.
    for (int i = 0; i < 100; ++i)
        f.tick (1.0f);
    f.prepare (48000.0f);

    EXPECT_EQ (f.lowCut.state, 0.0f);
    EXPECT_EQ (f.stage.s1, 0.0f);
    EXPECT_EQ (f.stage.s2, 0.0f);
    EXPECT_EQ (f.stage.cutoffHz, 6600.0f);
    EXPECT_EQ (f.stage.k, 0.292886f);
    EXPECT_EQ (f.stage.twoR, 1.414228f);
    EXPECT_FLOAT_EQ (f.stage.g, 0.43196899f);  // pi * 6600 / 48000, not pre-warped
    EXPECT_FLOAT_EQ (f.lowCut.g, 0.0031416030f); // tan series of pi * 48 / 48000
}

// Measured gain against the bilinear images of the analog prototypes: a first-order high-pass warped to
// 48 Hz and a Butterworth low-pass whose g = pi * 6600 / fs lands its corner at atan(g) * fs / pi.
TEST (BandLimitFilter, GainFollowsTheHighPassAndButterworthLowPass)
{
    struct Case
    {
        double fs;
        double hz;
    };
    const Case cases[] = {
        { 44100.0, 20.0 }, { 44100.0, 48.0 }, { 44100.0, 1000.0 }, { 44100.0, 6166.0 }, { 44100.0, 15000.0 },
        { 48000.0, 30.0 }, { 48000.0, 48.0 }, { 48000.0, 3000.0 }, { 48000.0, 6214.0 }, { 48000.0, 12000.0 },
        { 96000.0, 48.0 }, { 96000.0, 6500.0 }, { 96000.0, 30000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.fs);
        BandLimitFilter f;
        f.prepare ((float) c.fs);
        const int n = (int) c.fs; // one second: settled after the first half
        std::vector<float> x = sine (n, c.hz, c.fs, 0.5f);
        for (auto& v : x)
            v = f.tick (v);
        const double measured = std::abs (toneAmplitude (x, n / 2, n, c.hz, c.fs)) / 0.5;

        // The bilinear transform maps hz to this prototype frequency; dividing by the image of 48
        // Hz gives wh = 1 at 48 Hz, where the first-order high-pass reads -3.01 dB.
        const double warped = std::tan (kPi * c.hz / c.fs);
        const double wh = warped / std::tan (kPi * 48.0 / c.fs);
        const double highpass = wh / std::sqrt (1.0 + wh * wh);
        // The low-pass stage takes g without pre-warping, so its prototype corner lies where tan
        // (pi * hz / fs) equals g, which makes wl = 1 there.
        const double wl = warped / (kPi * 6600.0 / c.fs);
        const double lowpass = 1.0 / std::sqrt ((1.0 - wl * wl) * (1.0 - wl * wl) + 1.414228 * 1.414228 * wl * wl);
        // The expected gain is the product of both prototype magnitudes, with the low-pass using
        // the stage's 2R of 1.414228; the two are compared in decibels within 0.02 dB.
        EXPECT_NEAR (20.0 * std::log10 (measured), 20.0 * std::log10 (highpass * lowpass), 0.02);
    }
}

TEST (BandLimitFilter, BlocksDirectCurrentAndNyquist)
{
    BandLimitFilter dc, nyquist;
    dc.prepare (48000.0f);
    nyquist.prepare (48000.0f);
    double dcOut = 0.0, nyquistOut = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const double a = std::abs (dc.tick (1.0f));
        // Alternating -1 and +1 is a tone at exactly fs / 2; only the second half second counts,
        // after the high-pass has settled.
        const double b = std::abs (nyquist.tick ((i & 1) != 0 ? 1.0f : -1.0f));
        if (i >= 24000)
        {
            dcOut = std::max (dcOut, a);
            nyquistOut = std::max (nyquistOut, b);
        }
    }
    // Float resolution near 1.0 stalls the 48 Hz integrator about 1e-5 short of the input (-100 dB).
    EXPECT_LT (dcOut, 2.0e-5);
    // The Nyquist tone must stay below -100 dB, half the room allowed for DC.
    EXPECT_LT (nyquistOut, 1.0e-5);
}
