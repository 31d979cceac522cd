#pragma once
// What every peer benchmark shares: the same stereo noise as the engine benchmarks, a JUCE buffer
// refilled from it before each block, and the block run as a JUCE plug-in's processBlock runs it
// (denormals flushed for the block: JUCE's building blocks rely on that, ours carry their own guards).
//
// A peer chain is any type with prepare (double sampleRate) and process (juce::AudioBuffer<float>&).

#include <random>

#include <juce_dsp/juce_dsp.h>

#include "bench/BenchUtil.h"

namespace nembra::bench
{
// Uniform noise in -amplitude..amplitude, left then right per sample, from one mt19937 seed: the
// same samples as the engine benchmarks' noiseBlock (amplitude 0.5, seed 1).
inline juce::AudioBuffer<float> noiseBuffer (int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        buffer.setSample (0, i, dist (rng));
        buffer.setSample (1, i, dist (rng));
    }
    return buffer;
}

template <typename Chain>
void runBlock (Chain& chain, juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    chain.process (buffer);
}

// Warms the chain up for `warmUpBlocks` blocks of the input, then times one block per iteration.
template <typename Chain>
void timePeer (benchmark::State& state, Chain& chain, int warmUpBlocks = 200)
{
    const juce::AudioBuffer<float> input = noiseBuffer (kBenchBlock, 0.5f, 1);
    juce::AudioBuffer<float> buffer (2, kBenchBlock);
    for (int i = 0; i < warmUpBlocks; ++i)
    {
        buffer.makeCopyOf (input, true);
        runBlock (chain, buffer);
    }
    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, input, 0, 0, kBenchBlock);
        buffer.copyFrom (1, 0, input, 1, 0, kBenchBlock);
        runBlock (chain, buffer);
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
    }
    setAudioCounters (state);
}

inline juce::dsp::ProcessSpec stereoSpec (double sampleRate) { return { sampleRate, (juce::uint32) kBenchBlock, 2 }; }
inline juce::dsp::ProcessSpec monoSpec (double sampleRate) { return { sampleRate, (juce::uint32) kBenchBlock, 1 }; }
} // namespace nembra::bench
