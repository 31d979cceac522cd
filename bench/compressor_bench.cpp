// Compressor engine cost: the defaults, hard and fast settings, a mono buffer, the bypass path,
// and the silent tail after loud input (the envelope releasing, no audio to clip).

#include <memory>
#include <vector>

#include "bench/AudioBench.h"
#include "bench/CompressorSettings.h"
#include "products/compressor/engine/CompressorEngine.h"

namespace
{
using namespace nembra::bench;
using nembra::compressor::CompressorEngine;

// Args: attack in 0.1 ms, release in ms, threshold in dB, ratio amount in %.
std::unique_ptr<CompressorEngine> makeCompressorEngine (benchmark::State& state, bool bypassed = false)
{
    auto engine = std::make_unique<CompressorEngine>();
    engine->prepare (kBenchRate);
    engine->attackMs.exchange ((float) state.range (0) * 0.1f);
    engine->releaseMs.exchange ((float) state.range (1));
    engine->thresholdDb.exchange ((float) state.range (2));
    engine->ratioAmount.exchange ((float) state.range (3) * 0.01f);
    engine->chokeDb.exchange (3.0f);
    engine->outDb.exchange (0.0f);
    engine->mix.exchange (1.0f);
    engine->bypassed.exchange (bypassed);
    return engine;
}

void BM_CompressorEngine (benchmark::State& state)
{
    auto engine = makeCompressorEngine (state);
    timeEngine (state, *engine, blocksIn (1.0));
}

void BM_CompressorEngineMono (benchmark::State& state)
{
    auto engine = makeCompressorEngine (state);
    timeEngine (state, *engine, blocksIn (1.0), 1);
}

void BM_CompressorEngineBypassed (benchmark::State& state)
{
    auto engine = makeCompressorEngine (state, true);
    timeEngine (state, *engine, blocksIn (1.0));
}

void BM_CompressorEngineSilentTail (benchmark::State& state)
{
    auto engine = makeCompressorEngine (state);
    timeSilentTail (state, *engine, 2.0);
}
} // namespace

BENCHMARK (BM_CompressorEngine)->Apply (nembra::bench::compressorSettings);
BENCHMARK (BM_CompressorEngineMono)->Args (nembra::bench::kCompressorDefaults);
BENCHMARK (BM_CompressorEngineBypassed)->Args (nembra::bench::kCompressorDefaults);
BENCHMARK (BM_CompressorEngineSilentTail)->Args (nembra::bench::kCompressorDefaults)->Args ({ 10, 1000, -30, 50 });

// The specified soft clipper alone: cbrt (tanh (u^3)) for both channels of every stereo sample
// (two lanes at a time, as the engine runs it), u from the same noise over a ceiling of 0.7.
#include "products/compressor/engine/SoftClipShape.h"

namespace
{
// Both channels of the noise block interleaved, over the ceiling of 0.7: the clipper's inputs.
std::vector<float> clipperInputs()
{
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    std::vector<float> u ((size_t) (2 * kBenchBlock));
    for (int i = 0; i < kBenchBlock; ++i)
    {
        u[(size_t) (2 * i)] = input.left[(size_t) i] / 0.7f;
        u[(size_t) (2 * i + 1)] = input.right[(size_t) i] / 0.7f;
    }
    return u;
}

void BM_CompressorFloorSoftClip (benchmark::State& state)
{
    const std::vector<float> u = clipperInputs();
    std::vector<float> y (u.size());
    for (auto _ : state)
    {
        for (size_t v = 0; v < u.size(); v += 2)
            nembra::compressor::shape::softClipPair (u[v], u[v + 1], y[v], y[v + 1]);
        benchmark::DoNotOptimize (y.data());
    }
    setAudioCounters (state);
}
} // namespace

BENCHMARK (BM_CompressorFloorSoftClip);

// The same clipper as the engine runs it now: four float lanes, two stereo samples at a time.
namespace
{
void BM_CompressorFloorSoftClipFourLanes (benchmark::State& state)
{
    const std::vector<float> u = clipperInputs();
    std::vector<float> y (u.size());
    for (auto _ : state)
    {
        for (size_t v = 0; v < u.size(); v += 4)
            _mm_storeu_ps (y.data() + v, nembra::compressor::shape::softClipQuad (_mm_loadu_ps (u.data() + v)));
        benchmark::DoNotOptimize (y.data());
    }
    setAudioCounters (state);
}
} // namespace

BENCHMARK (BM_CompressorFloorSoftClipFourLanes);
