#include "products/spindra/engine/SpindraEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

#include "framework/dsp/tests/EngineChecks.h"
#include "framework/dsp/tests/SignalTools.h"

using namespace signal_tools;

namespace
{
constexpr double kFs = 48000.0;
constexpr int kOff = 0, kChorus = 1, kEnsemble = 2, kTremolo = 3;

struct Settings
{
    float depth = 1.0f;
    float rate = 1.0f;
    float mode = (float) kEnsemble;
    float mix = 1.0f;
    float stereo = 1.0f;
};

void apply (SpindraEngine& engine, const Settings& s)
{
    engine.params.depth.exchange (s.depth);
    engine.params.rate.exchange (s.rate);
    engine.params.mode.exchange (s.mode);
    engine.params.mix.exchange (s.mix);
    engine.params.stereo.exchange (s.stereo);
    engine.params.bypassed.exchange (false);
}

// A prepared engine holding the settings, as after the processor's prepareToPlay.
std::unique_ptr<SpindraEngine> makeEngine (const Settings& s, double fs = kFs)
{
    return engine_checks::preparedEngine<SpindraEngine> (s, fs, apply);
}

// The wet path with every delay at zero: cross-mix, two band limits per side, output gain.
struct ZeroDelayReference
{
    BandLimitFilter l1, l2, r1, r2;

    explicit ZeroDelayReference (float fs)
    {
        for (auto* f : { &l1, &l2, &r1, &r2 })
            f->prepare (fs);
    }

    // centreAmount blends the mid signal in; returns the outputs at Mix 100 %.
    void run (const Buffer& in, Buffer& out, float stereo, float centreAmount, float gain)
    {
        const float hi = (1.0f + stereo) * 0.5f;
        const float lo = (1.0f - stereo) * 0.5f;
        out = in;
        for (size_t i = 0; i < in[0].size(); ++i)
        {
            const float a = in[0][i], b = in[1][i];
            const float mid = (a + b) * 0.5f;
            const float lc = a + (mid - a) * centreAmount;
            const float rc = b + (mid - b) * centreAmount;
            const float wetL = l2.tick (l1.tick (hi * lc + lo * rc));
            const float wetR = r2.tick (r1.tick (lo * lc + hi * rc));
            out[0][i] = (wetL * gain - a) * 1.0f + a;
            out[1][i] = (wetR * gain - b) * 1.0f + b;
        }
    }
};

std::vector<float> lfoTrace (SpindraEngine& engine, int n)
{
    std::vector<float> trace ((size_t) n);
    float left = 0.0f, right = 0.0f;
    float* channels[] = { &left, &right };
    for (auto& v : trace)
    {
        engine.process (channels, 2, 1);
        v = engine.params.lfoDisplay.load();
    }
    return trace;
}

double shape (double phase)
{
    phase -= std::floor (phase + 0.5); // into -0.5..0.5
    return (4.0 - 8.0 * std::abs (phase)) * phase + 0.5;
}
} // namespace

// With Rate 0 the LFOs stand still and the engine is a fixed multi-tap delay: its response to a tone,
// relative to the zero-delay band-limited path, shows every line's delay, the centre blend and the gain.
TEST (SpindraEngine, ModeTableGivesTheDelaysBlendAndGainOfEachMode)
{
    struct Case
    {
        const char* name;
        float mode;
        float depth;
        int runInSamples; // slow LFO run at Rate 100 % before it is frozen
        double leftMs, centreMs, rightMs;
        double centreAmount;
        double gain;
    };
    // LFO phase 0 puts the three taps at S = 0.5, 0.9444 and 0.2222 (left, right, centre).
    const Case cases[] = {
        { "OFF", 0.0f, 1.0f, 0, 0.0, 0.0, 0.0, 0.0, 0.8414 },
        { "0.4 rounds to OFF", 0.4f, 1.0f, 0, 0.0, 0.0, 0.0, 0.0, 0.8414 },
        { "CHORUS", 1.0f, 1.0f, 0, 0.6205, 1.5167778, 1.1720556, 0.5, 1.0 },
        { "1.4 rounds to CHORUS", 1.4f, 1.0f, 0, 0.6205, 1.5167778, 1.1720556, 0.5, 1.0 },
        { "CHORUS at Depth 200 %", 1.0f, 2.0f, 0, 1.241, 3.0335556, 2.3441111, 0.5, 1.0 },
        { "CHORUS a quarter slow cycle on", 1.0f, 1.0f, 15190, 1.241, 1.3099444, 0.2757778, 0.5, 1.0 },
        { "ENSEMBLE", 2.0f, 1.0f, 0, 0.85, 0.3777778, 1.6055556, 0.5, 1.0 },
        { "ENSEMBLE at Depth 50 %", 2.0f, 0.5f, 0, 0.425, 0.1888889, 0.8027778, 0.5, 1.0 },
        { "TREMOLO", 3.0f, 1.0f, 0, 0.2295, 0.102, 0.4335, 0.0, 1.0 },
        { "2.5 rounds to TREMOLO", 2.5f, 1.0f, 0, 0.2295, 0.102, 0.4335, 0.0, 1.0 },
    };

    constexpr int n = 24000, begin = 12000; // half a second to settle the filters, then 250 ms measured
    for (const double hz : { 1000.0, 2500.0 })
    {
        const Buffer in = { sine (n, hz, kFs, 0.5f), sine (n, hz, kFs, 0.5f) };
        BandLimitFilter f1, f2;
        f1.prepare ((float) kFs);
        f2.prepare ((float) kFs);
        std::vector<float> band (in[0]);
        for (auto& v : band)
            v = f2.tick (f1.tick (v));
        const std::complex<double> bandTone = toneAmplitude (band, begin, n, hz, kFs);
        const double w = 2.0 * kPi * hz;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << hz << " Hz");
            auto engine = makeEngine ({ c.depth, c.runInSamples > 0 ? 1.0f : 0.0f, c.mode, 1.0f, 1.0f });
            if (c.runInSamples > 0)
            {
                Buffer runIn = silence (c.runInSamples);
                render (*engine, runIn);
                engine->params.rate.exchange (0.0f);
                engine->prepare (kFs); // the phases run on; the rate smoother snaps to 0
            }
            Buffer out = in;
            render (*engine, out);

            const auto tap = [&] (double ms) { return std::polar (1.0, -w * ms * 0.001); };
            const std::complex<double> expectedL =
                c.gain * ((1.0 - c.centreAmount) * tap (c.leftMs) + c.centreAmount * tap (c.centreMs)) * bandTone;
            const std::complex<double> expectedR =
                c.gain * ((1.0 - c.centreAmount) * tap (c.rightMs) + c.centreAmount * tap (c.centreMs)) * bandTone;
            // A tap off by 0.05 samples misses by 4e-3 or more at 2500 Hz.
            EXPECT_LT (std::abs (toneAmplitude (out[0], begin, n, hz, kFs) - expectedL), 2.5e-3);
            EXPECT_LT (std::abs (toneAmplitude (out[1], begin, n, hz, kFs) - expectedR), 2.5e-3);
        }
    }
}

// OFF: no delay at all, the cross-mixed input band-limited at 0.8414, and from the very first sample
// after prepare (the smoothers snap to their targets instead of gliding from the construction values).
TEST (SpindraEngine, OffIsTheBandLimitedCrossMixAtFixedGainFromTheFirstSample)
{
    constexpr int n = 4800;
    for (const float stereo : { 0.0f, 0.77f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "Stereo " << stereo);
        auto engine = makeEngine ({ 2.0f, 2.0f, (float) kOff, 1.0f, stereo });
        const Buffer in = stereoNoise (n);
        Buffer out = in;
        render (*engine, out);

        Buffer expected;
        ZeroDelayReference ((float) kFs).run (in, expected, stereo, 0.0f, 0.8414f);
        EXPECT_LE (maxAbsDifference (out[0], expected[0]), 1.0e-6);
        EXPECT_LE (maxAbsDifference (out[1], expected[1]), 1.0e-6);
    }
}

TEST (SpindraEngine, EffectOffPassesAudioUntouchedAndLeavesMetersAndLfoAlone)
{
    engine_checks::effectOffPassesAudioUntouchedAndLeavesMetersAndLfoAlone ([] { return makeEngine ({}); });
}

// Coming back on, the smoothers jump to their targets: a Mix of 0 set while off is exact at once.
TEST (SpindraEngine, LeavingBypassSnapsTheSmoothers)
{
    auto engine = makeEngine ({ 1.0f, 1.0f, (float) kChorus, 1.0f, 0.5f });
    const Buffer in = { noise (512, 0.5f, 7), noise (512, 0.5f, 8) };
    EXPECT_EQ (engine_checks::afterMixZeroedWhileOff (*engine, in), in);
}

// An impulse still inside the lines when Effect goes off must not come out after it comes back on.
TEST (SpindraEngine, LeavingBypassStartsFromClearedLines)
{
    for (const bool bypassInBetween : { false, true })
    {
        SCOPED_TRACE (bypassInBetween ? "with bypass" : "without bypass");
        // Frozen CHORUS at Depth 200 %: every line delays by more than 50 samples.
        auto engine = makeEngine ({ 2.0f, 0.0f, (float) kChorus, 1.0f, 1.0f });
        Buffer first = silence (512);
        first[0].back() = 1.0f;
        first[1].back() = 1.0f;
        render (*engine, first);
        EXPECT_LT (maxAbs (first[0]), 1.0e-12); // nothing has come out yet

        const Buffer after = engine_checks::silenceAfterOptionalBypass (*engine, bypassInBetween);
        if (bypassInBetween)
            EXPECT_LT (std::max (maxAbs (after[0]), maxAbs (after[1])), 1.0e-12);
        else
            EXPECT_GT (maxAbs (after[0]), 0.1);
    }
}

// Loud noise through the wet path, then Effect off and on again with silence in: the band limits
// start from silence with the lines, so nothing of what they held comes out.
TEST (SpindraEngine, LeavingBypassStartsFromASilentWetPath)
{
    auto engine = makeEngine ({});
    Buffer loud = { noise (4800, 0.9f, 3), noise (4800, 0.9f, 4) };
    render (*engine, loud);
    const Buffer after = engine_checks::silenceAfterOptionalBypass (*engine, true);
    EXPECT_LT (std::max (maxAbs (after[0]), maxAbs (after[1])), 1.0e-12);
}

// lfoDisplay is the mean of the first slow and fast taps: parabolic sines at 0.79 Hz and 6.13 Hz times
// Rate, scaled by the depth each mode gives them, starting at phase 0 (value 0.5 times depth).
TEST (SpindraEngine, LfoDisplayFollowsTheParabolicSlowAndFastLfos)
{
    struct Case
    {
        const char* name;
        float mode;
        float depth;
        float rate;
        double slowAmount, fastAmount; // depth seen by each LFO
    };
    const Case cases[] = {
        { "OFF", (float) kOff, 1.0f, 1.0f, 0.0, 0.0 },
        { "CHORUS", (float) kChorus, 1.0f, 1.0f, 1.0, 0.0 },
        { "CHORUS at Rate 200 %", (float) kChorus, 1.0f, 2.0f, 1.0, 0.0 },
        { "ENSEMBLE", (float) kEnsemble, 2.0f, 1.0f, 2.0, 2.0 },
        { "TREMOLO", (float) kTremolo, 0.5f, 0.5f, 0.0, 0.5 },
    };
    constexpr int n = 62000; // just over one slow cycle at Rate 100 %
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = makeEngine ({ c.depth, c.rate, c.mode, 1.0f, 1.0f });
        const std::vector<float> trace = lfoTrace (*engine, n);

        double worst = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double t = (i + 1) * c.rate / kFs;
            const double expected = 0.5 * (shape (t * 0.79) * c.slowAmount + shape (t * 6.13) * c.fastAmount);
            worst = std::max (worst, std::abs (trace[(size_t) i] - expected));
        }
        EXPECT_LT (worst, 2.0e-3);
    }
}

TEST (SpindraEngine, RateZeroFreezesTheLfosWhereTheyStand)
{
    auto engine = makeEngine ({ 1.0f, 1.0f, (float) kEnsemble, 1.0f, 1.0f });
    lfoTrace (*engine, 30000);
    engine->params.rate.exchange (0.0f);
    Buffer glide = silence ((int) kFs * 10);
    render (*engine, glide); // ten time constants of the rate smoother

    const std::vector<float> trace = lfoTrace (*engine, (int) kFs * 2);
    const auto [lo, hi] = std::minmax_element (trace.begin(), trace.end());
    EXPECT_GT (*lo, 0.0f);
    EXPECT_LT (*hi - *lo, 1.0e-6f);

    // With the sweep frozen a tone keeps its phase and level from one second to the next.
    const Buffer in = { sine (96000, 1000.0, kFs, 0.5f), sine (96000, 1000.0, kFs, 0.5f) };
    Buffer out = in;
    render (*engine, out);
    for (const auto& channel : out)
        EXPECT_LT (std::abs (toneAmplitude (channel, 24000, 48000, 1000.0, kFs)
                             - toneAmplitude (channel, 72000, 96000, 1000.0, kFs)),
                   1.0e-5);
}

// Depth 0 lets every delay glide to zero: the output becomes the zero-delay path with the mode's blend.
TEST (SpindraEngine, DepthZeroSettlesToZeroDelay)
{
    struct Case
    {
        const char* name;
        float mode;
        float centreAmount;
    };
    const Case cases[] = {
        { "CHORUS", (float) kChorus, 0.5f },
        { "ENSEMBLE", (float) kEnsemble, 0.5f },
        { "TREMOLO", (float) kTremolo, 0.0f },
    };
    const int n = (int) kFs * 16;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = makeEngine ({ 2.0f, 1.0f, c.mode, 1.0f, 0.6f });
        Buffer warmUp = stereoNoise (48000);
        render (*engine, warmUp);
        engine->params.depth.exchange (0.0f);

        const Buffer in = stereoNoise (n);
        Buffer out = in;
        render (*engine, out);
        Buffer expected;
        ZeroDelayReference ((float) kFs).run (in, expected, 0.6f, c.centreAmount, 1.0f);
        EXPECT_LT (maxAbsDifference (out[0], expected[0], n - 12000), 1.0e-5);
        EXPECT_LT (maxAbsDifference (out[1], expected[1], n - 12000), 1.0e-5);
    }
}

TEST (SpindraEngine, ChannelLayoutsMapOntoTheStereoPath)
{
    engine_checks::channelLayoutsMapOntoTheStereoPath ([] { return makeEngine ({ 1.5f, 1.3f, (float) kEnsemble, 0.8f, 0.77f }); });
}

TEST (SpindraEngine, OutputDoesNotDependOnTheBlockSize)
{
    engine_checks::outputDoesNotDependOnTheBlockSize ([] { return makeEngine ({ 2.0f, 2.0f, (float) kEnsemble, 0.7f, 0.3f }); });
}

// A minute of loud noise at the extremes of every mode stays finite and bounded, and the silent tail
// after it holds no subnormal numbers.
TEST (SpindraEngine, ExtremeSettingsWithLoudNoiseStayFiniteAndBounded)
{
    const int n = (int) kFs * 60;
    const Buffer loud = { noise (n, 8.0f, 21), noise (n, 8.0f, 22) };
    for (int mode = kOff; mode <= kTremolo; ++mode)
    {
        for (const float stereo : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", Stereo " << stereo);
            auto engine = makeEngine ({ 2.0f, 2.0f, (float) mode, 1.0f, stereo });
            const Buffer tail = engine_checks::loudRunThenSilence (*engine, loud, 8.0 * 2.0, (int) kFs * 5);
            EXPECT_LT (maxAbs (tail[0], (int) kFs), 1.0e-6);
        }
    }
}

// Besides the non-finite samples, ones so loud that the mid signal's sum overflows.
TEST (SpindraEngine, RecoversFromNonFiniteInputAfterOneBlock)
{
    const float inf = std::numeric_limits<float>::infinity();
    const engine_checks::NonFiniteCase cases[] = {
        { "NaN left", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "NaN right", std::numeric_limits<float>::quiet_NaN(), 1 },
        { "+inf left", inf, 0 },
        { "-inf right", -inf, 1 },
        { "overflowing sum", 3.0e38f, -1 },
    };
    engine_checks::recoversFromNonFiniteInputAfterOneBlock ([] { return makeEngine ({ 1.0f, 1.0f, (float) kEnsemble, 1.0f, 0.5f }); },
                                                            cases, 2048, kFs);
}
