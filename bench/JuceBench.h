#pragma once
// What the benchmarks that run juce::AudioBuffer blocks (the peers, the processors) share beside
// bench/AudioBench.h: the engine benchmarks' noise in a two-channel buffer.

#include <juce_audio_basics/juce_audio_basics.h>

#include "bench/BenchUtil.h"

namespace nembra::bench
{
// The samples of noiseBlock (numSamples, amplitude, seed): channel 0 its left side, channel 1 its right.
inline juce::AudioBuffer<float> noiseBuffer (int numSamples, float amplitude, unsigned seed)
{
    const Block noise = noiseBlock (numSamples, amplitude, seed);
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.copyFrom (0, 0, noise.left.data(), numSamples);
    buffer.copyFrom (1, 0, noise.right.data(), numSamples);
    return buffer;
}
} // namespace nembra::bench
