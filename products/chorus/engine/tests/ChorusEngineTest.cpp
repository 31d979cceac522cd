#include "products/chorus/engine/ChorusEngine.h"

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

struct Settings
{
    float timeMs = 10.0f;
    float rateHz = 0.7f;
    float depth = 0.3f;
    float feedback = 0.0f;
    float mix = 1.0f;
    bool stereo = true;
};

void apply (ChorusEngine& engine, const Settings& s)
{
    engine.params.timeMs.exchange (s.timeMs);
    engine.params.rateHz.exchange (s.rateHz);
    engine.params.depth.exchange (s.depth);
    engine.params.feedback.exchange (s.feedback);
    engine.params.mix.exchange (s.mix);
    engine.params.stereo.exchange (s.stereo);
    engine.params.bypassed.exchange (false);
}

std::unique_ptr<ChorusEngine> makeEngine (const Settings& s)
{
    return engine_checks::preparedEngine<ChorusEngine> (s, kFs, apply);
}

// The wet signal of one side with its delay at zero: emphasis, both band limits, de-emphasis.
std::vector<float> zeroDelayWet (const std::vector<float>& in)
{
    EmphasisFilter pre, de;
    pre.preparePreEmphasis ((float) kFs);
    de.prepareDeEmphasis ((float) kFs);
    BandLimitFilter before, after;
    before.prepare ((float) kFs);
    after.prepare ((float) kFs);
    std::vector<float> wet (in);
    for (auto& v : wet)
        v = de.tick (after.tick (before.tick (pre.tick (v))));
    return wet;
}

// The engine's answer to an impulse on both channels, after half a second for the delays to settle.
Buffer impulseResponse (ChorusEngine& engine, int length)
{
    Buffer settle = silence (24000);
    render (engine, settle);
    Buffer out = silence (length);
    out[0][0] = 1.0f;
    out[1][0] = 1.0f;
    render (engine, out);
    return out;
}

// Least-squares gains (wet, dry) with which out = wet * wetSignal + dry * drySignal.
std::pair<double, double> fitGains (const std::vector<float>& out, const std::vector<float>& wetSignal,
                                    const std::vector<float>& drySignal, int begin)
{
    double ww = 0, wd = 0, dd = 0, ow = 0, od = 0;
    for (size_t i = (size_t) begin; i < out.size(); ++i)
    {
        ww += (double) wetSignal[i] * wetSignal[i];
        wd += (double) wetSignal[i] * drySignal[i];
        dd += (double) drySignal[i] * drySignal[i];
        ow += (double) out[i] * wetSignal[i];
        od += (double) out[i] * drySignal[i];
    }
    const double det = ww * dd - wd * wd;
    return { (ow * dd - od * wd) / det, (od * ww - ow * wd) / det };
}
} // namespace

TEST (ChorusEngine, MixZeroGivesTheInputSampleForSample)
{
    auto engine = makeEngine ({ 20.0f, 3.0f, 1.0f, 1.0f, 0.0f, true });
    const Buffer in = stereoNoise (20000);
    Buffer out = in;
    render (*engine, out);
    EXPECT_EQ (out, in);
}

// The curved law: w = u (1 - |u| / 2) + 1/2 with u = 2 mix - 1, wet w (2 - w), dry (1 - w)(1 + w).
TEST (ChorusEngine, MixLawGains)
{
    struct Case
    {
        float mix;
        double wet, dry;
    };
    const Case cases[] = {
        { 0.0f, 0.0, 1.0 },
        { 0.25f, 0.234375, 0.984375 },
        { 0.5f, 0.75, 0.75 },
        { 0.75f, 0.984375, 0.234375 },
        { 1.0f, 1.0, 0.0 },
    };
    constexpr int n = 48000, begin = 12000;
    const Settings base { 10.0f, 0.7f, 0.3f, 0.4f, 1.0f, true };
    const Buffer in = stereoNoise (n);
    Buffer wetOnly = in;
    auto wetEngine = makeEngine (base);
    render (*wetEngine, wetOnly);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        Settings s = base;
        s.mix = c.mix;
        auto engine = makeEngine (s);
        Buffer out = in;
        render (*engine, out);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto [wet, dry] = fitGains (out[ch], wetOnly[ch], in[ch], begin);
            EXPECT_NEAR (wet, c.wet, 2.0e-5);
            EXPECT_NEAR (dry, c.dry, 2.0e-5);
        }
    }
}

// After prepare the mix smoother starts from 0: the output begins dry and turns wet over a few
// milliseconds (25 Hz corner). Time 0 makes the wet signal the plain filtered input.
TEST (ChorusEngine, FirstBlockAfterPrepareFadesInFromDry)
{
    constexpr int n = 4800;
    auto engine = makeEngine ({ 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, true });
    const Buffer in = stereoNoise (n);
    Buffer out = in;
    render (*engine, out);

    const std::vector<float> wet = zeroDelayWet (in[0]);

    struct Window
    {
        int begin, end;
        double minDry, maxDry;
    };
    const Window windows[] = {
        { 0, 24, 0.99, 1.001 },     // first half millisecond
        { 480, 528, 0.1, 0.25 },    // 10 ms in
        { 2400, 4800, 0.0, 1.0e-4 } // settled
    };
    for (const auto& w : windows)
    {
        SCOPED_TRACE (w.begin);
        const std::vector<float> o (out[0].begin() + w.begin, out[0].begin() + w.end);
        const std::vector<float> x (in[0].begin() + w.begin, in[0].begin() + w.end);
        const std::vector<float> y (wet.begin() + w.begin, wet.begin() + w.end);
        const double dry = fitGains (o, y, x, 0).second;
        EXPECT_GE (dry, w.minDry);
        EXPECT_LE (dry, w.maxDry);
    }
}

// Small signals keep the saturation linear, so a tone obeys W(f) = W(0) / (1 - fg(f) L) with one loop
// response L for every setting: fg(f) L = 1 - W0 / Wf.
std::complex<double> loopGain (float feedback, double hz)
{
    constexpr int n = 96000, begin = 72000;
    const auto tone = [&] (float f) {
        auto engine = makeEngine ({ 2.0f, 0.0f, 0.0f, f, 1.0f, true });
        Buffer out = { sine (n, hz, kFs, 1.0e-3f), sine (n, hz, kFs, 1.0e-3f) };
        render (*engine, out);
        return toneAmplitude (out[0], begin, n, hz, kFs);
    };
    return 1.0 - tone (0.0f) / tone (feedback);
}

TEST (ChorusEngine, FeedbackGainCurve)
{
    struct Case
    {
        float feedback;
        double gain; // relative to Feedback 100 %
    };
    const Case cases[] = {
        { 0.5f, 0.75 }, { 0.25f, 0.4375 }, { -0.5f, -0.75 }, { -1.0f, -1.0 },
    };
    const std::complex<double> full = loopGain (1.0f, 1000.0);
    ASSERT_GT (std::abs (full), 0.5); // the loop is strong enough to measure
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.feedback);
        const std::complex<double> ratio = loopGain (c.feedback, 1000.0) / full;
        EXPECT_NEAR (ratio.real(), c.gain, 1.0e-3);
        EXPECT_NEAR (ratio.imag(), 0.0, 1.0e-3);
    }
}

// The loop runs through both band limits and a 222 Hz high-pass: |L| = |HP222| |BandLimit|^2.
TEST (ChorusEngine, OnlyWhatLiesAbove222HzIsFedBack)
{
    for (const double hz : { 100.0, 222.0, 1000.0, 4000.0 })
    {
        SCOPED_TRACE (hz);
        const double warped = std::tan (kPi * hz / kFs);
        const double w222 = warped / std::tan (kPi * 222.0 / kFs);
        const double w48 = warped / std::tan (kPi * 48.0 / kFs);
        const double wl = warped / (kPi * 6600.0 / kFs);
        const double bandLimit = w48 / std::sqrt (1.0 + w48 * w48)
                                 / std::sqrt ((1.0 - wl * wl) * (1.0 - wl * wl) + 1.414228 * 1.414228 * wl * wl);
        const double expected = w222 / std::sqrt (1.0 + w222 * w222) * bandLimit * bandLimit;
        EXPECT_NEAR (std::abs (loopGain (1.0f, hz)), expected, 0.01 * expected);
    }
}

// Each side feeds back into itself only: an input on one side leaves the other output silent.
TEST (ChorusEngine, FeedbackStaysOnItsSide)
{
    for (const size_t side : { 0u, 1u })
    {
        SCOPED_TRACE (side);
        auto engine = makeEngine ({ 4.0f, 1.5f, 0.5f, 0.9f, 1.0f, false });
        Buffer out = silence (24000);
        out[side] = noise (24000, 0.5f, 4);
        render (*engine, out);
        EXPECT_GT (maxAbs (out[side]), 0.1);
        EXPECT_LT (maxAbs (out[1 - side]), 1.0e-12);
    }
}

TEST (ChorusEngine, DepthZeroSettlesAtTime)
{
    constexpr int length = 3000;
    auto instant = makeEngine ({ 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, true });
    const Buffer reference = impulseResponse (*instant, length);
    for (const float ms : { 1.0f, 5.0f, 12.5f, 25.0f })
    {
        SCOPED_TRACE (ms);
        auto engine = makeEngine ({ ms, 3.0f, 0.0f, 0.0f, 1.0f, true });
        const Buffer out = impulseResponse (*engine, length);
        const int expectedLag = (int) std::lround (ms * 48.0);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (bestLag (reference[ch], out[ch], 1500), expectedLag);
            std::vector<float> shifted ((size_t) length);
            std::copy (reference[ch].begin(), reference[ch].end() - expectedLag, shifted.begin() + expectedLag);
            EXPECT_LT (maxAbsDifference (out[ch], shifted), 0.02 * maxAbs (reference[ch]));
        }
    }
}

// Time 0: each line returns the sample just written, so the wet signal is the filtered input.
TEST (ChorusEngine, TimeZeroGivesTheFilteredInputWithoutDelay)
{
    constexpr int n = 24000;
    auto engine = makeEngine ({ 0.0f, 2.0f, 0.8f, 0.0f, 1.0f, true });
    const Buffer in = stereoNoise (n);
    Buffer out = in;
    render (*engine, out);
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_LT (maxAbsDifference (out[ch], zeroDelayWet (in[ch]), 4800), 1.0e-6);
}

// With the LFO frozen at a known phase, each line's delay shows as the lag of its impulse response:
// Time + Depth * Time * tri on the left, and the mirror of it on the right when Stereo is on.
TEST (ChorusEngine, StereoMirrorsTheRightSweepAroundTime)
{
    struct Case
    {
        const char* name;
        bool stereo;
        int runInSamples; // LFO at 1 Hz before it is frozen
        int leftLag, rightLag;
    };
    const Case cases[] = {
        { "on, phase 0 (tri -1)", true, 0, 240, 720 },
        { "off, phase 0", false, 0, 240, 240 },
        { "on, phase 0.375 (tri 0.5)", true, 18000, 600, 360 },
        { "off, phase 0.375", false, 18000, 600, 600 },
    };
    constexpr int length = 2000;
    auto instant = makeEngine ({ 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, true });
    const Buffer reference = impulseResponse (*instant, length);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = makeEngine ({ 10.0f, c.runInSamples > 0 ? 1.0f : 0.0f, 0.5f, 0.0f, 1.0f, c.stereo });
        Buffer runIn = silence (c.runInSamples);
        render (*engine, runIn);
        engine->params.rateHz.exchange (0.0f);
        const Buffer out = impulseResponse (*engine, length);
        EXPECT_EQ (bestLag (reference[0], out[0], 1000), c.leftLag);
        EXPECT_EQ (bestLag (reference[1], out[1], 1000), c.rightLag);
    }
}

TEST (ChorusEngine, StereoOffSweepsBothLinesTogether)
{
    for (const bool stereo : { false, true })
    {
        SCOPED_TRACE (stereo);
        auto engine = makeEngine ({ 8.0f, 2.0f, 0.7f, 0.5f, 0.8f, stereo });
        const std::vector<float> mono = noise (24000, 0.5f, 3);
        Buffer out = { mono, mono };
        render (*engine, out);
        if (stereo)
            EXPECT_GT (maxAbsDifference (out[0], out[1]), 0.05);
        else
            EXPECT_EQ (out[0], out[1]);
    }
}

// lfoDisplay is the triangle mapped to 0..1: 0 at phase 0, 1 at phase 0.5, at Rate cycles per second.
TEST (ChorusEngine, LfoDisplayIsATriangleAtRate)
{
    auto engine = makeEngine ({ 10.0f, 2.0f, 0.5f, 0.0f, 1.0f, true });
    float left = 0.0f, right = 0.0f;
    float* channels[] = { &left, &right };
    double worst = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        engine->process (channels, 2, 1);
        double phase = (i + 1) * 2.0 / kFs;
        phase -= std::floor (phase + 0.5);
        worst = std::max (worst, std::abs (engine->params.lfoDisplay.load() - 2.0 * std::abs (phase)));
    }
    EXPECT_LT (worst, 1.0e-3);
}

TEST (ChorusEngine, ChannelLayoutsMapOntoTheStereoPath)
{
    engine_checks::channelLayoutsMapOntoTheStereoPath ([] { return makeEngine ({ 7.0f, 1.3f, 0.6f, -0.6f, 0.7f, true }); });
}

TEST (ChorusEngine, OutputDoesNotDependOnTheBlockSize)
{
    engine_checks::outputDoesNotDependOnTheBlockSize ([] { return makeEngine ({ 25.0f, 10.0f, 1.0f, 0.9f, 0.6f, true }); });
}

TEST (ChorusEngine, EffectOffPassesAudioUntouchedAndLeavesMetersAndLfoAlone)
{
    engine_checks::effectOffPassesAudioUntouchedAndLeavesMetersAndLfoAlone ([] { return makeEngine ({}); });
}

// Back on: the lines and every filter of the wet path start from silence, while the smoothers
// carry on from where they stood.
TEST (ChorusEngine, LeavingBypassClearsTheWetPathButNotTheSmoothers)
{
    for (const bool bypassInBetween : { false, true })
    {
        SCOPED_TRACE (bypassInBetween ? "with bypass" : "without bypass");
        auto engine = makeEngine ({ 10.0f, 0.0f, 0.0f, 0.0f, 1.0f, true });
        Buffer settle = silence (24000);
        render (*engine, settle);
        Buffer first = silence (512);
        first[0][300] = 1.0f; // in the line, 4 ms before the bypass; 10 ms delay
        first[1][300] = 1.0f;
        render (*engine, first);

        const Buffer after = engine_checks::silenceAfterOptionalBypass (*engine, bypassInBetween);
        if (bypassInBetween)
            EXPECT_LT (std::max (maxAbs (after[0]), maxAbs (after[1])), 1.0e-12);
        else
            EXPECT_GT (maxAbs (after[0]), 0.1);
    }

    // Mix set to 0 while off: the mix smoother glides from its old value instead of jumping.
    auto engine = makeEngine ({ 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, true });
    const Buffer in = { noise (4800, 0.5f, 5), noise (4800, 0.5f, 6) };
    const Buffer out = engine_checks::afterMixZeroedWhileOff (*engine, in);
    EXPECT_GT (maxAbsDifference (out[0], in[0], 0, 10), 0.05);
    EXPECT_LT (maxAbsDifference (out[0], in[0], 2400), 1.0e-6);
}

// A minute of loud noise at the extremes (longest sweep, fastest LFO, full positive or negative
// feedback) stays finite and bounded, and the tail after it holds no subnormal numbers.
TEST (ChorusEngine, ExtremeSettingsWithLoudNoiseStayFiniteAndBounded)
{
    const int n = (int) kFs * 60;
    const Buffer loud = { noise (n, 8.0f, 21), noise (n, 8.0f, 22) };
    for (const float feedback : { 1.0f, -1.0f })
    {
        for (const bool stereo : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "Feedback " << feedback << ", Stereo " << stereo);
            auto engine = makeEngine ({ 25.0f, 10.0f, 1.0f, feedback, 1.0f, stereo });
            const Buffer tail = engine_checks::loudRunThenSilence (*engine, loud, 8.0 * 6.0, (int) kFs * 10);
            EXPECT_LT (maxAbs (tail[0], (int) kFs * 9), 1.0e-3 * maxAbs (tail[0], 0, (int) kFs));
        }
    }
}

// Besides the non-finite samples, ones so loud that the emphasis or the saturation overflows; a sample
// that poisons only the feedback at the block's very end, or still sits in a line as huge finite values,
// is caught as well.
TEST (ChorusEngine, RecoversFromNonFiniteInputAfterOneBlock)
{
    const float inf = std::numeric_limits<float>::infinity();
    const engine_checks::NonFiniteCase cases[] = {
        { "NaN left", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "NaN right", std::numeric_limits<float>::quiet_NaN(), 1 },
        { "+inf left", inf, 0 },
        { "-inf right", -inf, 1 },
        { "overflowing emphasis", 3.0e38f, -1 },
        { "overflowing saturation", 1.0e30f, 0 },
    };
    engine_checks::recoversFromNonFiniteInputAfterOneBlock ([] { return makeEngine ({ 3.0f, 0.0f, 0.0f, 0.8f, 1.0f, true }); },
                                                            cases, 4800, kFs);
}
