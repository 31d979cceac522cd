#pragma once
// Counters shared by the engine benchmarks: each iteration processes one block of `blockSize` stereo
// samples at 48 kHz.
//   ns_per_sample   wall time per stereo sample
//   realtime        seconds of audio processed per second of wall time, on one core

#include <benchmark/benchmark.h>

constexpr double kBenchRate = 48000.0;
constexpr int kBenchBlock = 512;

inline void setAudioCounters (benchmark::State& state, int blockSize = kBenchBlock, double rate = kBenchRate)
{
    using benchmark::Counter;
    state.counters["ns_per_sample"] = Counter (blockSize * 1.0e-9, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["realtime"] = Counter (blockSize / rate, Counter::kIsIterationInvariantRate);
}
