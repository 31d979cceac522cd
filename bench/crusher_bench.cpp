// Crusher engine cost per mode: full, reduced and lowest rate, with and without mu-law, with
// dither; the bypass path; and the silent tail after loud input.

#include <memory>

#include "bench/AudioBench.h"
#include "products/crusher/engine/CrusherEngine.h"

namespace
{
using namespace nembra::bench;
using nembra::crusher::CrusherEngine;

std::unique_ptr<CrusherEngine> makeCrusherEngine (float rate, bool muLaw, float bits, float dither,
                                                  bool bypassed = false)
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

constexpr double kSettleSeconds = 1.0; // the glides settle

// Args: rate in Hz, mu-law (0/1), bits, dither %.
void BM_CrusherEngine (benchmark::State& state)
{
    auto engine = makeCrusherEngine ((float) state.range (0), state.range (1) != 0, (float) state.range (2),
                              (float) state.range (3) * 0.01f);
    timeEngine (state, *engine, blocksIn (kSettleSeconds));
}

void BM_CrusherEngineBypassed (benchmark::State& state)
{
    auto engine = makeCrusherEngine (8000.0f, false, 8.0f, 0.0f, true);
    timeEngine (state, *engine, 0);
}

// Silence after a second of loud input: the cost must not rise as the filters ring out.
// Args: rate in Hz, mu-law (0/1).
void BM_CrusherEngineSilentTail (benchmark::State& state)
{
    auto engine = makeCrusherEngine ((float) state.range (0), state.range (1) != 0, 8.0f, 0.0f);
    timeSilentTail (state, *engine, kSettleSeconds);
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
