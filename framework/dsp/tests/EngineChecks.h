#pragma once
// Checks that hold for more than one engine, each run by a test of the engine's own suite.
//   The stereo engines (chorus, Spindra): a factory `makeEngine ()` gives a prepared engine with the
//   test's settings; the engine has process, numInputChannels, params.bypassed, params.lfoDisplay and
//   the meter peaks.
//   The engines with a latency line (crusher, compressor): a block that carries non-finite samples and
//   the noise that follows it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "framework/dsp/tests/SignalTools.h"

namespace engine_checks
{
using signal_tools::Buffer;

// A new engine with the settings applied, then prepared, as after the processor's prepareToPlay.
template <typename Engine, typename Settings, typename Apply>
std::unique_ptr<Engine> preparedEngine (const Settings& settings, double fs, Apply&& apply)
{
    auto engine = std::make_unique<Engine>();
    apply (*engine, settings);
    engine->prepare (fs);
    return engine;
}

// One-channel buffers, a processor with one input channel, and buffers with extra channels all come
// down to the two-channel engine fed with the right pair: both its sides on channels 0 and 1, or their
// mean on channel 0 with the other channels left alone; the meters show what was written.
template <typename MakeEngine>
void channelLayoutsMapOntoTheStereoPath (MakeEngine&& makeEngine)
{
    using namespace signal_tools;
    struct Case
    {
        const char* name;
        int bufferChannels;
        int inputChannels;
        bool rightFromChannel1; // else both sides read channel 0
        bool meanOnChannel0;    // else channel 0 and 1 get left and right
    };
    const Case cases[] = {
        { "mono buffer", 1, 1, false, true },
        { "mono buffer, two inputs reported", 1, 2, false, true },
        { "stereo buffer, one input", 2, 1, false, false },
        { "three channels", 3, 2, true, true },
        { "three channels, one input", 3, 1, false, true },
    };
    constexpr int n = 6000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Buffer in;
        for (int ch = 0; ch < c.bufferChannels; ++ch)
            in.push_back (noise (n, 0.5f, 10u + (unsigned) ch));

        auto engine = makeEngine();
        engine->numInputChannels = c.inputChannels;
        Buffer out = in;
        render (*engine, out);

        auto reference = makeEngine();
        Buffer pair = { in[0], c.rightFromChannel1 ? in[1] : in[0] };
        render (*reference, pair);

        if (c.meanOnChannel0)
        {
            std::vector<float> mean ((size_t) n);
            for (size_t i = 0; i < mean.size(); ++i)
                mean[i] = (pair[0][i] + pair[1][i]) * 0.5f;
            EXPECT_EQ (out[0], mean);
            for (int ch = 1; ch < c.bufferChannels; ++ch)
                EXPECT_EQ (out[(size_t) ch], in[(size_t) ch]);
            const float peak = (float) maxAbs (mean);
            EXPECT_EQ (engine->outputPeakL.load(), peak);
            EXPECT_EQ (engine->outputPeakR.load(), peak);
        }
        else
        {
            EXPECT_EQ (out[0], pair[0]);
            EXPECT_EQ (out[1], pair[1]);
            EXPECT_EQ (engine->outputPeakL.load(), (float) maxAbs (pair[0]));
            EXPECT_EQ (engine->outputPeakR.load(), (float) maxAbs (pair[1]));
        }
        EXPECT_EQ (engine->inputPeakL.load(), (float) maxAbs (in[0]));
        EXPECT_EQ (engine->inputPeakR.load(), (float) maxAbs (c.rightFromChannel1 ? in[1] : in[0]));
    }
}

template <typename MakeEngine>
void outputDoesNotDependOnTheBlockSize (MakeEngine&& makeEngine)
{
    using namespace signal_tools;
    const Buffer in = stereoNoise (20000);
    Buffer reference = in;
    auto whole = makeEngine();
    render (*whole, reference, 20000);
    for (const int block : { 1, 37, 512, 4096 })
    {
        SCOPED_TRACE (block);
        auto engine = makeEngine();
        Buffer out = in;
        render (*engine, out, block);
        EXPECT_EQ (out, reference);
    }
}

template <typename MakeEngine>
void effectOffPassesAudioUntouchedAndLeavesMetersAndLfoAlone (MakeEngine&& makeEngine)
{
    using namespace signal_tools;
    auto engine = makeEngine();
    Buffer warmUp = stereoNoise (2000);
    render (*engine, warmUp);
    engine->inputPeakL.exchange (0.0f);
    engine->outputPeakR.exchange (0.0f);
    const float lfo = engine->params.lfoDisplay.load();

    engine->params.bypassed.exchange (true);
    const Buffer in = stereoNoise (3000);
    Buffer out = in;
    render (*engine, out);

    EXPECT_EQ (out, in);
    EXPECT_EQ (engine->inputPeakL.load(), 0.0f);
    EXPECT_EQ (engine->outputPeakR.load(), 0.0f);
    EXPECT_EQ (engine->params.lfoDisplay.load(), lfo);
}

// 1024 samples of silence through the engine, returned; with `bypassInBetween` after one block of 512
// with the effect off, which comes back on for them.
template <typename Engine>
Buffer silenceAfterOptionalBypass (Engine& engine, bool bypassInBetween)
{
    using namespace signal_tools;
    if (bypassInBetween)
    {
        engine.params.bypassed.exchange (true);
        Buffer off = silence (512);
        render (engine, off);
        engine.params.bypassed.exchange (false);
    }
    Buffer after = silence (1024);
    render (engine, after);
    return after;
}

// Half a second of noise, then the effect off for a block while Mix is set to 0, and on again: `in`
// through the engine, returned.
template <typename Engine>
Buffer afterMixZeroedWhileOff (Engine& engine, Buffer in)
{
    using namespace signal_tools;
    Buffer warmUp = stereoNoise (24000);
    render (engine, warmUp);
    engine.params.bypassed.exchange (true);
    Buffer off = stereoNoise (512);
    render (engine, off);
    engine.params.mix.exchange (0.0f);
    engine.params.bypassed.exchange (false);
    render (engine, in);
    return in;
}

// Loud input through the engine, every output sample finite and below `bound`, then `tailLength`
// samples of silence, which must hold no subnormal number. Returns the tail for the test's own decay.
template <typename Engine>
Buffer loudRunThenSilence (Engine& engine, const Buffer& loud, double bound, int tailLength)
{
    using namespace signal_tools;
    Buffer out = loud;
    render (engine, out);
    for (const auto& channel : out)
    {
        EXPECT_TRUE (allFinite (channel));
        EXPECT_LT (maxAbs (channel), bound);
    }
    Buffer tail = silence (tailLength);
    render (engine, tail);
    EXPECT_FALSE (anySubnormal (tail[0]) || anySubnormal (tail[1]));
    return tail;
}

struct NonFiniteCase
{
    const char* name;
    float value;
    int channel; // -1: both
};

// A block carrying a non-finite sample (or one that overflows on the way) may come out broken, but the
// engine clears its lines and filters at the end of it: the next block is finite again and still sounds.
// Every position in the block is tried, so the bad sample is also caught while it still sits in a line.
template <typename MakeEngine, size_t count>
void recoversFromNonFiniteInputAfterOneBlock (MakeEngine&& makeEngine, const NonFiniteCase (&cases)[count], int warmUpLength,
                                              double fs)
{
    using namespace signal_tools;
    const Buffer warmUp = stereoNoise (warmUpLength);
    const Buffer tone = { sine (2400, 1000.0, fs, 0.5f), sine (2400, 1000.0, fs, 0.5f) };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int index = 0; index < 512; ++index)
        {
            auto engine = makeEngine();
            Buffer block = warmUp;
            render (*engine, block);
            block = stereoNoise (512);
            for (int ch = 0; ch < 2; ++ch)
                if (c.channel < 0 || c.channel == ch)
                    block[(size_t) ch][(size_t) index] = c.value;
            render (*engine, block);

            Buffer next = tone;
            render (*engine, next);
            for (const auto& channel : next)
            {
                ASSERT_TRUE (allFinite (channel)) << "bad sample at " << index;
                ASSERT_GT (maxAbs (channel, 1200), 0.1) << "bad sample at " << index;
            }
        }
    }
}

// 512 samples of noise on both channels with a NaN late on the left (so that the lines still hold it
// at the block's end) and an infinity on the right.
inline Buffer nonFiniteNoiseBlock()
{
    std::vector<float> l = signal_tools::noise (512, 0.5f, 23), r = l;
    l[500] = std::numeric_limits<float>::quiet_NaN();
    r[300] = std::numeric_limits<float>::infinity();
    return { l, r };
}

struct AfterNonFinite
{
    int firstNonFinite; // -1: none
    float energy;       // of the left output
};

// 8192 samples of noise, the same on both channels, through the engine after such a block.
template <typename Engine>
AfterNonFinite noiseAfterNonFinite (Engine& engine)
{
    std::vector<float> l = signal_tools::noise (8192, 0.5f, 29), r = l;
    signal_tools::render (engine, l, r);
    AfterNonFinite result { -1, 0.0f };
    for (size_t i = 0; i < l.size(); ++i)
    {
        if (result.firstNonFinite < 0 && ! (std::isfinite (l[i]) && std::isfinite (r[i])))
            result.firstNonFinite = (int) i;
        result.energy += l[i] * l[i];
    }
    return result;
}
} // namespace engine_checks
