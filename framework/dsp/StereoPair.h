#pragma once
// The two channels of a stereo pair as one value: each operation works on both channels at once, and
// on each of them it is exactly the single float operation of the scalar code (same IEEE rounding, no
// fused multiply-add), so a per-channel formula written with pairs in the scalar order gives the
// scalar results bit for bit. Where SSE2 exists the pair lives in one register: lanes 0 and 1 hold
// left and right and lanes 2 and 3 repeat them, so the spare lanes never hold a value the real ones
// do not (no stray denormals or NaNs).
//   StereoPair::of (l, r), StereoPair::both (x), left (), right ()
//   + - * /, min, max, abs, sqrt, floorToInt (pair of int32, as nembra::dsp::floorToInt per channel),
//   floor () (the same whole numbers as floats, (float) floorToInt per channel)

#include <cmath>
#include <cstdint>

#include "framework/dsp/DspMath.h"

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define NEMBRA_STEREO_PAIR_SSE2 1
#endif

namespace nembra::dsp
{
struct IntPair
{
    int32_t left, right;
};

#if NEMBRA_STEREO_PAIR_SSE2

struct StereoPair
{
    __m128 v;

    static StereoPair of (float l, float r) noexcept { return { _mm_setr_ps (l, r, l, r) }; }
    static StereoPair both (float x) noexcept { return { _mm_set1_ps (x) }; }
    float left() const noexcept { return _mm_cvtss_f32 (v); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend StereoPair operator- (StereoPair a, StereoPair b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend StereoPair operator* (StereoPair a, StereoPair b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend StereoPair operator/ (StereoPair a, StereoPair b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    // std::min (a, b) and std::max (a, b) per channel: b unless it is strictly less (greater) than a.
    friend StereoPair min (StereoPair a, StereoPair b) noexcept { return { _mm_min_ps (b.v, a.v) }; }
    friend StereoPair max (StereoPair a, StereoPair b) noexcept { return { _mm_max_ps (b.v, a.v) }; }
    friend StereoPair abs (StereoPair a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    friend StereoPair sqrt (StereoPair a) noexcept { return { _mm_sqrt_ps (a.v) }; }

    IntPair floorToInt() const noexcept
    {
        const __m128i truncated = _mm_cvttps_epi32 (v);
        // One down where the truncation went up (negative non-integers): the mask is -1 there.
        const __m128i down = _mm_castps_si128 (_mm_cmpgt_ps (_mm_cvtepi32_ps (truncated), v));
        const __m128i floored = _mm_add_epi32 (truncated, down);
        return { _mm_cvtsi128_si32 (floored), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (floored, _MM_SHUFFLE (1, 1, 1, 1))) };
    }

    StereoPair floor() const noexcept
    {
        const __m128i truncated = _mm_cvttps_epi32 (v);
        const __m128i down = _mm_castps_si128 (_mm_cmpgt_ps (_mm_cvtepi32_ps (truncated), v));
        return { _mm_cvtepi32_ps (_mm_add_epi32 (truncated, down)) };
    }
};

#else

struct StereoPair
{
    float l, r;

    static StereoPair of (float left, float right) noexcept { return { left, right }; }
    static StereoPair both (float x) noexcept { return { x, x }; }
    float left() const noexcept { return l; }
    float right() const noexcept { return r; }

    friend StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend StereoPair operator- (StereoPair a, StereoPair b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend StereoPair operator* (StereoPair a, StereoPair b) noexcept { return { a.l * b.l, a.r * b.r }; }
    friend StereoPair operator/ (StereoPair a, StereoPair b) noexcept { return { a.l / b.l, a.r / b.r }; }
    friend StereoPair min (StereoPair a, StereoPair b) noexcept { return { b.l < a.l ? b.l : a.l, b.r < a.r ? b.r : a.r }; }
    friend StereoPair max (StereoPair a, StereoPair b) noexcept { return { a.l < b.l ? b.l : a.l, a.r < b.r ? b.r : a.r }; }
    friend StereoPair abs (StereoPair a) noexcept { return { std::fabs (a.l), std::fabs (a.r) }; }
    friend StereoPair sqrt (StereoPair a) noexcept { return { std::sqrt (a.l), std::sqrt (a.r) }; }

    IntPair floorToInt() const noexcept { return { nembra::dsp::floorToInt (l), nembra::dsp::floorToInt (r) }; }
    StereoPair floor() const noexcept { return { (float) nembra::dsp::floorToInt (l), (float) nembra::dsp::floorToInt (r) }; }
};

#endif
} // namespace nembra::dsp
