#pragma once
// What every peer benchmark shares: the same stereo noise as the engine benchmarks, a JUCE buffer
// refilled from it before each block, and the block run as a JUCE plug-in's processBlock runs it
// (denormals flushed for the block: JUCE's building blocks rely on that, ours carry their own guards).
//
// A peer chain is any type with prepare (double sampleRate) and process (juce::AudioBuffer<float>&).

#include <juce_dsp/juce_dsp.h>

#include "bench/AudioBench.h"
#include "bench/JuceBench.h"

namespace nembra::bench
{
template <typename Chain>
void runBlock (Chain& chain, juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    chain.process (buffer);
}

// Prepares the chain at the benchmark rate, warms it up for `warmUpBlocks` blocks of the noise, then
// times one block per iteration.
template <typename Chain>
void timePeer (benchmark::State& state, Chain& chain, int warmUpBlocks = 200)
{
    chain.prepare (kBenchRate);
    const juce::AudioBuffer<float> input = noiseBuffer (kBenchBlock, 0.5f, 1);
    juce::AudioBuffer<float> buffer (2, kBenchBlock);
    timeBlocks (state, warmUpBlocks, [&]
    {
        buffer.copyFrom (0, 0, input, 0, 0, kBenchBlock);
        buffer.copyFrom (1, 0, input, 1, 0, kBenchBlock);
        runBlock (chain, buffer);
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
    });
}

inline juce::dsp::ProcessSpec stereoSpec (double sampleRate) { return { sampleRate, (juce::uint32) kBenchBlock, 2 }; }
inline juce::dsp::ProcessSpec monoSpec (double sampleRate) { return { sampleRate, (juce::uint32) kBenchBlock, 1 }; }
} // namespace nembra::bench
