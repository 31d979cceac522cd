#include "products/crusher/engine/CrusherEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/dsp/tests/EngineChecks.h"
#include "framework/dsp/tests/SignalTools.h"

using nembra::crusher::CrusherEngine;
using namespace signal_tools;

namespace
{
struct Settings
{
    float bias = 0.0f;
    float bits = 16.0f;
    float dither = 0.0f;
    float inputFilter = 0.0f;
    float outputFilter = 0.0f;
    float rate = 44100.0f;
    float mix = 1.0f;
    bool muLaw = false;
};

class CrusherEngineTest : public ::testing::Test
{
protected:
    CrusherEngine engine;

    static void apply (CrusherEngine& e, const Settings& s)
    {
        e.params.bias.exchange (s.bias);
        e.params.bits.exchange (s.bits);
        e.params.dither.exchange (s.dither);
        e.params.inputFilter.exchange (s.inputFilter);
        e.params.outputFilter.exchange (s.outputFilter);
        e.params.rate.exchange (s.rate);
        e.params.mix.exchange (s.mix);
        e.params.bypassed.exchange (false);
        e.setMuLaw (s.muLaw);
    }

    // Prepared, set, and run on silence until the mix and cutoff glides have come to rest.
    static void start (CrusherEngine& e, const Settings& s, double fs = 44100.0)
    {
        e.prepare (fs);
        apply (e, s);
        std::vector<float> l (static_cast<size_t> (fs * 2.0)), r (l.size());
        render (e, l, r);
    }

    float mixValue() const { return engine.mixSmoother[0].value; }
};
} // namespace

// At Rate 44100 both filters settle on the pure-delay row and the hold picks up every sample,
// so the wet path is the quantised input itself, 65 samples late; the quantiser's grid shows directly.
TEST_F (CrusherEngineTest, SixteenBitSilenceStaysZeroAndATinyNegativeSampleDropsOneStep)
{
    start (engine, {});
    std::vector<float> l (3000, 0.0f), r (3000, 0.0f);
    l[1000] = -1.0e-7f;
    render (engine, l, r);

    const float step = -2.0f / 65535.0f * (1.0f - 0.75f / 65535.0f);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ (r[i], 0.0f) << i;
        if (i == 1065)
            EXPECT_NEAR (l[i], step * mixValue(), 1.0e-11f);
        else
            ASSERT_NEAR (l[i], 0.0f, 1.0e-11f) << i;
    }
}

TEST_F (CrusherEngineTest, OneBitGivesZeroOrMinusHalf)
{
    Settings s;
    s.bits = 1.0f;
    start (engine, s);
    std::vector<float> x (4000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * std::sin (0.0627f * static_cast<float> (i));
    std::vector<float> l = x, r = x;
    render (engine, l, r);

    for (size_t i = 65; i < x.size(); ++i)
    {
        const float expected = x[i - 65] >= 0.0f ? 0.0f : -0.5f;
        ASSERT_NEAR (l[i], expected, 1.0e-4f) << i;
        ASSERT_NEAR (r[i], expected, 1.0e-4f) << i;
    }
}

// Bits 8 companding uses mu 255; the expected values are the companding law worked in double.
TEST_F (CrusherEngineTest, MuLawAtEightBits)
{
    struct Case
    {
        float input, expected;
    };
    const Case cases[] = {
        { 0.5f, 0.4913058f }, { -0.5f, -0.4991258f }, { 0.0f, -0.0038241f }, { 0.01f, 0.0062852f }, { 0.9f, 0.9097606f },
    };
    for (const Case& c : cases)
    {
        Settings s;
        s.bits = 8.0f;
        s.muLaw = true;
        start (engine, s);
        EXPECT_EQ (engine.quantizer[0].levels, 255.0f);
        std::vector<float> l (500, c.input), r (500, c.input);
        render (engine, l, r);
        const float m = mixValue();
        EXPECT_NEAR (l.back(), c.expected * m + (1.0f - m) * c.input, 2.0e-6f) << c.input;
        EXPECT_NEAR (r.back(), l.back(), 0.0f);
    }
}

// Dither scales with Bias: at Bias 0 its amplitude is 1e-12 / L (no audible effect), at
// Bias 1 it moves the decision by up to half a step, so outputs change by one step at most.
TEST_F (CrusherEngineTest, DitherFollowsBias)
{
    struct Case
    {
        float bias;
        double minChanged, maxChanged;
    };
    const Case cases[] = { { 0.0f, 0.0, 0.0 }, { 1.0f, 0.1, 0.4 } };

    for (const Case& c : cases)
    {
        Settings plain;
        plain.bits = 4.0f;
        plain.bias = c.bias;
        Settings dithered = plain;
        dithered.dither = 1.0f;

        CrusherEngine a, b;
        start (a, plain);
        start (b, dithered);
        const std::vector<float> x = noise (20000, 0.9f, 3);
        std::vector<float> la = x, ra = x, lb = x, rb = x;
        render (a, la, ra);
        render (b, lb, rb);

        const float step = 2.0f / 15.0f * 0.95f * a.mixSmoother[0].value;
        size_t changed = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float diff = std::fabs (lb[i] - la[i]);
            if (diff > 1.0e-6f)
            {
                ++changed;
                ASSERT_NEAR (diff, step, 1.0e-5f) << "bias " << c.bias << " sample " << i;
            }
        }
        const double share = static_cast<double> (changed) / static_cast<double> (x.size());
        EXPECT_GE (share, c.minChanged) << "bias " << c.bias;
        EXPECT_LE (share, c.maxChanged) << "bias " << c.bias;
    }
}

// Where the hold picks up every sample, the filters and the hold put the wet path 31 + 2 + 31 = 64
// samples late, and it plays one sample later still: wet and dry both come 65 samples late, so a
// blend of the two is their sum on one sample.
TEST_F (CrusherEngineTest, WetAndDryPathsLandTogetherAtFullRate)
{
    struct Case
    {
        float mix;
        float peak;
    };
    const float quantisedHalf = 16383.0f * 2.0f / 65535.0f * (1.0f - 0.75f / 65535.0f);
    const Case cases[] = { { 1.0f, quantisedHalf }, { 0.0f, 0.5f }, { 0.5f, 0.5f * (quantisedHalf + 0.5f) } };

    for (const Case& c : cases)
    {
        Settings s;
        s.mix = c.mix;
        start (engine, s);
        std::vector<float> l (2000, 0.0f), r (2000, 0.0f);
        l[1000] = r[1000] = 0.5f;
        render (engine, l, r);

        const auto peak = std::max_element (l.begin(), l.end(), [] (float p, float q) { return std::fabs (p) < std::fabs (q); });
        EXPECT_EQ (static_cast<size_t> (peak - l.begin()), 1065u) << "mix " << c.mix;
        EXPECT_NEAR (*peak, c.peak, 1.0e-4f) << "mix " << c.mix;
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_NEAR (l[i], i == 1065 ? c.peak : 0.0f, 1.0e-4f) << "mix " << c.mix << ", sample " << i;
        EXPECT_EQ (r, l);
    }
    EXPECT_EQ (engine.getLatencySamples(), 65);
}

// The wet path is its stages in turn (quantiser, anti-alias filter, hold, reconstruction filter),
// one sample late where the hold's top rate reaches above half the host rate. The late sample is a
// plain delay at every Sample Rate setting: the hold's pick-ups, their values and their sub-sample
// steps are those of the stages alone. From 88.2 kHz on (a hold of two samples or more, whose own
// half brings the wet path to within half a sample of the dry line, or behind it) nothing is added.
TEST_F (CrusherEngineTest, WetPathIsItsStagesInTurnOneSampleLateBelowTwiceTheTopRate)
{
    struct Case
    {
        double fs;
        float rate, bits;
        size_t late;
    };
    const Case cases[] = {
        { 44100.0, 44100.0f, 16.0f, 1 }, { 44100.0, 30000.0f, 8.0f, 1 }, { 44100.0, 8000.0f, 6.0f, 1 },
        { 44100.0, 44.1f, 3.0f, 1 },     { 48000.0, 44100.0f, 16.0f, 1 }, { 48000.0, 1000.0f, 4.0f, 1 },
        { 96000.0, 44100.0f, 16.0f, 0 }, { 96000.0, 5000.0f, 8.0f, 0 },
    };
    const nembra::crusher::FirTable& table = nembra::crusher::firTable();

    for (const Case& c : cases)
    {
        Settings s;
        s.rate = c.rate;
        s.bits = c.bits;
        start (engine, s, c.fs);

        // The stages as the engine holds them now, run by hand.
        const nembra::crusher::Quantizer q = engine.quantizer[0];
        nembra::crusher::FirLowpass antiAlias = engine.inputFilter[0];
        nembra::crusher::RateReducer hold = engine.rateReducer[0];
        nembra::crusher::FirLowpass reconstruction = engine.outputFilter[0];

        const std::vector<float> x = noise (6000, 0.9f, 23);
        std::vector<float> l = x, r = x;
        render (engine, l, r);
        const float m = mixValue();
        ASSERT_GT (m, 0.9999f);

        std::vector<float> stages (x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float u = antiAlias.process (q.process<false> (x[i], 0.0f), table);
            const float w = reconstruction.process (hold.process (u), table);
            stages[i] = std::min (std::max (w, -1.0f), 1.0f);
        }
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float wet = i >= c.late ? stages[i - c.late] : 0.0f;
            ASSERT_NEAR (l[i], wet * m + (1.0f - m) * (i >= 65 ? x[i - 65] : 0.0f), 1.0e-6f)
                << c.fs << " Hz, Rate " << c.rate << ", sample " << i;
        }
    }
}

TEST_F (CrusherEngineTest, LowestRatePicksUpEveryThousandSamples)
{
    Settings s;
    s.rate = 44.1f;
    start (engine, s);
    EXPECT_EQ (engine.inputFilter[0].row, 1);
    EXPECT_EQ (engine.outputFilter[0].row, 1);

    std::vector<float> x = noise (12000, 0.8f, 5), y = x;
    std::vector<size_t> pickUps;
    float held = engine.rateReducer[0].held;
    for (size_t i = 0; i < x.size(); ++i)
    {
        float* channels[] = { &x[i], &y[i] };
        engine.process (channels, 2, 1);
        if (engine.rateReducer[0].held != held)
            pickUps.push_back (i);
        held = engine.rateReducer[0].held;
    }
    ASSERT_GE (pickUps.size(), 11u);
    for (size_t k = 1; k < pickUps.size(); ++k)
        EXPECT_NEAR (static_cast<double> (pickUps[k] - pickUps[k - 1]), 1000.0, 1.0) << k;
}

TEST_F (CrusherEngineTest, FullRateAtFortyEightKilohertzSelectsRow940)
{
    Settings s;
    start (engine, s, 48000.0);
    for (int32_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (engine.inputFilter[c].row, 940);
        EXPECT_EQ (engine.outputFilter[c].row, 940);
        EXPECT_FLOAT_EQ (engine.rateReducer[c].step, 0.91875f);
    }
    std::vector<float> l = noise (48000, 0.5f, 9), r = l;
    render (engine, l, r);
    for (float v : l)
        ASSERT_LE (std::fabs (v), 1.0f);
}

// A cutoff below one row selects the all-zero row: the wet path is exact silence and only
// the dry share of the mix is left.
TEST_F (CrusherEngineTest, InputFilterAtMinusSixtySilencesTheWetPath)
{
    Settings s;
    s.rate = 44.1f;
    s.inputFilter = -60.0f;
    start (engine, s);
    EXPECT_EQ (engine.inputFilter[0].row, 0);

    const std::vector<float> x = noise (20000, 1.0f, 11);
    std::vector<float> l = x, r = x;
    render (engine, l, r);
    const float m = mixValue();
    EXPECT_GT (m, 0.99f);
    for (size_t i = 65; i < x.size(); ++i)
        ASSERT_EQ (l[i], (1.0f - m) * x[i - 65]) << i;
}

TEST_F (CrusherEngineTest, MonoBufferRunsTheLeftStateAndMirrorsTheMeters)
{
    Settings s;
    s.bits = 6.0f;
    s.rate = 8000.0f;
    CrusherEngine stereo;
    start (stereo, s);
    start (engine, s);

    const std::vector<float> x = noise (5000, 0.7f, 13);
    std::vector<float> mono = x, l = x, r (x.size(), 0.0f);
    engine.inputPeakL.exchange (0.0f);
    engine.outputPeakL.exchange (0.0f);
    engine.inputPeakR.exchange (0.0f);
    engine.outputPeakR.exchange (0.0f);
    renderMono (engine, mono);
    render (stereo, l, r);

    EXPECT_EQ (mono, l);
    EXPECT_GT (engine.inputPeakL.load(), 0.69f);
    EXPECT_GT (engine.outputPeakL.load(), 0.1f);
    EXPECT_EQ (engine.inputPeakR.load(), engine.inputPeakL.load());
    EXPECT_EQ (engine.outputPeakR.load(), engine.outputPeakL.load());
    EXPECT_EQ (engine.rateReducer[1].held, 0.0f);
}

TEST_F (CrusherEngineTest, BypassDelaysByTheLatencyAndSwitchingOnStartsTheWetPathClean)
{
    Settings s;
    s.rate = 5000.0f;
    s.bits = 3.0f;
    start (engine, s);

    std::vector<float> warm = noise (4096, 0.9f, 17), warmR = warm;
    render (engine, warm, warmR);

    engine.params.bypassed.exchange (true);
    for (auto* p : { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR })
        p->exchange (0.0f);

    const std::vector<float> x = noise (4096, 0.9f, 19);
    std::vector<float> l = x, r = x;
    std::reverse (r.begin(), r.end());
    const std::vector<float> xr = r;
    render (engine, l, r);
    for (size_t i = 65; i < x.size(); ++i)
    {
        ASSERT_EQ (l[i], x[i - 65]) << i;
        ASSERT_EQ (r[i], xr[i - 65]) << i;
    }
    EXPECT_EQ (engine.inputPeakL.load(), 0.0f);
    EXPECT_EQ (engine.outputPeakR.load(), 0.0f);

    // On again with silence in: the filters and the hold start empty, so all that is heard
    // is the dry line's tail of the bypassed input.
    engine.params.bypassed.exchange (false);
    const float m = mixValue();
    std::vector<float> sl (512, 0.0f), sr (512, 0.0f);
    render (engine, sl, sr);
    for (size_t i = 0; i < 65; ++i)
        ASSERT_EQ (sl[i], (1.0f - m) * x[x.size() - 65 + i]) << i;
    for (size_t i = 65; i < sl.size(); ++i)
        ASSERT_EQ (sl[i], 0.0f) << i;
}

TEST_F (CrusherEngineTest, ExtremeSettingsWithLoudNoiseStayFiniteAndBounded)
{
    Settings extremes[6];
    extremes[0].bits = 1.0f, extremes[0].bias = 1.0f, extremes[0].dither = 1.0f;
    extremes[1].rate = 44.1f, extremes[1].inputFilter = 60.0f, extremes[1].outputFilter = -60.0f;
    extremes[2].rate = 44100.0f, extremes[2].inputFilter = 60.0f, extremes[2].outputFilter = 60.0f, extremes[2].muLaw = true;
    extremes[3].bits = 1.5f, extremes[3].muLaw = true, extremes[3].dither = 1.0f, extremes[3].bias = 1.0f;
    extremes[4].rate = 100.0f, extremes[4].mix = 0.0f;
    extremes[5].rate = 30000.0f, extremes[5].mix = 0.5f, extremes[5].bits = 2.0f, extremes[5].muLaw = true;

    constexpr float amplitude = 100.0f;
    constexpr size_t chunk = 48000;
    for (const Settings& s : extremes)
    {
        start (engine, s, 48000.0);
        float worst = 0.0f;
        for (int second = 0; second < 60; ++second)
        {
            std::vector<float> l = noise ((int) chunk, amplitude, 100u + static_cast<unsigned> (second)), r = l;
            render (engine, l, r);
            for (size_t i = 0; i < chunk; ++i)
                worst = std::max ({ worst, std::fabs (l[i]), std::fabs (r[i]) });
        }
        EXPECT_TRUE (std::isfinite (worst));
        EXPECT_LE (worst, 1.0f + amplitude) << "bits " << s.bits << " rate " << s.rate;
    }
}

TEST_F (CrusherEngineTest, RecoversFromNonFiniteInputByTheNextBlock)
{
    struct Case
    {
        float rate;
        bool muLaw, bypassed;
    };
    const Case cases[] = { { 44.1f, false, false }, { 44100.0f, true, false }, { 3000.0f, false, true } };
    for (const Case& c : cases)
    {
        Settings s;
        s.rate = c.rate;
        s.muLaw = c.muLaw;
        s.mix = 0.5f;
        start (engine, s);
        engine.params.bypassed.exchange (c.bypassed);

        Buffer block = engine_checks::nonFiniteNoiseBlock();
        render (engine, block);

        const auto after = engine_checks::noiseAfterNonFinite (engine);
        ASSERT_EQ (after.firstNonFinite, -1) << "rate " << c.rate;
        EXPECT_GT (after.energy, 1.0f) << "the engine goes on working after the clear";
    }
}
