/*
 * Checks SvfStage's coefficients, shape handling, responses and silent-state behaviour, then
 * ButterworthBank's section table, cutoff limit, eighth-order low-pass response and which sections
 * it runs. Each test reads coefficients and state straight from public fields after each call, and
 * the response tests use one fresh filter per case, so no state carries between cases. Every k and
 * twoR pair in these tables fits twoR = 2 × (1 − k): k 0 gives 2, k 0.5 gives 1, k −5 gives 12 and
 * k 0.9 gives 0.2.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/dsp/ButterworthBank.h"
#include "framework/dsp/SvfStage.h"
#include "framework/dsp/tests/DspTestUtil.h"

TEST (SvfStage, PreparedCoefficients)
{
    SvfStage s;
    EXPECT_NEAR (s.g, 0.071238f, 1.0e-6f);
    EXPECT_EQ (s.cutoffHz, 1000.0f);
    EXPECT_EQ (s.twoR, 2.0f);
    // The denominator is written with twoR = 2, which is the default shape checked just above.
    EXPECT_FLOAT_EQ (s.d, 1.0f / ((s.g + 2.0f) * s.g + 1.0f));

    s.prepare (22050.0f);
    s.setCutoff (12000.0f);
    EXPECT_EQ (s.g, 1.50845f);
    // sqrtG and invSqrtG are kept as reciprocals, so their product must come out at exactly one.
    EXPECT_FLOAT_EQ (s.sqrtG * s.invSqrtG, 1.0f);
}

TEST (SvfStage, ShapeTakesEffectAtNextCutoffOnlyThroughK)
{
    SvfStage s;
    s.setShape (-5.0f, 12.0f);
    EXPECT_EQ (s.twoR, 12.0f);
    // setShape refreshes the cached sum g + twoR as well as twoR itself.
    EXPECT_FLOAT_EQ (s.gPlusTwoR, s.g + 12.0f);
    s.k = 0.5f;
    // setCutoff recomputes twoR from k (0.5 here gives 1) and replaces the 12 that setShape
    // stored, so a shape set directly lasts only until the next cutoff change.
    s.setCutoff (500.0f);
    EXPECT_EQ (s.twoR, 1.0f);
}

TEST (SvfStage, ResponsesAtTheCentre)
{
    const float fs = 48000.0f;
    // output picks the tick result: 0 is the low-pass, 1 the raw band-pass and 2 the normalised
    // band-pass. tol is an absolute gain tolerance.
    struct Case { float k; float hz; float probeHz; int output; float expected; float tol; };
    const Case cases[] = {
        { 0.0f, 1000.0f, 20.0f, 0, 1.0f, 0.01f },       // low-pass passes DC
        { 0.0f, 1000.0f, 16000.0f, 0, 0.0f, 0.02f },    // and stops the top
        { 0.0f, 1000.0f, 1000.0f, 2, 1.0f, 0.02f },     // normalised band-pass: unity at the centre
        { -5.0f, 1000.0f, 1000.0f, 2, 1.0f, 0.02f },    // also for the broad tone shape
        { 0.9f, 1000.0f, 1000.0f, 1, 5.0f, 0.15f },     // raw band-pass: 1 / twoR
    };
    for (const auto& c : cases)
    {
        SvfStage s;
        s.prepare (fs);
        s.k = c.k;
        s.setCutoff (c.hz);
        // The lambda captures s by reference, so the filter's state runs on from sample to sample
        // through the measurement.
        const float gain = measureGain ([&] (float x) {
            const SvfOutputs o = s.tick (x);
            return c.output == 0 ? o.lowpass : c.output == 1 ? o.bandpass : o.bandpassNormalised;
        }, fs, c.probeHz);
        EXPECT_NEAR (gain, c.expected, c.tol) << "k " << c.k << " output " << c.output << " at " << c.probeHz;
    }
}

TEST (SvfStage, StatesCarryTheGuardAndStayNormalInSilence)
{
    SvfStage s;
    s.tick (1.0f);
    // One impulse, then a million silent samples, which is long enough for a plain exponential
    // decay to pass below the normal float range.
    for (int i = 0; i < 1000000; ++i)
        s.tick (0.0f);
    EXPECT_TRUE (std::isnormal (s.s1) || s.s1 == 0.0f);
    // s2 must stay positive and normal and never decay to zero, while s1 may settle at exactly
    // zero.
    EXPECT_TRUE (std::isnormal (s.s2));
    EXPECT_GT (s.s2, 0.0f);
}

TEST (ButterworthBank, SectionTable)
{
    ButterworthBank bank;
    struct Row { float k, twoR; };
    const Row rows[] = { { 0.80491614f, 0.3901677f }, { 0.44444442f, 1.1111112f },
                         { 0.1684683f, 1.6630634f }, { 0.019223273f, 1.9615535f } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (bank.sections[i].k, rows[i].k) << i;
        EXPECT_NEAR (bank.sections[i].twoR, rows[i].twoR, 1.0e-6f) << i;
        // Each section carries eighth-order Butterworth damping, 2·cos((7 − 2i)·π/16). For
        // example, i = 0 gives 2·cos(7π/16) ≈ 0.390.
        EXPECT_NEAR (bank.sections[i].twoR, 2.0f * std::cos ((7 - 2 * i) * 3.14159265f / 16.0f), 2.0e-4f) << i;
        EXPECT_EQ (bank.sections[i].cutoffHz, 1000.0f);
    }
    for (int i = 4; i < 6; ++i)
        EXPECT_EQ (bank.sections[i].twoR, 2.0f) << "unshaped section " << i;
    EXPECT_EQ (bank.nyquist, 22050.0f);
}

TEST (ButterworthBank, CutoffLimitedToNyquist)
{
    ButterworthBank bank;
    // Before prepare the limit is 22050, so 30000 is cut back to it. At 96 kHz the limit is 48000,
    // so 30000 passes unchanged.
    bank.setCutoff (30000.0f);
    for (const auto& section : bank.sections)
        EXPECT_EQ (section.cutoffHz, 22050.0f);
    bank.prepare (96000.0f);
    bank.setCutoff (30000.0f);
    for (const auto& section : bank.sections)
        EXPECT_EQ (section.cutoffHz, 30000.0f);
}

TEST (ButterworthBank, EighthOrderLowpass)
{
    const float fs = 48000.0f;
    struct Case { float probeHz; float expectedDb; float tolDb; };
    // At the cutoff the gain is −3.01 dB. One octave up, the eighth-order magnitude 1/√(1 + 2^16)
    // gives 10·log10(1 + 2^16) ≈ 48.2 dB down.
    const Case cases[] = {
        { 100.0f, 0.0f, 0.1f },
        { 1000.0f, -3.01f, 0.3f },
        { 2000.0f, -48.2f, 1.0f },  // 8th order: 48 dB per octave
    };
    for (const auto& c : cases)
    {
        ButterworthBank bank;
        bank.prepare (fs);
        bank.setCutoff (1000.0f);
        const float gain = measureGain ([&] (float x) { return bank.process (x); }, fs, c.probeHz);
        EXPECT_NEAR (20.0f * std::log10 (gain), c.expectedDb, c.tolDb) << c.probeHz << " Hz";
    }
}

TEST (ButterworthBank, RunsOnlyTheFirstFourSections)
{
    ButterworthBank bank;
    // A single sample of 1 reaches the state of every section that runs, while sections 4 and 5
    // stay at zero.
    bank.process (1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE (bank.sections[i].s2, 0.0f) << i;
    EXPECT_EQ (bank.sections[4].s1, 0.0f);
    EXPECT_EQ (bank.sections[5].s2, 0.0f);
    // clearState zeroes all six sections, whether they run or not.
    bank.clearState();
    for (const auto& section : bank.sections)
        EXPECT_EQ (section.s1 + section.s2, 0.0f);
}
