// Crusher engine cost per mode: full, reduced and lowest rate, with and without mu-law, with
// dither; the bypass path; and the silent tail after loud input.

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchUtil.h"
#include "products/crusher/engine/CrusherEngine.h"

namespace
{
using nembra::crusher::CrusherEngine;

void run (CrusherEngine& engine, Block& b)
{
    float* channels[] = { b.left.data(), b.right.data() };
    engine.process (channels, 2, (int) b.left.size());
}

std::unique_ptr<CrusherEngine> makeEngine (float rate, bool muLaw, float bits, float dither, bool bypassed = false)
{
    auto engine = std::make_unique<CrusherEngine>();
    engine->prepare (kBenchRate);
    engine->params.bias.exchange (dither > 0.0f ? 1.0f : 0.0f);
    engine->params.bits.exchange (bits);
    engine->params.dither.exchange (dither);
    engine->params.inputFilter.exchange (0.0f);
    engine->params.outputFilter.exchange (0.0f);
    engine->params.rate.exchange (rate);
    engine->params.mix.exchange (1.0f);
    engine->params.bypassed.exchange (bypassed);
    engine->setMuLaw (muLaw);
    return engine;
}

void warmUp (CrusherEngine& engine, const Block& input, Block& b)
{
    for (int i = 0; i < (int) (kBenchRate / kBenchBlock); ++i) // one second: the glides settle
    {
        b = input;
        run (engine, b);
    }
}

// Args: rate in Hz, mu-law (0/1), bits, dither %.
void BM_CrusherEngine (benchmark::State& state)
{
    auto engine = makeEngine ((float) state.range (0), state.range (1) != 0, (float) state.range (2),
                              (float) state.range (3) * 0.01f);
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    Block b = input;
    warmUp (*engine, input, b);
    for (auto _ : state)
    {
        std::copy (input.left.begin(), input.left.end(), b.left.begin());
        std::copy (input.right.begin(), input.right.end(), b.right.begin());
        run (*engine, b);
        benchmark::DoNotOptimize (b.left.data());
    }
    setAudioCounters (state);
}

void BM_CrusherEngineBypassed (benchmark::State& state)
{
    auto engine = makeEngine (8000.0f, false, 8.0f, 0.0f, true);
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    Block b = input;
    for (auto _ : state)
    {
        std::copy (input.left.begin(), input.left.end(), b.left.begin());
        std::copy (input.right.begin(), input.right.end(), b.right.begin());
        run (*engine, b);
        benchmark::DoNotOptimize (b.left.data());
    }
    setAudioCounters (state);
}

// Silence after a second of loud input: the cost must not rise as the filters ring out.
// Args: rate in Hz, mu-law (0/1).
void BM_CrusherEngineSilentTail (benchmark::State& state)
{
    auto engine = makeEngine ((float) state.range (0), state.range (1) != 0, 8.0f, 0.0f);
    const Block loud = noiseBlock (kBenchBlock, 1.0f, 2);
    Block b = loud;
    warmUp (*engine, loud, b);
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

BENCHMARK (BM_CrusherEngine)
    ->ArgNames ({ "rate", "mulaw", "bits", "dither" })
    ->Args ({ 8000, 0, 8, 0 })
    ->Args ({ 8000, 1, 8, 0 })
    ->Args ({ 44100, 0, 16, 0 })
    ->Args ({ 44100, 1, 16, 0 })
    ->Args ({ 44100, 1, 8, 0 }) // the mu-law silent tail's settings on active audio
    ->Args ({ 44, 0, 4, 0 })
    ->Args ({ 8000, 0, 4, 100 })
    ->Args ({ 8000, 1, 1, 100 });
BENCHMARK (BM_CrusherEngineBypassed);
BENCHMARK (BM_CrusherEngineSilentTail)->ArgNames ({ "rate", "mulaw" })->Args ({ 8000, 0 })->Args ({ 44100, 1 });
