#pragma once
// The shape every audio benchmark shares: untimed blocks first (lines filled, smoothers and glides
// settled), then one block per iteration, refilled before it is processed, then the per-sample and
// real-time counters of bench/BenchUtil.h. The engine benchmarks run a Block through an engine with
// the helpers below; the peers (bench/peers/PeerUtil.h) and the processors (bench/ProcessorBench.h)
// run a juce::AudioBuffer through theirs with timeBlocks.

#include <algorithm>

#include "bench/BenchUtil.h"

namespace nembra::bench
{
// Whole blocks in `seconds` of audio at the benchmark rate.
constexpr int blocksIn (double seconds) { return (int) (seconds * kBenchRate / kBenchBlock); }

// Calls processOneBlock `warmUpBlocks` times untimed, then once per iteration.
template <typename ProcessOneBlock>
void timeBlocks (benchmark::State& state, int warmUpBlocks, ProcessOneBlock&& processOneBlock)
{
    for (int i = 0; i < warmUpBlocks; ++i)
        processOneBlock();
    for (auto _ : state)
        processOneBlock();
    setAudioCounters (state);
}

inline void copyBlock (const Block& from, Block& to)
{
    std::copy (from.left.begin(), from.left.end(), to.left.begin());
    std::copy (from.right.begin(), from.right.end(), to.right.begin());
}

// An engine is any type with process (float* const* channels, numChannels, numSamples); with one
// channel it sees the left side only.
template <typename Engine>
void processBlock (Engine& engine, Block& b, int numChannels = 2)
{
    float* channels[] = { b.left.data(), b.right.data() };
    engine.process (channels, numChannels, (int) b.left.size());
}

// The engine on the benchmarks' noise (amplitude 0.5, seed 1): `warmUpBlocks` blocks of it untimed,
// then one per iteration.
template <typename Engine>
void timeEngine (benchmark::State& state, Engine& engine, int warmUpBlocks, int numChannels = 2)
{
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    Block b = input;
    timeBlocks (state, warmUpBlocks, [&]
    {
        copyBlock (input, b);
        processBlock (engine, b, numChannels);
        benchmark::DoNotOptimize (b.left.data());
    });
}

// Silence after `loudSeconds` of full-scale noise (seed 2), one block per iteration: the cost must not
// rise as the engine's states decay towards the subnormal range.
template <typename Engine>
void timeSilentTail (benchmark::State& state, Engine& engine, double loudSeconds)
{
    const Block loud = noiseBlock (kBenchBlock, 1.0f, 2);
    Block b = loud;
    for (int i = 0; i < blocksIn (loudSeconds); ++i)
    {
        copyBlock (loud, b);
        processBlock (engine, b);
    }
    timeBlocks (state, 0, [&]
    {
        std::fill (b.left.begin(), b.left.end(), 0.0f);
        std::fill (b.right.begin(), b.right.end(), 0.0f);
        processBlock (engine, b);
        benchmark::DoNotOptimize (b.left.data());
    });
}
} // namespace nembra::bench
