/*
 * Checks the delay engine from the outside: routing gains, what prepare sets, queued tone and type
 * requests, echo timing for each type and for sync, ping-pong alternation, mono buffers, mix and
 * bypass, what clears the lines, bounded feedback, meters, the published LFO value, recovery from
 * non-finite input and the absence of subnormals. Most cases build an engine with makeEngine from
 * a Settings value, drive it with render or renderSilence, and then inspect the output or the
 * engine's public fields. An empty process (nullptr, 0, 0) call makes queued requests take effect
 * without any audio.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "products/delay/engine/tests/EngineTestUtil.h"

// Each echo crosses to the other side at the centre and goes to one side only at the ends.
TEST (DelayEngine, PingPongGains)
{
    // For each row, gainLL + gainLR and gainRL + gainRR follow a pattern. At 0 both pairs total 1.
    // For negative v the first pair stays at 1 and the second falls to 1 + v (-0.75: 0.15625 +
    // 0.09375 = 0.25). For positive v the second pair stays at 1 and the first falls to 1 - v.
    // Every value is a sum of powers of two, so EXPECT_EQ can compare exactly.
    struct Case { float v, ll, lr, rl, rr; };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 1.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f, 0.5f, 0.5f },
        { -1.0f, 0.5f, 0.5f, 0.0f, 0.0f },
        { -0.75f, 0.375f, 0.625f, 0.15625f, 0.09375f },
        { 0.5f, 0.125f, 0.375f, 0.75f, 0.25f },
        { -0.5f, 0.25f, 0.75f, 0.375f, 0.125f },
    };
    DelayEngine engine;
    for (const auto& c : cases)
    {
        engine.setPingPong (c.v);
        EXPECT_EQ (engine.gainLL.load(), c.ll) << c.v;
        EXPECT_EQ (engine.gainLR.load(), c.lr) << c.v;
        EXPECT_EQ (engine.gainRL.load(), c.rl) << c.v;
        EXPECT_EQ (engine.gainRR.load(), c.rr) << c.v;
    }
}

TEST (DelayEngine, PrepareSizesTheLinesAndShapesTheToneFilters)
{
    DelayEngine engine;
    // Checked before prepare: a default-constructed engine already has its lines allocated.
    EXPECT_EQ (engine.lineL.size, 262144);
    engine.prepare (48000.0);
    // After prepare the bucket-brigade lines run all kMaxStages buckets, the last table entry,
    // even though tapeMode starts true.
    EXPECT_EQ (engine.bbdL.activeStages, 32768);
    EXPECT_EQ (engine.tapeR.maxSeconds, 5.0f);
    EXPECT_EQ (engine.toneL.cutoffHz, 666.0f);
    // The tone filters keep the fixed shape kToneTwoR, whatever their centre.
    EXPECT_EQ (engine.toneR.twoR, 12.0f);
    // At Spin 100 % lfoIncrement equals this base: 4 / rate per sample, or 4 phase units per
    // second. The LFO test relies on this rate.
    EXPECT_FLOAT_EQ (engine.lfoBaseIncrement.load(), 4.0f / 48000.0f);
    // The smoothers use 2π · kSmoothingHz / rate, here 2π · 100 / 48000 ≈ 0.01309.
    EXPECT_FLOAT_EQ (engine.smootherMix.coefficient, 6.2831855f / 48000.0f * 100.0f);
}

// setTone and setType only take effect at the start of the next block, on the audio thread.
TEST (DelayEngine, ToneAndTypeAreAppliedByTheNextBlock)
{
    struct Case { float note; float hz; };
    // The expected centres follow the equal-tempered MIDI mapping with note 69 at 440 Hz: 64 gives
    // 440 · 2^(-5/12) ≈ 329.63, and 0 gives about 8.18 Hz. The tolerance is relative, 1e-4 of each
    // frequency.
    const Case cases[] = { { 64.0f, 329.63f }, { 127.0f, 12543.9f }, { 0.0f, 8.1758f }, { 69.0f, 440.0f } };
    DelayEngine engine;
    engine.prepare (kRate);
    for (const auto& c : cases)
    {
        const float before = engine.toneL.cutoffHz;
        engine.setTone (c.note);
        // Until process runs, the request only sits in pendingToneNote, so the filter keeps its
        // previous centre.
        EXPECT_EQ (engine.toneL.cutoffHz, before);
        // An empty block is enough, because the pending requests are taken at the start of
        // process, before any sample is handled.
        engine.process (nullptr, 0, 0);
        EXPECT_NEAR (engine.toneL.cutoffHz, c.hz, c.hz * 1.0e-4f) << c.note;
        EXPECT_EQ (engine.toneR.cutoffHz, engine.toneL.cutoffHz);
        EXPECT_EQ (engine.toneL.twoR, 12.0f);
    }

    struct TypeCase { unsigned int type; bool tape; int32_t stages; };
    // The order tests transitions. Going to 0 sets tapeMode but leaves activeStages at the
    // previous 1024. Then 99 lies past the table and becomes its last entry, 32768.
    const TypeCase types[] = { { 1, false, 1024 }, { 0, true, 1024 }, { 3, false, 4096 }, { 5, false, 16384 },
                               { 6, false, 32768 }, { 2, false, 2048 }, { 99, false, 32768 }, { 4, false, 8192 } };
    for (const auto& t : types)
    {
        engine.setType (t.type);
        engine.process (nullptr, 0, 0);
        EXPECT_EQ (engine.tapeMode, t.tape) << t.type;
        EXPECT_EQ (engine.bbdL.activeStages, t.stages) << t.type;
        EXPECT_EQ (engine.bbdR.activeStages, t.stages) << t.type;
    }
}

// The one table of delay types serves the parameter texts, the editor's list and the engine: each
// name must say what the engine runs for it, and the engine must run what the table says.
TEST (DelayEngine, EachDelayTypeNameSaysWhatTheEngineRuns)
{
    ASSERT_EQ (delayTypes.size(), 7u);
    EXPECT_STREQ (delayTypes[0].name, "Tape Delay");
    EXPECT_EQ (delayTypes[0].stages, 0);
    DelayEngine engine;
    for (size_t i = 1; i < delayTypes.size(); ++i)
    {
        SCOPED_TRACE (delayTypes[i].name);
        // 1024 << (i - 1): i = 1 gives 1024 and i = 6 gives 32768.
        EXPECT_EQ (delayTypes[i].stages, 1024 << (i - 1)); // 1024 to 32768, doubling
        EXPECT_EQ (std::string (delayTypes[i].name), "BBD " + std::to_string (delayTypes[i].stages));
        engine.setType ((unsigned int) i);
        engine.process (nullptr, 0, 0);
        EXPECT_FALSE (engine.tapeMode);
        EXPECT_EQ (engine.bbdL.activeStages, delayTypes[i].stages);
        EXPECT_EQ (engine.bbdR.activeStages, delayTypes[i].stages);
    }
    engine.setType (0);
    engine.process (nullptr, 0, 0);
    EXPECT_TRUE (engine.tapeMode);
    EXPECT_EQ (DelayEngine::kMaxStages, 32768);
}

// An impulse on the left input comes back on the right output (PingPong 0) at the set time.
TEST (DelayEngine, ImpulseReturnsAtTheSetTime)
{
    // ticks count 24 per quarter note, so the time is ticks / 24 · 60 / bpm. For example 24 at 120
    // bpm gives 0.5 s, and 12 at 90 bpm gives 0.5 · 60 / 90 = 1/3 s.
    struct Case { unsigned int type; float timeMs; bool sync; float bpm; float ticks; float expectedSeconds; };
    const Case cases[] = {
        { 0, 100.0f, false, 120.0f, 0.0f, 0.1f },
        { 0, 500.0f, false, 120.0f, 0.0f, 0.5f },
        { 0, 1234.0f, false, 120.0f, 0.0f, 1.234f },
        { 0, 0.0f, true, 120.0f, 24.0f, 0.5f },  // 1/4 at 120 bpm
        { 0, 0.0f, true, 90.0f, 12.0f, 1.0f / 3.0f }, // 1/8 at 90 bpm
        { 1, 500.0f, false, 120.0f, 0.0f, 0.5f },
        { 2, 300.0f, false, 120.0f, 0.0f, 0.3f },
        { 3, 250.0f, false, 120.0f, 0.0f, 0.25f },
        { 4, 200.0f, false, 120.0f, 0.0f, 0.2f },
        { 5, 150.0f, false, 120.0f, 0.0f, 0.15f },
        { 6, 100.0f, false, 120.0f, 0.0f, 0.1f },
        { 6, 0.0f, true, 120.0f, 24.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type " << c.type << ", " << c.expectedSeconds << " s");
        Settings s;
        s.type = c.type;
        s.timeMs = c.timeMs;
        auto engine = makeEngine (s, 0.0f);
        engine->syncOn.store (c.sync);
        engine->syncTicks.store (c.ticks);
        engine->bpm.store (c.bpm);
        renderSilence (*engine, samplesFor (c.expectedSeconds + (c.type == 0 ? 2.5f : 0.3f)));

        Stereo x (samplesFor (c.expectedSeconds + 0.1f));
        x.left[0] = 1.0f;
        render (*engine, x);

        const int expected = samplesFor (c.expectedSeconds);
        // Bucket-brigade types may peak up to 4 ms late because of their filters; the tape path
        // gets one sample.
        const int latency = c.type == 0 ? 1 : samplesFor (0.004f); // the bucket-brigade filters
        const int peakAt = argPeak (x.right, 0, x.size());
        // The Hermite read reaches one sample ahead, so the echo may start one sample early.
        EXPECT_LT (peakIn (x.right, 0, expected - 2), 1.0e-6f) << "nothing before the echo";
        EXPECT_GE (peakAt, expected - 1);
        EXPECT_LE (peakAt, expected + latency);
        EXPECT_GT (std::abs (x.right[(size_t) peakAt]), 0.01f);
        // From sample 1 on, the left output must stay silent: the single echo goes to the right
        // side only.
        EXPECT_LT (peakIn (x.left, 1, x.size()), 1.0e-6f) << "no feedback, nothing on the left";
    }
}

// Echoes alternate between the sides; PingPong chooses where the first one lands and how much enters.
TEST (DelayEngine, PingPongRouting)
{
    struct Case { float pingPong; bool leftInput; char first; float firstGain; };
    // firstGain is the first echo relative to the first case's. At PingPong ±1 the input enters at
    // half gain, matching the 0.5 gains in PingPongGains, and both inputs land on the same side.
    const Case cases[] = {
        { 0.0f, true, 'R', 1.0f },
        { 0.0f, false, 'L', 1.0f },
        { 1.0f, true, 'R', 0.5f },
        { 1.0f, false, 'R', 0.5f },
        { -1.0f, true, 'L', 0.5f },
        { -1.0f, false, 'L', 0.5f },
    };
    // reference is set once, by the first case, and kept across cases, so the order of the cases
    // matters.
    float reference = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "PingPong " << c.pingPong << (c.leftInput ? ", left in" : ", right in"));
        Settings s;
        s.timeMs = 100.0f;
        s.feedback = 0.7f;
        s.pingPong = c.pingPong;
        auto engine = makeEngine (s);
        Stereo x (samplesFor (0.35f));
        (c.leftInput ? x.left : x.right)[0] = 0.01f; // small: the saturation stays linear
        render (*engine, x);

        char expected = c.first;
        for (int echo = 1; echo <= 3; ++echo)
        {
            // Echo n is searched near n · 100 ms, within a window of ±240 samples.
            const int at = samplesFor (0.1f * echo);
            const float l = peakIn (x.left, at - 240, at + 240);
            const float r = peakIn (x.right, at - 240, at + 240);
            const float on = expected == 'L' ? l : r;
            const float off = expected == 'L' ? r : l;
            EXPECT_GT (on, 1.0e-4f) << "echo " << echo;
            // The opposite side must be at least 80 dB lower. This shows each echo lands on one
            // side only, and the switch of expected below shows the next echo changes sides.
            EXPECT_LT (off, on * 1.0e-4f) << "echo " << echo;
            if (echo == 1)
            {
                if (reference == 0.0f)
                    reference = on;
                EXPECT_NEAR (on / reference, c.firstGain, 1.0e-3f);
            }
            expected = expected == 'L' ? 'R' : 'L';
        }
    }
}

// A mono buffer runs the right side on a copy of the left input and writes the average of both sides;
// a stereo buffer with one input channel feeds the left input to both sides.
TEST (DelayEngine, MonoBufferAndMonoInput)
{
    Settings s;
    s.timeMs = 80.0f;
    s.feedback = 0.6f;
    s.pingPong = 0.4f;
    s.spin = 50.0f;
    const Stereo input = noise (samplesFor (0.5f), 0.5f);

    // reference runs a stereo buffer whose right input copies the left. Both mono paths must match
    // it bit for bit.
    auto reference = makeEngine (s);
    Stereo expected = input;
    expected.right = input.left;
    render (*reference, expected);

    auto mono = makeEngine (s);
    std::vector<float> m = input.left;
    for (int start = 0; start < (int) m.size(); start += kBlock)
    {
        float* channels[] = { m.data() + start };
        mono->process (channels, 1, std::min (kBlock, (int) m.size() - start));
    }

    auto monoIn = makeEngine (s);
    // Only the input count changes: the buffer stays stereo, and whatever its right channel holds
    // must have no effect.
    monoIn->numInputChannels.store (1);
    Stereo st = input; // the right channel holds something else, which must be ignored
    render (*monoIn, st);

    for (size_t i = 0; i < m.size(); ++i)
    {
        ASSERT_EQ (m[i], (expected.right[i] + expected.left[i]) * 0.5f) << i;
        ASSERT_EQ (st.left[i], expected.left[i]) << i;
        ASSERT_EQ (st.right[i], expected.right[i]) << i;
    }
    // Without this check, all three paths could pass by being equally silent. After 0.1 s the wet
    // signal must be present.
    EXPECT_GT (peakIn (m, samplesFor (0.1f), (int) m.size()), 0.05f);
}

TEST (DelayEngine, MixZeroGivesTheDryInput)
{
    for (unsigned int type : { 0u, 3u })
    {
        Settings s;
        s.type = type;
        s.mix = 0.0f;
        // High feedback makes any wet leak obvious. wetGain below 1e-15 shows the mix smoother has
        // decayed to practically nothing.
        s.feedback = 0.9f;
        auto engine = makeEngine (s);
        const Stereo input = noise (samplesFor (0.5f), 0.8f);
        Stereo x = input;
        render (*engine, x);
        for (int i = 0; i < x.size(); ++i)
        {
            ASSERT_NEAR (x.left[(size_t) i], input.left[(size_t) i], 1.0e-6f) << "type " << type << " at " << i;
            ASSERT_NEAR (x.right[(size_t) i], input.right[(size_t) i], 1.0e-6f) << "type " << type << " at " << i;
        }
        EXPECT_EQ (engine->dryGain, 1.0f);
        EXPECT_LT (engine->wetGain, 1.0e-15f);
    }
}

TEST (DelayEngine, BypassedBlocksLeaveBufferMetersAndLampAlone)
{
    Settings s;
    s.spin = 70.0f;
    s.feedback = 0.5f;
    auto engine = makeEngine (s);
    Stereo warm = noise (samplesFor (0.3f), 0.6f);
    render (*engine, warm);
    // These values are stored by hand so that any write during the bypassed render would show.
    engine->inputPeakL.store (0.25f);
    engine->outputPeakR.store (0.125f);
    const float peakInR = engine->inputPeakR.load();
    const float lamp = engine->lfoValue.load();
    // The LFO phase is captured too: a bypassed block must not advance it.
    const float phase = engine->lfoPhase;

    engine->bypassed.store (true);
    const Stereo input = noise (samplesFor (0.2f), 0.9f, 3);
    Stereo x = input;
    render (*engine, x);
    EXPECT_EQ (x.left, input.left);
    EXPECT_EQ (x.right, input.right);
    EXPECT_EQ (engine->inputPeakL.load(), 0.25f);
    EXPECT_EQ (engine->inputPeakR.load(), peakInR);
    EXPECT_EQ (engine->outputPeakR.load(), 0.125f);
    EXPECT_EQ (engine->lfoValue.load(), lamp);
    EXPECT_EQ (engine->lfoPhase, phase);
}

// What clears the lines: an echo on its way is gone after leaving bypass, a type change or a reset,
// and survives entering bypass alone or a change of time.
TEST (DelayEngine, WhatClearsTheLines)
{
    // Each case plays the impulse of a 200 ms echo but only 50 ms of audio, so the echo is still
    // inside the line when the action happens. With feedback 0.8, an echo that survives keeps
    // repeating above 0.01 over the next second.
    enum Action { nothing, bypassBlock, sameType, otherType, resetCall, timeChange };
    struct Case { Action action; unsigned int type; unsigned int newType; bool echoSurvives; };
    const Case cases[] = {
        { nothing, 0, 0, true },     { nothing, 2, 2, true },
        { bypassBlock, 0, 0, false }, { bypassBlock, 4, 4, false },
        { sameType, 0, 0, false },   { sameType, 1, 1, false },
        { otherType, 0, 3, false },  { otherType, 3, 0, false }, { otherType, 6, 1, false },
        { resetCall, 0, 0, false },  { resetCall, 5, 5, false },
        { timeChange, 0, 0, true },  { timeChange, 3, 3, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "action " << c.action << ", type " << c.type << " -> " << c.newType);
        Settings s;
        s.type = c.type;
        s.timeMs = 200.0f;
        s.feedback = 0.8f;
        auto engine = makeEngine (s);
        Stereo x (samplesFor (0.05f));
        x.left[0] = 1.0f;
        render (*engine, x);

        switch (c.action)
        {
            case nothing: break;
            case bypassBlock:
                engine->bypassed.store (true);
                // One bypassed block followed by leaving bypass is enough to lose the echo.
                renderSilence (*engine, kBlock);
                engine->bypassed.store (false);
                break;
            case sameType:
            // sameType shows that even setType with the current type clears the lines.
            case otherType: engine->setType (c.newType); break;
            case resetCall: engine->reset(); break;
            // A new time alone keeps the line contents, so the echo still comes back.
            case timeChange: engine->timeMs.store (210.0f); break;
        }
        const Stereo after = renderSilence (*engine, samplesFor (1.0f));
        const float tail = std::max (peakIn (after.left, 0, after.size()), peakIn (after.right, 0, after.size()));
        if (c.echoSurvives)
            EXPECT_GT (tail, 0.01f);
        else
            EXPECT_LT (tail, 1.0e-6f);
    }
}

// Switching to a bucket-brigade type: silence until the new chain has filled. The mix smoother stops a
// few ulps short of 1, so about 5e-6 of the dry input remains.
TEST (DelayEngine, TypeChangeSilencesUntilTheBucketsHaveFilled)
{
    struct Case { unsigned int type; float timeMs; };
    const Case cases[] = { { 3, 500.0f }, { 1, 200.0f }, { 6, 100.0f }, { 0, 500.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type " << c.type << ", " << c.timeMs << " ms");
        Settings s;
        s.timeMs = c.timeMs;
        s.feedback = 0.5f;
        auto engine = makeEngine (s);
        Stereo warm = noise (samplesFor (1.0f), 0.5f);
        render (*engine, warm);
        ASSERT_GT (peakIn (warm.right, 0, warm.size()), 0.05f);

        engine->setType (c.type);
        Stereo x = noise (samplesFor (c.timeMs * 0.001f + 0.1f), 0.5f, 9);
        render (*engine, x);
        const int filled = samplesFor (c.timeMs * 0.001f);
        // The 1e-5 limit leaves room for the roughly 5e-6 of dry input. Stopping at filled - 1
        // allows for the one-sample-early read.
        EXPECT_LT (peakIn (x.right, 0, filled - 1), 1.0e-5f);
        EXPECT_LT (peakIn (x.left, 0, filled - 1), 1.0e-5f);
        // From 10 ms after the lines have filled, the new lines must carry an echo well above that
        // floor.
        EXPECT_GT (peakIn (x.right, filled + samplesFor (0.01f), x.size()), 0.05f);
    }
}

TEST (DelayEngine, FullFeedbackWithLoudNoiseStaysBounded)
{
    for (unsigned int type : { 0u, 1u, 6u })
    {
        Settings s;
        s.type = type;
        s.timeMs = 120.0f;
        // Feedback above 1, input of amplitude 10 and Spin 100 %, held for 60 s: the saturating
        // stages in the feedback paths must keep the output bounded.
        s.feedback = 1.27f;
        s.tone = 80.0f;
        s.spin = 100.0f;
        auto engine = makeEngine (s);
        float peak = 0.0f;
        bool finite = true;
        for (int second = 0; second < 60; ++second)
        {
            Stereo x = noise ((int) kRate, 10.0f, (unsigned) second + 100u);
            render (*engine, x);
            finite = finite && allFinite (x);
            peak = std::max ({ peak, peakIn (x.left, 0, x.size()), peakIn (x.right, 0, x.size()) });
        }
        EXPECT_TRUE (finite) << "type " << type;
        EXPECT_LT (peak, 100.0f) << "type " << type;
        // The lower bound shows the output was not simply silenced while it stayed under 100.
        EXPECT_GT (peak, 1.0f) << "type " << type;
    }
}

TEST (DelayEngine, MeterPeaksAreRaisedAndTaken)
{
    Settings s;
    s.mix = 0.5f;
    s.feedback = 0.3f;
    auto engine = makeEngine (s);
    engine->inputPeakL.exchange (0.0f);
    engine->inputPeakR.exchange (0.0f);
    engine->outputPeakL.exchange (0.0f);
    engine->outputPeakR.exchange (0.0f);

    struct Case { float left, right; float expectedL, expectedR; bool take; };
    // Input peaks are held until taken with exchange, so a later, smaller block cannot lower them.
    // The second row keeps 0.8 and 0.3 from the first. After taking, the third row sees only its
    // own 0.1 and |-0.05|.
    const Case cases[] = {
        { 0.8f, -0.3f, 0.8f, 0.3f, false },
        { 0.1f, 0.2f, 0.8f, 0.3f, true },  // smaller blocks do not lower an untaken peak
        { 0.1f, -0.05f, 0.1f, 0.05f, true },
    };
    for (const auto& c : cases)
    {
        Stereo x = noise (kBlock * 3, 0.01f);
        x.left[100] = c.left;
        x.right[700] = c.right;
        render (*engine, x);
        EXPECT_EQ (engine->inputPeakL.load(), c.expectedL);
        EXPECT_EQ (engine->inputPeakR.load(), c.expectedR);
        const float outL = engine->outputPeakL.exchange (0.0f);
        const float outR = engine->outputPeakR.exchange (0.0f);
        // The output peaks are exchanged each round, so each must equal the peak of this render's
        // output exactly.
        EXPECT_EQ (outL, peakIn (x.left, 0, x.size()));
        EXPECT_EQ (outR, peakIn (x.right, 0, x.size()));
        if (c.take)
        {
            // exchange returns the held peak and leaves 0 behind, which the next load confirms.
            EXPECT_EQ (engine->inputPeakL.exchange (0.0f), c.expectedL);
            EXPECT_EQ (engine->inputPeakL.load(), 0.0f);
            engine->inputPeakR.exchange (0.0f);
        }
    }
}

TEST (DelayEngine, LfoValueIsPublishedAtTheEndOfEachBlock)
{
    // Spin 100 %: one triangle cycle per second; |phase| - 1 rises from -1 to 1 at 0.5 s and falls back.
    struct Case { float seconds; float expected; };
    // Starting from phase 0 at 4 units per second: 0.1 s gives |0.4| - 1 = -0.6, and 0.45 s gives
    // 1.8 - 1 = 0.8. Past 0.5 s the value falls, giving 0.6 at 0.6 s and -0.6 at 0.9 s.
    const Case cases[] = { { 0.1f, -0.6f }, { 0.25f, 0.0f }, { 0.45f, 0.8f }, { 0.6f, 0.6f }, { 0.9f, -0.6f } };
    for (const auto& c : cases)
    {
        DelayEngine engine;
        engine.prepare (kRate);
        engine.setSpin (100.0f);
        renderSilence (engine, samplesFor (c.seconds));
        EXPECT_NEAR (engine.lfoValue.load(), c.expected, 1.0e-3f) << c.seconds << " s";
        // Overwriting with 5, which is out of range, proves the following empty block writes the
        // value again.
        engine.lfoValue.store (5.0f);
        engine.process (nullptr, 0, 0); // an empty block publishes too
        EXPECT_NEAR (engine.lfoValue.load(), c.expected, 1.0e-3f);
    }
}

// A NaN or inf reaching the lines makes the engine clear itself at the end of that block. A huge finite
// input overflows only later, where it leaves a line, and is cleared at the end of that block.
TEST (DelayEngine, RecoversFromNonFiniteInput)
{
    struct Case { unsigned int type; float bad; int nonFiniteBlocksAllowed; };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and inf reach the lines at once, so no non-finite block is allowed afterwards. 1.0e30
    // with feedback 0.9 overflows one echo later, after 50 ms, so one later block may be
    // non-finite.
    const Case cases[] = { { 0, nan, 0 }, { 0, inf, 0 }, { 0, -inf, 0 }, { 2, nan, 0 },
                           { 6, inf, 0 }, { 4, 1.0e30f, 1 }, { 0, 1.0e30f, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "type " << c.type << ", input " << c.bad);
        Settings s;
        s.type = c.type;
        s.timeMs = 50.0f;
        s.feedback = 0.9f;
        s.mix = 0.5f;
        auto engine = makeEngine (s);
        Stereo x = noise (kBlock, 0.5f);
        x.left[200] = c.bad;
        // The bad sample sits in this first block, whose own output is not checked.
        render (*engine, x);

        int nonFiniteBlocks = 0;
        float late = 0.0f;
        for (int block = 0; block < (int) (kRate / kBlock); ++block)
        {
            Stereo y = noise (kBlock, 0.5f, 5u + (unsigned) block);
            render (*engine, y);
            nonFiniteBlocks += allFinite (y) ? 0 : 1;
            // Blocks past 40 must still carry echoes above 0.05: recovery must restore delaying,
            // not mute the engine.
            if (block > 40 && allFinite (y))
                late = std::max (late, peakIn (y.right, 0, kBlock));
        }
        EXPECT_LE (nonFiniteBlocks, c.nonFiniteBlocksAllowed);
        EXPECT_GT (late, 0.05f) << "still delaying";
    }
}

// The guards keep every recursive state and every output sample out of the subnormal range while a
// loud signal dies away (the benchmark runs without flush-to-zero, the host may too).
TEST (DelayEngine, DecayingTailNeverTurnsSubnormal)
{
    // fpclassify reports FP_SUBNORMAL for nonzero values below the smallest normal float.
    auto subnormal = [] (float x) { return std::fpclassify (x) == FP_SUBNORMAL; };
    for (unsigned int type : { 0u, 1u, 6u })
    {
        Settings s;
        s.type = type;
        s.timeMs = 10.0f;
        s.feedback = 0.5f;
        s.mix = 0.5f;
        auto engine = makeEngine (s);
        Stereo loud = noise (samplesFor (0.5f), 1.0f);
        render (*engine, loud);
        int count = 0;
        for (int second = 0; second < 5; ++second)
        {
            Stereo tail = renderSilence (*engine, (int) kRate);
            for (int i = 0; i < tail.size(); ++i)
                count += subnormal (tail.left[(size_t) i]) + subnormal (tail.right[(size_t) i]);
        }
        // Besides the outputs, the recursive states are checked: both tone filters, every section
        // of both filter banks in each bucket-brigade line, and the left delay buffer.
        for (const SvfStage* tone : { &engine->toneL, &engine->toneR })
            count += subnormal (tone->s1) + subnormal (tone->s2);
        for (const BbdLine* line : { &engine->bbdL, &engine->bbdR })
            for (const ButterworthBank* bank : { &line->inputFilter, &line->outputFilter })
                for (const SvfStage& section : bank->sections)
                    count += subnormal (section.s1) + subnormal (section.s2);
        for (int i = 0; i < engine->lineL.size; ++i)
            count += subnormal (engine->lineL.buffer[i]);
        EXPECT_EQ (count, 0) << "type " << type;
    }
}
