// Chorus engine cost: Stereo off and on, feedback 0 and 90 %, Time 3 ms and 25 ms (Depth 100 %,
// Rate 10 Hz), and the silent tail after loud input with strong feedback (denormal guards only).

#include <memory>

#include "bench/AudioBench.h"
#include "products/chorus/engine/ChorusEngine.h"

namespace
{
using namespace nembra::bench;

std::unique_ptr<ChorusEngine> makeChorusEngine (bool stereo, float feedback, float timeMs)
{
    auto engine = std::make_unique<ChorusEngine>();
    engine->params.timeMs.exchange (timeMs);
    engine->params.rateHz.exchange (10.0f);
    engine->params.depth.exchange (1.0f);
    engine->params.feedback.exchange (feedback);
    engine->params.mix.exchange (0.5f);
    engine->params.stereo.exchange (stereo);
    engine->prepare (kBenchRate);
    return engine;
}

// Args: stereo 0/1, feedback in %, time in ms.
void BM_ChorusEngine (benchmark::State& state)
{
    auto engine = makeChorusEngine (state.range (0) != 0, (float) state.range (1) * 0.01f, (float) state.range (2));
    timeEngine (state, *engine, 100);
}

// Silence after 2 s of loud input with 90 % feedback: the cost must not rise as the tail decays.
void BM_ChorusEngineSilentTail (benchmark::State& state)
{
    auto engine = makeChorusEngine (true, 0.9f, 25.0f);
    timeSilentTail (state, *engine, 2.0);
}
} // namespace

BENCHMARK (BM_ChorusEngine)
    ->ArgNames ({ "stereo", "feedback", "ms" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 90 }, { 3, 25 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChorusEngineSilentTail)->Unit (benchmark::kMicrosecond);

// The floor the specified filters set: one band-limit filter pair (both sides as a stereo pair, as the
// engine runs it) alone, one tick per stereo sample. Its two-pole section's state feeds back through
// thirteen dependent float operations per sample, so no amount of parallel work brings a sample below
// that chain's latency; the engine runs four band limits, four emphasis filters and a feedback low-pass.
#include "framework/dsp/PairedBlocks.h"

namespace
{
void BM_ChorusFloorOneBandLimit (benchmark::State& state)
{
    BandLimitFilter l, r;
    l.prepare ((float) kBenchRate);
    r.prepare ((float) kBenchRate);
    nembra::dsp::BandLimitPair pair = nembra::dsp::BandLimitPair::of (l, r);
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    const nembra::dsp::StereoPair guard = nembra::dsp::StereoPair::both (nembra::dsp::kDenormalGuard);
    for (auto _ : state)
    {
        nembra::dsp::StereoPair sum = nembra::dsp::StereoPair::both (0.0f);
        for (int i = 0; i < kBenchBlock; ++i)
            sum = sum + pair.tick (nembra::dsp::StereoPair::of (input.left[(size_t) i], input.right[(size_t) i]), guard);
        benchmark::DoNotOptimize (sum);
    }
    setAudioCounters (state);
}
} // namespace

BENCHMARK (BM_ChorusFloorOneBandLimit);
