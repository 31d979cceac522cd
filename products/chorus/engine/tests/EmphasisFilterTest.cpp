#include "products/chorus/engine/EmphasisFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/dsp/tests/SignalTools.h"

using namespace signal_tools;

namespace
{
double gainDb (EmphasisFilter f, double hz, double fs)
{
    const int n = (int) fs;
    std::vector<float> x = sine (n, hz, fs, 0.25f);
    for (auto& v : x)
        v = f.tick (v);
    return 20.0 * std::log10 (std::abs (toneAmplitude (x, n / 2, n, hz, fs)) / 0.25);
}

double nyquistGainDb (EmphasisFilter f)
{
    float out = 0.0f;
    for (int i = 0; i < 20000; ++i)
        out = f.tick ((i & 1) != 0 ? 0.25f : -0.25f);
    return 20.0 * std::log10 (std::abs (out) / 0.25);
}
} // namespace

TEST (EmphasisFilter, ConstructedFlatAtAThousandHertz)
{
    const EmphasisFilter f;
    EXPECT_EQ (f.corner, 1000.0f);
    EXPECT_EQ (f.a, 1.0f);
    EXPECT_EQ (f.shelf, 0.0f);
    EXPECT_FLOAT_EQ (f.piOverFs, 7.1237933e-5f);
    EXPECT_FLOAT_EQ (f.g, 0.071358688f);
    EXPECT_EQ (f.state, 0.0f);
}

TEST (EmphasisFilter, ShelfFiguresOfThePair)
{
    struct Case
    {
        const char* name;
        bool pre;
        float a, shelf;
        double cutoffHz; // one-pole cutoff: 900 Hz times a
    };
    const Case cases[] = {
        { "pre-emphasis", true, 2.3713686f, 4.6233892f, 2134.23 },
        { "de-emphasis", false, 0.42169738f, -0.82217133f, 379.53 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EmphasisFilter f;
        f.state = 0.5f;
        c.pre ? f.preparePreEmphasis (48000.0f) : f.prepareDeEmphasis (48000.0f);
        EXPECT_EQ (f.corner, 900.0f);
        EXPECT_EQ (f.state, 0.0f);
        EXPECT_NEAR (f.a, c.a, 2.0e-6f);
        EXPECT_NEAR (f.shelf, c.shelf, 1.0e-5f);
        EXPECT_NEAR (std::atan (f.g) * 48000.0 / kPi, c.cutoffHz, 0.05);
        EXPECT_FLOAT_EQ (f.G, f.g / (f.g + 1.0f));
    }
}

// Rendered gains of the +15 dB and -15 dB shelves: flat at the bottom, the full shelf at Nyquist, about
// half of it (in dB) at the 900 Hz corner and about 2.875 dB from either end at the two one-pole corners
// (the analog figures; the bilinear images below differ by up to 0.03 dB).
TEST (EmphasisFilter, GainsAcrossTheShelf)
{
    struct Case
    {
        double fs;
        double hz;
        double preDb, deDb;
    };
    const Case cases[] = {
        { 48000.0, 20.0, 0.0115, -0.0117 },     { 48000.0, 379.53, 2.8494, -2.8751 },
        { 48000.0, 900.0, 7.4674, -7.5058 },    { 48000.0, 2134.23, 12.1249, -12.1506 },
        { 48000.0, 15000.0, 14.963, -14.9635 }, { 44100.0, 900.0, 7.4613, -7.5068 },
        { 96000.0, 379.53, 2.8687, -2.8751 },   { 96000.0, 2134.23, 12.1249, -12.1313 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.fs);
        EmphasisFilter pre, de;
        pre.preparePreEmphasis ((float) c.fs);
        de.prepareDeEmphasis ((float) c.fs);
        EXPECT_NEAR (gainDb (pre, c.hz, c.fs), c.preDb, 0.01);
        EXPECT_NEAR (gainDb (de, c.hz, c.fs), c.deDb, 0.01);
    }

    EmphasisFilter pre, de;
    pre.preparePreEmphasis (48000.0f);
    de.prepareDeEmphasis (48000.0f);
    EXPECT_NEAR (nyquistGainDb (pre), 15.0, 1.0e-3);
    EXPECT_NEAR (nyquistGainDb (de), -15.0, 1.0e-3);
}

// In the analog prototype the shelves are exact inverses; the digital pair stays within a few hundredths
// of a dB of flat.
TEST (EmphasisFilter, PreThenDeEmphasisIsNearlyFlat)
{
    for (const double hz : { 50.0, 400.0, 900.0, 2000.0, 5000.0, 12000.0 })
    {
        SCOPED_TRACE (hz);
        EmphasisFilter pre, de;
        pre.preparePreEmphasis (48000.0f);
        de.prepareDeEmphasis (48000.0f);
        const int n = 48000;
        std::vector<float> x = sine (n, hz, 48000.0, 0.25f);
        for (auto& v : x)
            v = de.tick (pre.tick (v));
        EXPECT_NEAR (20.0 * std::log10 (std::abs (toneAmplitude (x, n / 2, n, hz, 48000.0)) / 0.25), 0.0, 0.1);
    }
}
