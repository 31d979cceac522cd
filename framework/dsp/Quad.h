#pragma once
// Two stereo pairs as one value: four independent lanes, the low pair in lanes 0 and 1 and the high
// pair in lanes 2 and 3. As with StereoPair, each operation is per lane exactly the single float
// operation of the scalar code, so formulas written for float run four filters side by side with
// the scalar results (nembra::dsp::svfTick, for one).
//   Quad::of (low, high), Quad::both (x), low (), high () (each back as a StereoPair), + - * /

#include "framework/dsp/StereoPair.h"

namespace nembra::dsp
{
#if NEMBRA_STEREO_PAIR_SSE2

struct Quad
{
    __m128 v;

    static Quad of (StereoPair low, StereoPair high) noexcept { return { _mm_movelh_ps (low.v, high.v) }; }
    static Quad both (float x) noexcept { return { _mm_set1_ps (x) }; }
    StereoPair low() const noexcept { return { _mm_movelh_ps (v, v) }; }
    StereoPair high() const noexcept { return { _mm_movehl_ps (v, v) }; }
    friend Quad operator+ (Quad a, Quad b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Quad operator- (Quad a, Quad b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Quad operator* (Quad a, Quad b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Quad operator/ (Quad a, Quad b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
};

#else

struct Quad
{
    StereoPair lo, hi;

    static Quad of (StereoPair low, StereoPair high) noexcept { return { low, high }; }
    static Quad both (float x) noexcept { return { StereoPair::both (x), StereoPair::both (x) }; }
    StereoPair low() const noexcept { return lo; }
    StereoPair high() const noexcept { return hi; }
    friend Quad operator+ (Quad a, Quad b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    friend Quad operator- (Quad a, Quad b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    friend Quad operator* (Quad a, Quad b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
    friend Quad operator/ (Quad a, Quad b) noexcept { return { a.lo / b.lo, a.hi / b.hi }; }
};

#endif
} // namespace nembra::dsp
