// Spindra engine cost per mode (OFF, CHORUS, ENSEMBLE, TREMOLO) at Depth and Rate 100 % and 200 %, and
// the silent tail after loud input (denormal guards only, no flush-to-zero here).

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchUtil.h"
#include "products/spindra/engine/SpindraEngine.h"

namespace
{
void run (SpindraEngine& engine, Block& b)
{
    float* channels[] = { b.left.data(), b.right.data() };
    engine.process (channels, 2, (int) b.left.size());
}

std::unique_ptr<SpindraEngine> makeEngine (int mode, float amount)
{
    auto engine = std::make_unique<SpindraEngine>();
    engine->params.mode.exchange ((float) mode);
    engine->params.depth.exchange (amount);
    engine->params.rate.exchange (amount);
    engine->params.mix.exchange (0.8f);
    engine->params.stereo.exchange (0.77f);
    engine->prepare (kBenchRate);
    return engine;
}

// Args: mode 0..3, Depth and Rate in %.
void BM_SpindraEngine (benchmark::State& state)
{
    auto engine = makeEngine ((int) state.range (0), (float) state.range (1) * 0.01f);
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    Block b = input;
    for (int i = 0; i < 100; ++i)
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

// Silence after 2 s of loud input: the cost must not rise as the filters ring down.
void BM_SpindraEngineSilentTail (benchmark::State& state)
{
    auto engine = makeEngine ((int) state.range (0), 2.0f);
    const Block loud = noiseBlock (kBenchBlock, 1.0f, 2);
    Block b = loud;
    for (int i = 0; i < (int) (2.0 * kBenchRate / kBenchBlock); ++i)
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

BENCHMARK (BM_SpindraEngine)
    ->ArgNames ({ "mode", "amount" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 100, 200 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpindraEngineSilentTail)->ArgName ("mode")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
