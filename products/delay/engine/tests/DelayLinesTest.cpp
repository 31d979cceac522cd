#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "products/delay/engine/BbdLine.h"
#include "products/delay/engine/TapeLine.h"

TEST (BbdLine, ClockAndCutoffFollowTheDelay)
{
    struct Case { float fs; int32_t stages; float seconds; float clockHz; float cutoffHz; };
    const Case cases[] = {
        { 44100.0f, 4096, 0.5f, 8192.0f, 3443.9f },
        { 44100.0f, 32768, 0.1f, 327680.0f, 22050.0f }, // limited to Nyquist
        { 48000.0f, 1024, 0.0f, 204800.0f, 24000.0f },  // below 5 ms: as 5 ms
        { 48000.0f, 1024, 0.005f, 204800.0f, 24000.0f },
        { 48000.0f, 2048, 4.0f, 512.0f, 215.2448f },
    };
    BbdLine line;
    for (const auto& c : cases)
    {
        line.prepare (c.fs, c.stages);
        line.setDelay (c.seconds);
        EXPECT_FLOAT_EQ (line.clockHz, c.clockHz) << c.stages << " stages, " << c.seconds << " s";
        EXPECT_FLOAT_EQ (line.clockPerSample, c.clockHz / c.fs);
        for (const auto* bank : { &line.inputFilter, &line.outputFilter })
            for (const auto& section : bank->sections)
                EXPECT_NEAR (section.cutoffHz, c.cutoffHz, 0.05f) << c.stages << " stages, " << c.seconds << " s";
    }
}

TEST (BbdLine, PrepareLeavesTheBanksAt1000HzUntilTheNextDelay)
{
    BbdLine line;
    line.prepare (48000.0f, 4096);
    EXPECT_FLOAT_EQ (line.clockHz, 8192.0f);
    EXPECT_EQ (line.inputFilter.sections[0].cutoffHz, 1000.0f);
    line.setDelay (0.5f); // the same time as prepare's must still retune the banks
    EXPECT_NEAR (line.inputFilter.sections[0].cutoffHz, 3443.9f, 0.05f);
    EXPECT_NEAR (line.outputFilter.sections[3].cutoffHz, 3443.9f, 0.05f);
}

TEST (BbdLine, SetStagesLimitsToTheAllocation)
{
    struct Case { int32_t stages; int32_t active; };
    const Case cases[] = { { 1024, 1024 }, { 65536, 32768 }, { 32768, 32768 }, { 4096, 4096 } };
    BbdLine line;
    line.prepare (44100.0f, 32768);
    for (const auto& c : cases)
    {
        line.setDelay (0.25f);
        line.setStages (c.stages);
        EXPECT_EQ (line.activeStages, c.active);
        EXPECT_TRUE (line.empty);
        EXPECT_EQ (line.bucketIndex, 0);
        line.setDelay (0.25f); // same time, new stage count: a new clock
        EXPECT_FLOAT_EQ (line.clockHz, (float) c.active / 0.25f);
    }
}

// Impulse through a freshly emptied line: nothing comes out before the chain has filled, and the
// echo arrives at stages / clock plus the filters' latency.
TEST (BbdLine, ImpulseArrivesAfterTheChainHasFilled)
{
    struct Case { float fs; int32_t stages; float seconds; };
    const Case cases[] = {
        { 48000.0f, 1024, 0.1f },
        { 48000.0f, 4096, 0.5f },
        { 44100.0f, 32768, 0.1f }, // 7.43 clock ticks per sample
        { 48000.0f, 32768, 0.01f }, // 68 per sample
        { 48000.0f, 2048, 1.0f },   // clock below the audio rate
    };
    for (const auto& c : cases)
    {
        BbdLine line;
        line.prepare (c.fs, c.stages);
        line.setDelay (c.seconds);
        const int length = (int) (c.fs * (c.seconds + 0.05f));
        std::vector<float> y ((size_t) length);
        for (int n = 0; n < length; ++n)
            y[(size_t) n] = line.tick (n == 0 ? 1.0f : 0.0f);

        const int fill = (int) std::floor (c.seconds * c.fs);
        int peakAt = 0;
        for (int n = 0; n < length; ++n)
            if (std::abs (y[(size_t) n]) > std::abs (y[(size_t) peakAt]))
                peakAt = n;
        float beforeFill = 0.0f;
        for (int n = 0; n < fill - 1; ++n)
            beforeFill = std::max (beforeFill, std::abs (y[(size_t) n]));

        SCOPED_TRACE (::testing::Message() << c.stages << " stages, " << c.seconds << " s at " << c.fs);
        EXPECT_LT (beforeFill, 1.0e-9f);
        EXPECT_GE (peakAt, fill);
        EXPECT_LE (peakAt, fill + (int) (0.004f * c.fs)) << "latency beyond 4 ms";
        EXPECT_GT (std::abs (y[(size_t) peakAt]), 0.01f);
    }
}

TEST (BbdLine, NoiseStaysSilentUntilTheBucketsHaveFilled)
{
    BbdLine line;
    line.prepare (48000.0f, 4096);
    line.setDelay (0.2f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    float before = 0.0f, after = 0.0f;
    for (int n = 0; n < 48000 / 2; ++n)
    {
        const float y = std::abs (line.tick (noise (rng)));
        if (n < 9600 - 1)
            before = std::max (before, y);
        else if (n > 9600 + 480)
            after = std::max (after, y);
    }
    EXPECT_LT (before, 1.0e-9f);
    EXPECT_GT (after, 0.1f);

    line.clear(); // empties the chain again, the clock stays
    EXPECT_FLOAT_EQ (line.clockHz, 4096.0f / 0.2f);
    for (int n = 0; n < 9000; ++n)
        ASSERT_LT (std::abs (line.tick (noise (rng))), 1.0e-9f) << n;
}

namespace
{
// The bucket brigade one clock tick at a time, each bucket read and then rewritten with its value,
// exactly as the line's steps are written; the line itself keeps its buckets differently (values
// worked out only as they leave when a sample has many ticks) and must give the same floats.
struct TickByTickBbd
{
    std::vector<float> buckets;
    int32_t index = 0;
    bool empty = true;
    float in[4] = {}, out[4] = {};
    float phase = 0.0f;
    ButterworthBank input, output;

    TickByTickBbd (float fs, int32_t stages) : buckets ((size_t) stages)
    {
        input.prepare (fs);
        output.prepare (fs);
    }

    float tick (float x, float clockPerSample, float samplesPerClock, float cutoff)
    {
        input.setCutoff (cutoff);
        output.setCutoff (cutoff);
        const float f = input.process (x);
        in[3] = in[2];
        in[2] = in[1];
        in[1] = in[0];
        in[0] = f;
        phase = phase + clockPerSample;
        while (phase > 1.0f)
        {
            phase = phase - 1.0f;
            out[3] = out[2];
            out[2] = out[1];
            out[1] = out[0];
            out[0] = empty ? 0.0f : buckets[(size_t) index];
            buckets[(size_t) index] = nembra::dsp::hermite (in[0], in[1], in[2], in[3], phase * samplesPerClock);
            if (++index == (int32_t) buckets.size())
            {
                index = 0;
                empty = false;
            }
        }
        return output.process (nembra::dsp::hermite (out[3], out[2], out[1], out[0], phase));
    }
};
} // namespace

// From well under one clock tick per sample to 68, with the delay swept so that the tick count
// crosses between few and many from sample to sample, while the chain fills and after.
TEST (BbdLine, MatchesTheTickByTickChainExactly)
{
    struct Case { float fs; int32_t stages; float seconds; float sweep; };
    const Case cases[] = {
        { 48000.0f, 1024, 0.3f, 0.0f },    // 0.07 ticks per sample
        { 48000.0f, 1024, 0.01f, 0.0f },   // 2.1
        { 48000.0f, 4096, 0.01f, 0.004f }, // 6 .. 14, the delay swinging
        { 44100.0f, 8192, 0.012f, 0.006f },
        { 48000.0f, 16384, 0.01f, 0.0f },  // 34
        { 48000.0f, 32768, 0.01f, 0.0f },  // 68
        { 48000.0f, 32768, 0.05f, 0.045f }, // 7 .. 137 and back
    };
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
    for (const auto& c : cases)
    {
        BbdLine line;
        line.prepare (c.fs, 32768);
        line.setStages (c.stages);
        TickByTickBbd reference (c.fs, c.stages);
        const int length = (int) (c.fs * 2.5f);
        for (int n = 0; n < length; ++n)
        {
            const float seconds = c.seconds + c.sweep * std::sin ((float) n * 6.2831855f * 3.0f / c.fs);
            line.setDelay (seconds);
            const float x = noise (rng);
            const float expected = reference.tick (x, line.clockPerSample, line.samplesPerClock, line.clockHz * BbdLine::kCutoffPerClock);
            ASSERT_EQ (line.tick (x), expected) << c.stages << " stages, " << c.seconds << " s, sample " << n;
        }
    }
}

TEST (TapeLine, ConstantHalfSecondHoldsFromTheFirstSample)
{
    TapeLine tape;
    tape.prepare (48000.0f, 5.0f);
    for (int n = 0; n < 3 * 48000; ++n)
        ASSERT_EQ (tape.advance (0.5f), 0.5f) << n;
    tape.reset();
    EXPECT_EQ (tape.advance (0.5f), 0.5f);
}

TEST (TapeLine, GlidesHalfASecondPerSecondAfterReset)
{
    const float fs = 44100.0f;
    TapeLine tape;
    tape.prepare (fs, 5.0f);
    tape.advance (2.0f); // something before the reset
    tape.reset();
    std::vector<float> d;
    for (int n = 0; n < 3 * (int) fs; ++n)
        d.push_back (tape.advance (1.0f));
    EXPECT_EQ (d[0], 0.5f);
    EXPECT_EQ (d[1], 0.5f);               // the first rate takes effect one sample later
    EXPECT_NEAR (d[2] - d[1], 0.5f / fs, 1.0e-7f);
    EXPECT_NEAR (d[(size_t) (fs / 2)], 0.75f, 1.0e-3f);
    EXPECT_NEAR (d[(size_t) (1.1f * fs)], 1.0f, 1.0e-3f);
    EXPECT_NEAR (d.back(), 1.0f, 1.0e-4f);
    for (size_t n = 1; n < (size_t) fs; ++n)
        ASSERT_GE (d[n], d[n - 1]) << n;
}

TEST (TapeLine, SettlesOnTheNewTargetAfterAChange)
{
    struct Case { float from, to; };
    const Case cases[] = { { 0.5f, 0.2f }, { 0.3f, 2.0f }, { 2.0f, 0.05f }, { 1.0f, 1.5f } };
    for (const auto& c : cases)
    {
        TapeLine tape;
        tape.prepare (48000.0f, 5.0f);
        for (int n = 0; n < 5 * 48000; ++n)
            tape.advance (c.from);
        // The catch-up term lets a long glide overshoot by a few ms, then pulls back at 2 ms/s.
        float d = 0.0f;
        for (int n = 0; n < 10 * 48000; ++n)
            d = tape.advance (c.to);
        EXPECT_NEAR (d, c.to, 2.0e-4f) << c.from << " -> " << c.to;
    }
}

// A drop from a long time to a very short one moves the delay by more than the whole new time in one
// sample; the delay must never go below zero (the history read would wrap to stale targets and the
// transport would run away for good).
TEST (TapeLine, LargeDropNeverGoesBelowZeroAndRecovers)
{
    struct Case { float from, to; };
    const Case cases[] = { { 5.0f, 0.0075f }, { 4.0f, 0.0075f }, { 1.0f, 0.002f }, { 5.0f, 0.002f } };
    for (const auto& c : cases)
    {
        TapeLine tape;
        tape.prepare (48000.0f, 5.0f);
        for (int n = 0; n < 6 * 48000; ++n)
            tape.advance (c.from);
        float lowest = 1.0f, d = 0.0f;
        for (int n = 0; n < 6 * 48000; ++n)
        {
            d = tape.advance (c.to);
            lowest = std::min (lowest, d);
        }
        EXPECT_GE (lowest, 0.0f) << c.from << " -> " << c.to;
        EXPECT_NEAR (d, c.to, 1.0e-4f) << c.from << " -> " << c.to;
    }
}
