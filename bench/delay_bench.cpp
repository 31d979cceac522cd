// Delay engine cost per mode: tape and every bucket-brigade size, with spin 0 and 100 %, at 10 ms,
// 500 ms and 4 s; and the silent tail after loud input (denormal guards, no flush-to-zero here).

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchUtil.h"
#include "products/delay/engine/DelayEngine.h"

namespace
{
void run (DelayEngine& engine, Block& b)
{
    float* channels[] = { b.left.data(), b.right.data() };
    engine.process (channels, 2, (int) b.left.size());
}

std::unique_ptr<DelayEngine> makeEngine (int type, float spin, float timeMs, float feedback)
{
    auto engine = std::make_unique<DelayEngine>();
    engine->prepare (kBenchRate);
    engine->timeMs.store (timeMs);
    engine->feedback.store (feedback);
    engine->mix.store (0.5f);
    engine->setPingPong (0.0f);
    engine->setTone (64.0f);
    engine->setSpin (spin);
    engine->setType ((unsigned int) type);
    return engine;
}

// Args: type (0 tape, 1..6 BBD 1024..32768), spin %, time in ms.
void BM_DelayEngine (benchmark::State& state)
{
    auto engine = makeEngine ((int) state.range (0), (float) state.range (1), (float) state.range (2), 0.6f);
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    Block b = input;
    for (int i = 0; i < 200; ++i) // fill the lines
    {
        b = input;
        run (*engine, b);
    }
    for (auto _ : state)
    {
        std::copy (input.left.begin(), input.left.end(), b.left.begin());
        std::copy (input.right.begin(), input.right.end(), b.right.begin());
        run (*engine, b);
        benchmark::DoNotOptimize (b.left.data());
    }
    setAudioCounters (state);
}

// Silence after 1 s of loud input: at 10 ms and 50 % feedback the tail falls through the range where
// unguarded states would turn subnormal within the first two seconds of the run.
void BM_DelayEngineSilentTail (benchmark::State& state)
{
    auto engine = makeEngine ((int) state.range (0), 0.0f, 10.0f, 0.5f);
    const Block loud = noiseBlock (kBenchBlock, 1.0f, 2);
    Block b = loud;
    for (int i = 0; i < (int) (1.0 * kBenchRate / kBenchBlock); ++i)
    {
        b = loud;
        run (*engine, b);
    }
    for (auto _ : state)
    {
        std::fill (b.left.begin(), b.left.end(), 0.0f);
        std::fill (b.right.begin(), b.right.end(), 0.0f);
        run (*engine, b);
        benchmark::DoNotOptimize (b.left.data());
    }
    setAudioCounters (state);
}
} // namespace

BENCHMARK (BM_DelayEngine)
    ->ArgNames ({ "type", "spin", "ms" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 0, 100 }, { 10, 500, 4000 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DelayEngineSilentTail)->ArgName ("type")->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);
