#pragma once
// Shared arithmetic of the DSP building blocks and the engines (header-only, no JUCE).
//
//   nembra::dsp::kDenormalGuard          1.0e-18f, added to every recursive state after its update
//   nembra::dsp::kMaxIntegratorGain      1.50845f, upper limit of every integrator gain g
//   nembra::dsp::integratorGain(hz, piOverFs)  min(max(hz * piOverFs, 0), 1.50845): linear map, no pre-warp
//   nembra::dsp::tanSeries(x)            x + x^3 * 0.333333 + x^5 * 0.133333 after clamping x to 1.50845
//   nembra::dsp::onePoleGain(g)          G = g / (g + 1)
//   nembra::dsp::onePoleLowpass(x, G, state)  trapezoidal one-pole step, returns the low-pass output
//   nembra::dsp::onePoleLowpass(x, G, state, guard)  the same for any lane type (float, StereoPair, ...)
//   nembra::dsp::glide(value, target, coefficient, guard)  one smoother step: value moves toward target
//   nembra::dsp::hermite(xm1, x0, x1, x2, t)  4-point Catmull-Rom from x0 (t = 0) to x1 (t = 1)
//   nembra::dsp::HermiteCoefficients        the same, split: coefficients once, evaluate at many t
//   nembra::dsp::floorToInt(x)           (int) floor(x) for |x| < 2^31, without a library call
//   nembra::dsp::isFinite(x)             neither inf nor NaN;  isSane(state): |state| < 1e15, not NaN
//
// Every formula keeps the evaluation order written here: the engines must stay bit-exact, so none of
// them may be regrouped (framework_dsp also turns floating-point contraction off for its users).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nembra::dsp
{
inline constexpr float kDenormalGuard = 1.0e-18f;
inline constexpr float kMaxIntegratorGain = 1.50845f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

// Integrator gain of a filter section: the plain product pi * fc / fs, limited to 0..1.50845.
inline float integratorGain (float hz, float piOverFs) noexcept
{
    return std::min (std::max (hz * piOverFs, 0.0f), kMaxIntegratorGain);
}

// Cheap stand-in for tan(x) used by the one-pole filters; the literals are single precision on purpose.
inline float tanSeries (float x) noexcept
{
    x = std::min (x, kMaxIntegratorGain);
    return x + x * x * x * 0.333333f + x * x * x * x * x * 0.133333f;
}

inline float onePoleGain (float g) noexcept
{
    return g / (g + 1.0f);
}

// One trapezoidal one-pole step; the high-pass output is x minus the returned low-pass output. Each
// lane of a vector type gets exactly the float operations.
template <typename Lane>
inline Lane onePoleLowpass (Lane x, Lane G, Lane& state, Lane guard) noexcept
{
    const Lane v = (x - state) * G;
    const Lane low = state + v;
    state = low + v + guard;
    return low;
}

inline float onePoleLowpass (float x, float G, float& state) noexcept
{
    return onePoleLowpass (x, G, state, kDenormalGuard);
}

// One step of a one-pole parameter smoother: `coefficient` of the gap to the target, then the guard.
template <typename Lane>
inline Lane glide (Lane value, Lane target, Lane coefficient, Lane guard) noexcept
{
    return (target - value) * coefficient + value + guard;
}

// Four-point, third-order Hermite (Catmull-Rom) between x0 (t = 0) and x1 (t = 1); xm1 lies on the
// far side of x0, x2 on the far side of x1. The order of operations is fixed. The coefficients can be
// kept for several reads between the same four points.
struct HermiteCoefficients
{
    float a, b, c, x0;

    HermiteCoefficients() noexcept = default;
    HermiteCoefficients (float xm1, float x0_, float x1, float x2) noexcept
    {
        c = (x1 - xm1) * 0.5f;
        const float v = x0_ - x1;
        const float w = c + v;
        a = w + v + (x2 - x0_) * 0.5f;
        b = w + a;
        x0 = x0_;
    }

    float at (float t) const noexcept { return ((a * t - b) * t + c) * t + x0; }
};

inline float hermite (float xm1, float x0, float x1, float x2, float t) noexcept
{
    return HermiteCoefficients (xm1, x0, x1, x2).at (t);
}

// floor() as an int: truncation, one down for negative non-integers. floorf is a library call
// without SSE4.1, and delay lines take it twice per sample.
inline int32_t floorToInt (float x) noexcept
{
    const int32_t i = (int32_t) x;
    return (float) i > x ? i - 1 : i;
}

inline bool isFinite (float x) noexcept
{
    return std::fabs (x) <= std::numeric_limits<float>::max();
}

// Far beyond any signal (about +300 dB): a state past it is about to overflow. False for NaN as well.
inline bool isSane (float state) noexcept
{
    return std::abs (state) < 1.0e15f;
}
} // namespace nembra::dsp
