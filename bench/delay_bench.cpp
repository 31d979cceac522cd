// Delay engine cost per mode: tape and every bucket-brigade size, with spin 0 and 100 %, at 10 ms,
// 500 ms and 4 s; and the silent tail after loud input (denormal guards, no flush-to-zero here).

#include <memory>
#include <vector>

#include "bench/AudioBench.h"
#include "products/delay/engine/DelayEngine.h"

namespace
{
using namespace nembra::bench;

std::unique_ptr<DelayEngine> makeDelayEngine (int type, float spin, float timeMs, float feedback)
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
    auto engine = makeDelayEngine ((int) state.range (0), (float) state.range (1), (float) state.range (2), 0.6f);
    timeEngine (state, *engine, 200); // the lines filled first
}

// Silence after 1 s of loud input: at 10 ms and 50 % feedback the tail falls through the range where
// unguarded states would turn subnormal within the first two seconds of the run.
void BM_DelayEngineSilentTail (benchmark::State& state)
{
    auto engine = makeDelayEngine ((int) state.range (0), 0.0f, 10.0f, 0.5f);
    timeSilentTail (state, *engine, 1.0);
}
} // namespace

BENCHMARK (BM_DelayEngine)
    ->ArgNames ({ "type", "spin", "ms" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 0, 100 }, { 10, 500, 4000 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DelayEngineSilentTail)->ArgName ("type")->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);

// The specified arithmetic of the bucket-brigade path on its own, for the closing comparison with the
// real-time goal (69.4 ns per stereo sample at 300 x):
//   BM_DelayFloorBbdFilters/retune:0|1  per sample and line: the anti-alias and reconstruction banks
//       (four sections each), the saturation and the tone band-pass, the four banks in the four lanes
//       of one vector; with retune:1 the banks' coefficients are worked out anew every sample from a
//       moving cutoff below Nyquist, as a modulated delay of a slow clock needs (one square root and
//       five divisions per line).
//   BM_DelayFloorBucketTicks/ticks:n    every bucket of n clock ticks per sample and line given its
//       value by the Hermite formula (four ticks per vector), as the chain would cost if each bucket
//       were worked out when it is filled (68 ticks: 32768 buckets at 10 ms).
#if defined(__SSE2__)
#include <emmintrin.h>

#include "framework/dsp/ButterworthBank.h"
#include "framework/dsp/DspMath.h"
#include "framework/dsp/Quad.h"
#include "framework/dsp/Saturation.h"
#include "framework/dsp/SvfStage.h"

namespace
{
using nembra::dsp::Quad;

// One section's states in the four lanes; its tick is the engine's nembra::dsp::svfTick.
struct FloorSection
{
    Quad s1 { _mm_setzero_ps() }, s2 { _mm_setzero_ps() };

    nembra::dsp::SvfTick<Quad> tick (__m128 x, __m128 g, __m128 gPlusTwoR, __m128 d, __m128 sqrtG, __m128 invSqrtG,
                                     __m128 guard) noexcept
    {
        return nembra::dsp::svfTick (Quad { x }, s1, s2, { { g }, { gPlusTwoR }, { d }, { sqrtG }, { invSqrtG } }, Quad { guard });
    }
};

void BM_DelayFloorBbdFilters (benchmark::State& state)
{
    const bool retune = state.range (0) != 0;
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    const float piOverFs = nembra::dsp::kPi / (float) kBenchRate, nyquist = (float) kBenchRate * 0.5f;
    // Lanes: left and right line; the banks' pairs are repeated in the high half for the other bank.
    __m128 twoR[4], gPlusTwoR[4], d[4];
    __m128 g = _mm_set1_ps (nembra::dsp::integratorGain (3443.9f, piOverFs));
    __m128 sqrtG = _mm_sqrt_ps (g), invSqrtG = _mm_div_ps (_mm_set1_ps (1.0f), sqrtG);
    for (int i = 0; i < 4; ++i)
    {
        twoR[i] = _mm_set1_ps (2.0f * (1.0f - kButterworthSections[i].k));
        gPlusTwoR[i] = _mm_add_ps (twoR[i], g);
        d[i] = _mm_div_ps (_mm_set1_ps (1.0f), _mm_add_ps (_mm_mul_ps (gPlusTwoR[i], g), _mm_set1_ps (1.0f)));
    }
    const __m128 toneG = _mm_set1_ps (nembra::dsp::integratorGain (329.63f, piOverFs)), toneTwoR = _mm_set1_ps (12.0f);
    const __m128 toneGPlusTwoR = _mm_add_ps (toneTwoR, toneG);
    const __m128 toneD = _mm_div_ps (_mm_set1_ps (1.0f), _mm_add_ps (_mm_mul_ps (toneGPlusTwoR, toneG), _mm_set1_ps (1.0f)));
    const __m128 toneSqrtG = _mm_sqrt_ps (toneG), toneInvSqrtG = _mm_div_ps (_mm_set1_ps (1.0f), toneSqrtG);
    const __m128 guard = _mm_set1_ps (nembra::dsp::kDenormalGuard);
    FloorSection banks[4], tone;
    float cutoff = 3000.0f;
    for (auto _ : state)
    {
        __m128 sum = _mm_setzero_ps();
        for (int i = 0; i < kBenchBlock; ++i)
        {
            if (retune)
            {
                // Both lines' cutoffs, moving every sample: BankCoefficients as the engine works them out.
                cutoff = cutoff > 4000.0f ? 3000.0f : cutoff + 0.37f;
                const __m128 c = _mm_min_ps (_mm_set1_ps (nyquist), _mm_setr_ps (cutoff, cutoff + 1.0f, cutoff, cutoff + 1.0f));
                g = _mm_min_ps (_mm_set1_ps (nembra::dsp::kMaxIntegratorGain), _mm_max_ps (_mm_setzero_ps(), _mm_mul_ps (c, _mm_set1_ps (piOverFs))));
                sqrtG = _mm_sqrt_ps (g);
                invSqrtG = _mm_div_ps (_mm_set1_ps (1.0f), sqrtG);
                for (int k = 0; k < 4; ++k)
                    gPlusTwoR[k] = _mm_add_ps (twoR[k], g);
                const __m128 g2 = _mm_movelh_ps (g, g);
                const __m128 d01 = _mm_div_ps (_mm_set1_ps (1.0f), _mm_add_ps (_mm_mul_ps (_mm_movelh_ps (gPlusTwoR[0], gPlusTwoR[1]), g2), _mm_set1_ps (1.0f)));
                const __m128 d23 = _mm_div_ps (_mm_set1_ps (1.0f), _mm_add_ps (_mm_mul_ps (_mm_movelh_ps (gPlusTwoR[2], gPlusTwoR[3]), g2), _mm_set1_ps (1.0f)));
                d[0] = _mm_movelh_ps (d01, d01);
                d[1] = _mm_movehl_ps (d01, d01);
                d[2] = _mm_movelh_ps (d23, d23);
                d[3] = _mm_movehl_ps (d23, d23);
            }
            const __m128 x = _mm_setr_ps (input.left[(size_t) i], input.right[(size_t) i], input.right[(size_t) i], input.left[(size_t) i]);
            __m128 y = x;
            for (int k = 0; k < 4; ++k)
                y = banks[k].tick (y, g, gPlusTwoR[k], d[k], sqrtG, invSqrtG, guard).lowpass.v;
            // The engine's saturation; a pair's operations act on all four lanes of its register alike.
            const __m128 sat = nembra::dsp::padeSaturate<nembra::dsp::SaturationOrder::divideThenScale> (nembra::dsp::StereoPair { y }).v;
            sum = _mm_add_ps (sum, _mm_mul_ps (toneTwoR, tone.tick (sat, toneG, toneGPlusTwoR, toneD, toneSqrtG, toneInvSqrtG, guard).bandpass.v));
        }
        benchmark::DoNotOptimize (sum);
    }
    setAudioCounters (state);
}

void BM_DelayFloorBucketTicks (benchmark::State& state)
{
    const int ticks = (int) state.range (0);
    const Block input = noiseBlock (kBenchBlock, 0.5f, 1);
    constexpr int kStages = 32768;
    std::vector<float> left ((size_t) kStages + 4), right ((size_t) kStages + 4);
    const float spc = 1.0f / ((float) ticks + 0.0667f);
    int index = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBenchBlock; ++i)
        {
            const float start = (float) ticks + 0.5f;
            for (auto* side : { &left, &right })
            {
                const std::vector<float>& in = side == &left ? input.left : input.right;
                auto at = [&] (int back) { return in[(size_t) ((i - back) & (kBenchBlock - 1))]; };
                const nembra::dsp::HermiteCoefficients h (at (0), at (1), at (2), at (3));
                const __m128 a = _mm_set1_ps (h.a), b = _mm_set1_ps (h.b), c = _mm_set1_ps (h.c), x0 = _mm_set1_ps (h.x0);
                const __m128 from = _mm_set1_ps (start), step = _mm_set1_ps (spc);
                __m128 k = _mm_setr_ps (1.0f, 2.0f, 3.0f, 4.0f);
                float* dst = side->data() + index;
                for (int m = 0; m < ticks; m += 4)
                {
                    const __m128 t = _mm_mul_ps (_mm_sub_ps (from, k), step);
                    _mm_storeu_ps (dst + m, _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (a, t), b), t), c), t), x0));
                    k = _mm_add_ps (k, _mm_set1_ps (4.0f));
                }
            }
            index += ticks;
            if (index + ticks + 4 > kStages)
                index = 0;
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    setAudioCounters (state);
}
} // namespace

BENCHMARK (BM_DelayFloorBbdFilters)->ArgName ("retune")->DenseRange (0, 1);
BENCHMARK (BM_DelayFloorBucketTicks)->ArgName ("ticks")->Arg (17)->Arg (34)->Arg (68);
#endif
