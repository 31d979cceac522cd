#pragma once
// The compressor settings that its engine benchmark and its juce_dsp peer (bench/peers/) both run,
// under the same argument names, so that bench/run_bench.py pairs them by name.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace nembra::bench
{
// attack in 0.1 ms, release in ms, threshold in dB, ratio amount in %: the product's defaults.
inline const std::vector<int64_t> kCompressorDefaults { 10, 100, -30, 50 };

// The defaults, hard and fast, gentle and slow.
inline void compressorSettings (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "attack_x0.1ms", "release_ms", "threshold_db", "ratio_pct" })
        ->Args (kCompressorDefaults)
        ->Args ({ 0, 10, -60, 100 })
        ->Args ({ 100, 1000, -6, 25 });
}
} // namespace nembra::bench
