/*
 * Checks CompressorEngine by driving it directly: a test prepares an engine, writes its parameter
 * atomics, and runs silence so the smoothers settle. It then renders tones, steps, impulses or
 * noise with render or renderMono, and reads envelopeDb, heldPeak, gainReductionDb, the
 * coefficients and the meter atomics. Expected values come from the knee, ratio and make-up
 * arithmetic worked by hand, and from a 1 ms whole-sample look-ahead. They also come from
 * ScalarCompressor, a sample-by-sample form of the signal path that the vectorised engine must
 * match within 1e-6. Whenever a test reuses an engine it calls start again, which prepares the
 * engine and applies the settings anew.
 */
#include "products/compressor/engine/CompressorEngine.h"
#include "products/compressor/engine/SoftClipShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/dsp/tests/EngineChecks.h"
#include "framework/dsp/tests/SignalTools.h"

using nembra::compressor::CompressorEngine;
using namespace signal_tools;

namespace
{
// Test-side parameter set, copied into the engine's atomics by apply. The member order (attack,
// release, threshold, ratio, out, choke, mix) is the order the brace-initialised cases below rely
// on.
struct Settings
{
    float attackMs = 1.0f;
    float releaseMs = 100.0f;
    float thresholdDb = -30.0f;
    float ratioAmount = 0.5f;
    float outDb = 0.0f;
    float chokeDb = 3.0f; // Choke 50 %
    float mix = 1.0f;
};

// Decibels to linear amplitude, computed in double and narrowed to float: -20 dB gives 0.1, and 36
// dB gives about 63.1.
float dbToGain (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }

class CompressorEngineTest : public ::testing::Test
{
protected:
    CompressorEngine engine;

    // Stores every setting and clears bypass, so a test that bypasses the engine must set bypass
    // after calling apply or start.
    static void apply (CompressorEngine& e, const Settings& s)
    {
        e.attackMs.exchange (s.attackMs);
        e.releaseMs.exchange (s.releaseMs);
        e.thresholdDb.exchange (s.thresholdDb);
        e.ratioAmount.exchange (s.ratioAmount);
        e.outDb.exchange (s.outDb);
        e.chokeDb.exchange (s.chokeDb);
        e.mix.exchange (s.mix);
        e.bypassed.exchange (false);
    }

    // Prepared, set, and run on silence until the smoothers have reached their targets.
    static void start (CompressorEngine& e, const Settings& s, double fs = 44100.0)
    {
        e.prepare (fs);
        apply (e, s);
        // 0.2 s of zeros, which is 8820 samples at 44.1 kHz; the buffers are rendered in place and
        // then discarded.
        std::vector<float> l (static_cast<size_t> (fs * 0.2)), r (l.size());
        render (e, l, r);
    }

    // A constant level on both channels; returns the last left output.
    static float steady (CompressorEngine& e, float level, double seconds = 0.5)
    {
        // The length follows the engine's own sampleRate, so the same span covers more samples at
        // higher rates; 0.5 s at 44.1 kHz is 22050 samples.
        std::vector<float> l (static_cast<size_t> (e.sampleRate * seconds), level), r = l;
        render (e, l, r);
        return l.back();
    }
};
} // namespace

// With an infinite ratio the gain reduction shows the knee output itself: 0 below the knee,
// (o + 6)^2 / 24 inside it, o above it (o: level above the threshold).
TEST_F (CompressorEngineTest, SoftKneeAroundTheThreshold)
{
    struct Case
    {
        float levelDb, kneeOutputDb;
    };
    // The threshold stays at -30 dB, so the six levels put o at -6, 0, 6, 10, -10 and 20 dB. At o
    // = 0 the knee gives 36 / 24 = 1.5 dB, and at o = 6 it meets the straight line at 6 dB.
    const Case cases[] = { { -36.0f, 0.0f }, { -30.0f, 1.5f }, { -24.0f, 6.0f }, { -20.0f, 10.0f }, { -40.0f, 0.0f }, { -10.0f, 20.0f } };
    for (const Case& c : cases)
    {
        Settings s;
        s.ratioAmount = 1.0f;
        CompressorEngine e; // prepare keeps the envelope, so every level starts from a new engine
        start (e, s);
        steady (e, dbToGain (c.levelDb));
        EXPECT_NEAR (e.envelopeDb, c.kneeOutputDb, 2.0e-3f) << c.levelDb << " dBFS";
        // With ratio 1 the reduction is the envelope times -1, which is the negated knee output.
        EXPECT_NEAR (e.gainReductionDb.load(), -c.kneeOutputDb, 2.0e-3f) << c.levelDb << " dBFS";
    }
}

TEST_F (CompressorEngineTest, SteadyToneSettlesToRatioReductionAndMakeUp)
{
    struct Case
    {
        float thresholdDb, ratioAmount, outDb;
        float gainReductionDb, makeUpDb;
    };
    // Make-up is the threshold's distance below -6 dB times the ratio, plus Out: 24 × 0.5 = 12, 24
    // × 0.75 + 3 = 21, 0 + 4.5, and 54 × 1 - 2 = 52. Reduction is the -20 dBFS tone's level above
    // the threshold times -ratio, e.g. 10 × -0.5 = -5.
    const Case cases[] = {
        { -30.0f, 0.5f, 0.0f, -5.0f, 12.0f },  // the defaults on a -20 dBFS tone
        { -30.0f, 0.75f, 3.0f, -7.5f, 21.0f }, // 4:1
        { -3.0f, 0.7f, 4.5f, 0.0f, 4.5f },     // threshold above -6 dBFS: Out only
        { -60.0f, 1.0f, -2.0f, -40.0f, 52.0f },
    };
    for (const Case& c : cases)
    {
        Settings s;
        s.thresholdDb = c.thresholdDb;
        s.ratioAmount = c.ratioAmount;
        s.outDb = c.outDb;
        start (engine, s);
        // 0.1 is -20 dBFS; half a second lets the envelope and the make-up smoother reach their
        // targets before the values are read.
        steady (engine, 0.1f);
        EXPECT_NEAR (engine.gainReductionDb.load(), c.gainReductionDb, 0.01f) << c.thresholdDb << " " << c.ratioAmount;
        EXPECT_NEAR (engine.makeUpSmoother.value, c.makeUpDb, 0.01f) << c.thresholdDb << " " << c.ratioAmount;
    }

    // The defaults: ceiling 10 - 30 + 3 = -17 dB, gain 12 - 5 = +7 dB after the clipper.
    start (engine, {});
    // 0.1 over the 0.1413 ceiling is 0.708, which the soft clip bends to about 0.698; multiplied
    // back by 0.1413 and by the +7 dB factor 2.239, that gives 0.2209.
    EXPECT_NEAR (steady (engine, 0.1f), 0.2208500f, 1.0e-4f);
}

TEST_F (CompressorEngineTest, AttackAndReleaseSteps)
{
    Settings s;
    s.attackMs = 0.0f;
    s.releaseMs = 1000.0f;
    s.ratioAmount = 1.0f;
    start (engine, s);
    // A zero attack is clamped to 0.1 ms, which is 4.41 samples at 44.1 kHz, so the coefficient is
    // 1 / 4.41; a 1000 ms release gives 1 / 44100.
    EXPECT_NEAR (engine.attackCoefficient, 0.2268f, 1.0e-4f);
    EXPECT_FLOAT_EQ (engine.releaseCoefficient, 1.0f / 44100.0f);

    // One sample of a -20 dBFS step: the knee says 10 dB, the envelope takes 0.2268 of it.
    std::vector<float> l (1, 0.1f), r (1, 0.1f);
    render (engine, l, r);
    // The silent start left the envelope at zero, so one attack step lands at 0.2268 × 10.
    EXPECT_NEAR (engine.envelopeDb, 10.0f / 4.41f, 1.0e-4f);

    // The longest release falls by 1/44100 of the gap per sample.
    steady (engine, 0.1f, 0.05);
    const float before = engine.envelopeDb;
    std::vector<float> sl (44 + 100, 0.0f), sr = sl; // the 44th silent sample empties the window
    render (engine, sl, sr);
    // Silent samples 44 through 144 are the 101 steps that see an empty window, and each
    // multiplies the envelope by 1 - 1/44100.
    EXPECT_NEAR (engine.envelopeDb, before * std::pow (1.0f - 1.0f / 44100.0f, 101.0f), 1.0e-4f);
}

TEST_F (CompressorEngineTest, LookAheadIsTheWholeMillisecond)
{
    struct Case
    {
        double fs;
        int32_t delay;
    };
    // The delay is the sample rate times 1 ms, truncated: 44.1 becomes 44 and 352.8 becomes 352.
    const Case cases[] = { { 44100.0, 44 }, { 48000.0, 48 }, { 96000.0, 96 }, { 352800.0, 352 } };
    for (const Case& c : cases)
    {
        for (bool bypass : { true, false })
        {
            start (engine, {}, c.fs);
            engine.bypassed.exchange (bypass);
            EXPECT_EQ (engine.getLatencySamples(), c.delay);

            std::vector<float> l (2000, 0.0f), r (2000, 0.0f);
            l[0] = 1.0f;
            r[0] = -0.5f;
            render (engine, l, r);
            // Index of the first nonzero output, i.e. the impulse's arrival. It must match on both
            // channels and in both bypass states, so switching bypass never shifts timing.
            const auto firstL = std::find_if (l.begin(), l.end(), [] (float v) { return v != 0.0f; }) - l.begin();
            const auto firstR = std::find_if (r.begin(), r.end(), [] (float v) { return v != 0.0f; }) - r.begin();
            EXPECT_EQ (firstL, c.delay) << c.fs << " Hz, bypass " << bypass;
            EXPECT_EQ (firstR, c.delay) << c.fs << " Hz, bypass " << bypass;
            if (bypass)
            {
                // While bypassed, the impulse values come through unchanged, only delayed.
                EXPECT_EQ (l[static_cast<size_t> (c.delay)], 1.0f);
                EXPECT_EQ (r[static_cast<size_t> (c.delay)], -0.5f);
            }
        }
    }
}

// The held peak is the maximum of the last L detector values at every sample, ties and all.
TEST_F (CompressorEngineTest, RunningMaximumFollowsTheWindow)
{
    start (engine, {});
    const int32_t windowLength = engine.peakWindow.delayInt;
    ASSERT_EQ (windowLength, 44);

    std::mt19937 rng (31);
    // Seeded, so the sequence and the rescan count are the same on every run.
    std::uniform_int_distribution<int> level (0, 6); // few levels, so equal peaks are common
    std::uniform_int_distribution<int> burst (0, 120);
    std::vector<float> detector;
    int rescans = 0;
    for (int i = 0; i < 20000; ++i)
    {
        // About one sample in 121 is full scale and the rest are at most 0.1. A large peak
        // therefore leaves the window 44 samples later, and the held value must drop.
        const float scale = burst (rng) == 0 ? 1.0f : 0.1f;
        float l = scale * static_cast<float> (level (rng)) / 6.0f;
        float r = scale * static_cast<float> (level (rng)) / 6.0f * (i % 2 == 0 ? -1.0f : 1.0f);
        detector.push_back (std::max (std::fabs (l), std::fabs (r)));
        const float before = engine.heldPeak;
        float* channels[] = { &l, &r };
        engine.process (channels, 2, 1);

        // Before 44 values exist, the window also holds zeros from the silent start; these cannot
        // raise the maximum, so the shorter prefix gives the same result.
        const size_t from = detector.size() > static_cast<size_t> (windowLength) ? detector.size() - static_cast<size_t> (windowLength) : 0;
        const float expected = *std::max_element (detector.begin() + static_cast<std::ptrdiff_t> (from), detector.end());
        ASSERT_EQ (engine.heldPeak, expected) << "sample " << i;
        // A drop in heldPeak means its maximum left the window. More than 100 drops shows the
        // falling path is exercised, not only the rising one.
        rescans += engine.heldPeak < before ? 1 : 0;
    }
    EXPECT_GT (rescans, 100);
}

TEST_F (CompressorEngineTest, BypassOnlyDelaysAndLeavesTheMetersAlone)
{
    start (engine, {});
    engine.bypassed.exchange (true);
    for (auto* p : { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR })
        p->exchange (0.0f);

    const std::vector<float> x = noise (5000, 0.9f, 3), xr = noise (5000, 0.9f, 4);
    std::vector<float> l = x, r = xr;
    render (engine, l, r);
    // The output must be the input delayed by exactly 44 samples, bit for bit; the first 44
    // outputs are skipped.
    for (size_t i = 44; i < x.size(); ++i)
    {
        ASSERT_EQ (l[i], x[i - 44]) << i;
        ASSERT_EQ (r[i], xr[i - 44]) << i;
    }
    // While bypassed, the reduction must read exactly zero and the meters, zeroed beforehand, must
    // stay at zero.
    EXPECT_EQ (engine.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (engine.inputPeakL.load(), 0.0f);
    EXPECT_EQ (engine.outputPeakR.load(), 0.0f);
}

TEST_F (CompressorEngineTest, SwitchingOnRestartsTheEnvelope)
{
    Settings s;
    s.attackMs = 5.0f;
    start (engine, s);
    // 0.5 is about -6 dBFS, 24 dB over the -30 dB threshold, so the envelope heads for 24 dB.
    steady (engine, 0.5f);
    ASSERT_GT (engine.envelopeDb, 20.0f);

    engine.bypassed.exchange (true);
    steady (engine, 0.5f, 0.05);
    EXPECT_GT (engine.envelopeDb, 20.0f) << "the envelope stands still while bypassed";

    engine.bypassed.exchange (false);
    std::vector<float> l (1, 0.5f), r (1, 0.5f);
    render (engine, l, r);
    EXPECT_EQ (engine.heldPeak, 0.5f);
    const float y = 6.0206f * std::log2 (0.5f) + 30.0f; // above the knee: y = o
    // The envelope is exactly one attack step from zero towards y = 23.98 dB. So switching the
    // effect on restarted the envelope rather than continuing from the held 24 dB.
    EXPECT_NEAR (engine.envelopeDb, engine.attackCoefficient * y, 1.0e-4f);
}

TEST_F (CompressorEngineTest, SilenceGivesSilenceAndNoGainReduction)
{
    start (engine, {});
    for (auto* p : { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR })
        p->exchange (0.0f);
    std::vector<float> l (44100, 0.0f), r (44100, 0.0f);
    render (engine, l, r);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ (l[i], 0.0f);
        ASSERT_EQ (r[i], 0.0f);
    }
    // A tolerance instead of exact zero, because the envelope may carry a vanishing positive
    // residue.
    EXPECT_NEAR (engine.gainReductionDb.load(), 0.0f, 1.0e-12f);
    EXPECT_EQ (engine.heldPeak, 0.0f);
    for (auto* p : { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR })
        EXPECT_EQ (p->load(), 0.0f);
}

TEST_F (CompressorEngineTest, MonoBufferMatchesTheLeftOfAnEqualStereoPair)
{
    CompressorEngine stereo;
    start (stereo, {});
    start (engine, {});
    const std::vector<float> x = noise (20000, 0.8f, 7);
    std::vector<float> mono = x, l = x, r = x;
    renderMono (engine, mono);
    render (stereo, l, r);
    // The mono path must give samples bit-identical to the left channel of an equal stereo pair,
    // and must report equal left and right meters.
    EXPECT_EQ (mono, l);
    EXPECT_EQ (engine.outputPeakR.load(), engine.outputPeakL.load());
    EXPECT_EQ (engine.inputPeakR.load(), engine.inputPeakL.load());
    EXPECT_GT (engine.outputPeakL.load(), 0.0f);
}

TEST_F (CompressorEngineTest, ExtremeSettingsWithLoudNoiseStayFiniteAndBounded)
{
    // Rows combine the lowest threshold, zero attack, the largest Out and choke, ratios of 0, 0.3
    // and 1, and mixes of 0, 0.5 and 1.
    const Settings extremes[] = {
        { 0.0f, 10.0f, -60.0f, 1.0f, 24.0f, 12.0f, 1.0f },
        { 0.0f, 10.0f, -60.0f, 0.0f, 24.0f, 12.0f, 1.0f },
        { 10.0f, 1000.0f, 0.0f, 1.0f, -24.0f, -6.0f, 1.0f },
        { 0.0f, 1000.0f, -60.0f, 1.0f, 24.0f, -6.0f, 0.5f },
        { 0.0f, 10.0f, -60.0f, 0.3f, 24.0f, 12.0f, 0.0f },
    };
    constexpr float amplitude = 100.0f;
    // The wet signal stays under ceiling times gain, at most peak + 12 dB + 24 dB.
    const float bound = amplitude * dbToGain (36.0) * 1.01f;
    constexpr size_t chunk = 48000;
    for (const Settings& s : extremes)
    {
        start (engine, s, 48000.0);
        float worst = 0.0f;
        for (int second = 0; second < 60; ++second)
        {
            // Seconds 3, 10, 17 and so on are nearly silent.
            const float level = second % 7 == 3 ? 1.0e-4f : amplitude; // loud, with quiet holes to release into
            std::vector<float> l = noise ((int) chunk, level, 200u + static_cast<unsigned> (second)), r = l;
            // The right channel is the left one reversed, so the channels differ but have the same
            // level.
            std::reverse (r.begin(), r.end());
            render (engine, l, r);
            for (size_t i = 0; i < chunk; ++i)
                worst = std::max ({ worst, std::fabs (l[i]), std::fabs (r[i]) });
        }
        EXPECT_TRUE (std::isfinite (worst) && std::isfinite (engine.envelopeDb));
        EXPECT_LE (worst, bound) << "threshold " << s.thresholdDb << " ratio " << s.ratioAmount;
    }
}

TEST_F (CompressorEngineTest, RecoversFromNonFiniteInputByTheNextBlock)
{
    // Both the active and the bypassed path receive the bad block. The effect is then switched on,
    // so recovery is judged while compressing.
    for (bool bypass : { false, true })
    {
        start (engine, {});
        engine.bypassed.exchange (bypass);
        Buffer block = engine_checks::nonFiniteNoiseBlock();
        render (engine, block);

        engine.bypassed.exchange (false);
        const auto after = engine_checks::noiseAfterNonFinite (engine);
        ASSERT_EQ (after.firstNonFinite, -1) << "bypass " << bypass;
        EXPECT_TRUE (std::isfinite (engine.envelopeDb) && std::isfinite (engine.gainReductionDb.load()));
        // A reduction below -1 dB shows the envelope is finite and following the noise again.
        EXPECT_LT (engine.gainReductionDb.load(), -1.0f) << "compressing again";
        EXPECT_GT (after.energy, 1.0f);
    }
}

namespace
{
// The signal path one sample at a time, as plainly as it reads: the window maximum taken whole,
// the library's log2 and exp2, and the correctly rounded scalar shape. Stereo, effect on.
struct ScalarCompressor
{
    // The window length is 1 ms truncated, like the engine's. Each delay line is set to 1 ms of
    // samples, and the three smoothers are prepared with 100.
    explicit ScalarCompressor (double fs)
    {
        const float rate = static_cast<float> (fs);
        window.assign (static_cast<size_t> (std::floor (rate * 0.001f)), 0.0f);
        for (DelayLine* line : { &lineL, &lineR })
        {
            line->prepare (rate, 0.001f);
            line->setDelay (line->sampleRate * 0.001f);
        }
        for (OnePoleSmoother* s : { &threshold, &ratio, &makeUp })
            s->prepare (rate, 100.0f);
        sampleRate = rate;
    }

    void process (const Settings& s, std::vector<float>& l, std::vector<float>& r)
    {
        // Make-up target, constant for the whole call; for example threshold -30, ratio 0.5 and
        // Out 0 give 12 dB.
        const float g = std::max (-6.0f - s.thresholdDb, 0.0f) * s.ratioAmount + s.outDb;
        // Times below 0.1 ms are raised to it and the coefficient is capped at 1, so one step
        // never overshoots its target.
        const float attack = std::min (1.0f / (std::max (s.attackMs * 0.001f, 0.0001f) * sampleRate), 1.0f);
        const float release = std::min (1.0f / (std::max (s.releaseMs * 0.001f, 0.0001f) * sampleRate), 1.0f);
        for (size_t i = 0; i < l.size(); ++i)
        {
            // The threshold smoother steps first, so the knee and the ceiling use the same
            // smoothed value.
            const float ts = threshold.step (s.thresholdDb);
            // Drops the oldest detector value and appends the newest; the maximum is then taken
            // over the whole window each sample.
            std::rotate (window.begin(), window.begin() + 1, window.end());
            window.back() = std::max (std::fabs (l[i]), std::fabs (r[i]));
            const float peak = std::max (0.0f, *std::max_element (window.begin(), window.end()));

            // 6.0206 turns log2 into dB. Adding 6 shifts o by half the 12 dB knee, so the knee
            // spans o from -6 to +6.
            const float over = 6.0206f * std::log2 (peak) - ts + 6.0f;
            const float k = std::max (over, 0.0f) * 0.16666667f;
            const float q = std::min (k, 2.0f) * 0.25f;
            const float y = (k - (q - q * q) * 4.0f) * 6.0f;
            const float d = y - envelope;
            // Attack applies when the target is above the envelope and release otherwise. The
            // 1e-18 added each sample keeps the decaying envelope off subnormal values.
            envelope = (d > 0.0f ? attack : release) * d + 1.0e-18f + envelope;

            // 0.1660964 turns dB into a power of two. The ceiling h lies at envelope + threshold +
            // choke dB.
            const float h = std::exp2 ((envelope + ts + s.chokeDb) * 0.1660964f);
            const float gr = envelope * ratio.step (-s.ratioAmount);
            const float gain = std::exp2 ((makeUp.step (g) + gr) * 0.1660964f);
            const float nL = lineL.tickWhole (l[i]), nR = lineR.tickWhole (r[i]);
            // The soft clip's output stays within ±1, so dividing by h, clipping and multiplying
            // back bounds the wet magnitude by h times gain.
            const float wetL = nembra::compressor::shape::softClip (nL / h) * h * gain;
            const float wetR = nembra::compressor::shape::softClip (nR / h) * h * gain;
            // The dry part is the delayed input, so dry and wet stay aligned.
            l[i] = (1.0f - s.mix) * nL + s.mix * wetL;
            r[i] = (1.0f - s.mix) * nR + s.mix * wetR;
        }
    }

    std::vector<float> window;
    DelayLine lineL, lineR;
    OnePoleSmoother threshold, ratio, makeUp;
    float sampleRate = 44100.0f, envelope = 0.0f;
};
} // namespace

// The engine works the shape and the two exp2 four values at a time in float lanes: its output
// stays within 1e-6 of the scalar form (relative where the output exceeds 1) over settings,
// rates, block lengths (odd ones leave short last groups), levels that drive the clipper hard,
// and make-up and Out that lift the output well above 1.
TEST_F (CompressorEngineTest, FollowsTheScalarFormWithinRounding)
{
    struct Case
    {
        Settings settings;
        double fs;
        int32_t block;
        float amplitude;
    };
    // Block lengths of 97, 33, 1 and 63 leave groups shorter than four at the block ends.
    const Case cases[] = {
        { {}, 44100.0, 512, 0.5f },
        { { 0.0f, 10.0f, -60.0f, 1.0f, 0.0f, 12.0f, 1.0f }, 48000.0, 97, 1.0f },
        { { 10.0f, 1000.0f, -6.0f, 0.25f, 0.0f, -6.0f, 0.5f }, 96000.0, 33, 0.9f },
        { { 0.3f, 50.0f, -40.0f, 0.75f, -12.0f, -6.0f, 0.7f }, 22050.0, 1, 1.0f },
        { { 2.0f, 200.0f, -20.0f, 0.9f, 6.0f, 0.0f, 1.0f }, 44100.0, 63, 0.05f },
        { { 1.0f, 100.0f, -30.0f, 0.5f, 24.0f, 12.0f, 1.0f }, 44100.0, 64, 1.0f },
        { { 5.0f, 500.0f, -60.0f, 0.0f, 24.0f, -6.0f, 0.8f }, 48000.0, 100, 2.0f },
    };
    for (const Case& c : cases)
    {
        CompressorEngine subject;
        subject.prepare (c.fs);
        apply (subject, c.settings);
        ScalarCompressor reference (c.fs);

        std::vector<float> l = noise (static_cast<int> (c.fs * 0.3), c.amplitude, 3);
        std::vector<float> r = noise ((int) l.size(), c.amplitude, 4);
        // Only the second half of the left channel is made quiet.
        for (size_t i = l.size() / 2; i < l.size(); ++i)
            l[i] *= 0.01f; // a quiet stretch: the clipper nearly linear, the envelope releasing
        std::vector<float> refL = l, refR = r;
        render (subject, l, r, c.block);
        reference.process (c.settings, refL, refR);

        float worst = 0.0f, largest = 0.0f;
        for (size_t i = 0; i < l.size(); ++i)
        {
            // The error is absolute while the reference is within ±1, and relative beyond that.
            worst = std::max ({ worst, std::fabs (l[i] - refL[i]) / std::max (1.0f, std::fabs (refL[i])),
                                std::fabs (r[i] - refR[i]) / std::max (1.0f, std::fabs (refR[i])) });
            largest = std::max ({ largest, std::fabs (refL[i]), std::fabs (refR[i]) });
        }
        EXPECT_LE (worst, 1.0e-6f) << c.fs << " Hz, block " << c.block;
        // Rules out a case that passes only because both outputs are near silence.
        EXPECT_GT (largest, 0.01f) << "the case makes a signal";
    }
}

// The same over a mono buffer: four neighbouring samples share the float lanes.
TEST_F (CompressorEngineTest, MonoFollowsTheScalarFormWithinRounding)
{
    const Settings s { 0.5f, 80.0f, -36.0f, 0.8f, 0.0f, -3.0f, 0.9f };
    for (int32_t block : { 512, 5, 130 })
    {
        CompressorEngine subject;
        subject.prepare (48000.0);
        apply (subject, s);
        ScalarCompressor reference (48000.0);

        std::vector<float> mono = noise (14400, 0.8f, 9);
        std::vector<float> refL = mono, refR = mono;
        renderMono (subject, mono, block);
        reference.process (s, refL, refR);
        float worst = 0.0f;
        for (size_t i = 0; i < mono.size(); ++i)
            worst = std::max (worst, std::fabs (mono[i] - (refR[i] + refL[i]) * 0.5f));
        EXPECT_LE (worst, 1.0e-6f) << "block " << block;
    }
}
