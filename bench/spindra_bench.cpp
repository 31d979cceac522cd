// Spindra engine cost per mode (OFF, CHORUS, ENSEMBLE, TREMOLO) at Depth and Rate 100 % and 200 %, and
// the silent tail after loud input (denormal guards only, no flush-to-zero here).

#include <memory>

#include "bench/AudioBench.h"
#include "products/spindra/engine/SpindraEngine.h"

namespace
{
using namespace nembra::bench;

std::unique_ptr<SpindraEngine> makeSpindraEngine (int mode, float amount)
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
    auto engine = makeSpindraEngine ((int) state.range (0), (float) state.range (1) * 0.01f);
    timeEngine (state, *engine, 100);
}

// Silence after 2 s of loud input: the cost must not rise as the filters ring down.
void BM_SpindraEngineSilentTail (benchmark::State& state)
{
    auto engine = makeSpindraEngine ((int) state.range (0), 2.0f);
    timeSilentTail (state, *engine, 2.0);
}
} // namespace

BENCHMARK (BM_SpindraEngine)
    ->ArgNames ({ "mode", "amount" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 100, 200 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpindraEngineSilentTail)->ArgName ("mode")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
