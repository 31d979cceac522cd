#pragma once
// Counters shared by the engine benchmarks: each iteration processes one block of `blockSize` stereo
// samples at 48 kHz.
//   ns_per_sample   wall time per stereo sample
//   realtime        seconds of audio processed per second of wall time, on one core

#include <benchmark/benchmark.h>

#include "framework/dsp/tests/StereoNoise.h"

constexpr double kBenchRate = 48000.0;
constexpr int kBenchBlock = 512;

inline void setAudioCounters (benchmark::State& state, int blockSize = kBenchBlock, double rate = kBenchRate)
{
    using benchmark::Counter;
    state.counters["ns_per_sample"] = Counter (blockSize * 1.0e-9, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["realtime"] = Counter (blockSize / rate, Counter::kIsIterationInvariantRate);
}

// One stereo block of noise, the same for every engine and its peer (and the delay engine's tests).
using Block = signal_tools::StereoSignal;

inline Block noiseBlock (int n, float amplitude, unsigned seed) { return signal_tools::interleavedNoise (n, amplitude, seed); }
