#pragma once
// How long a filter chain or a feedback loop goes on sounding once its input stops, from the
// filters' own coefficients: the engines report it to the host as their tail (header-only, no JUCE).
//
//   nembra::dsp::kTailFloor                     1e-4 of full scale (-80 dB), where a tail has ended
//   nembra::dsp::onePolePole (G)                the pole of the trapezoidal one-pole of gain G: 1 - 2G
//   nembra::dsp::onePoleHighpassMagnitude (G, w)   |x minus the one-pole's low-pass| at w radians per sample
//   nembra::dsp::svfLowpassMagnitude (g, twoR, w)  the trapezoidal state-variable low-pass at w
//   nembra::dsp::samplesForPolePairToFade (pole, level)  two equal real poles in series, from level to the floor
//   nembra::dsp::passesToFade (gain, level)     round trips of a loop of at most this gain per trip, from
//                                               level to the floor; infinite when the loop does not decay
//   nembra::dsp::largestOverFrequency (f)       the largest f(w) over a fine logarithmic grid up to Nyquist

#include <algorithm>
#include <cmath>
#include <limits>

namespace nembra::dsp
{
inline constexpr double kTailFloor = 1.0e-4;

inline double onePolePole (double G) noexcept
{
    return 1.0 - 2.0 * G;
}

// The one-pole's high-pass output is (1 - G)(1 - z^-1) / (1 - p z^-1) of its input, p = 1 - 2G.
inline double onePoleHighpassMagnitude (double G, double w) noexcept
{
    const double p = onePolePole (G);
    const double numerator = (1.0 - G) * (1.0 - G) * (2.0 - 2.0 * std::cos (w));
    const double denominator = 1.0 + p * p - 2.0 * p * std::cos (w);
    return std::sqrt (numerator / denominator);
}

// The trapezoidal section is its analog prototype 1 / (s^2 + 2R s + 1) at s = j tan(w / 2) / g.
inline double svfLowpassMagnitude (double g, double twoR, double w) noexcept
{
    const double omega = std::tan (0.5 * std::min (w, 3.14159)) / g;
    const double real = 1.0 - omega * omega;
    const double imaginary = twoR * omega;
    return 1.0 / std::sqrt (real * real + imaginary * imaginary);
}

// Two equal real poles p leave (a + b n) p^n of a state that held `level`: with x = -n ln p, the fade
// ends where (1 + x) e^-x = floor / level, which x = ln(level / floor) + ln(1 + x) reaches from below.
inline double samplesForPolePairToFade (double pole, double level) noexcept
{
    if (! (pole > 0.0) || level <= kTailFloor)
        return 0.0;
    if (pole >= 1.0)
        return std::numeric_limits<double>::infinity();

    const double decades = std::log (level / kTailFloor);
    double x = decades;
    for (int i = 0; i < 32; ++i)
        x = decades + std::log1p (x);
    return x / -std::log (pole);
}

inline double passesToFade (double gain, double level) noexcept
{
    if (level <= kTailFloor || gain <= 0.0)
        return 0.0;
    if (gain >= 1.0)
        return std::numeric_limits<double>::infinity();
    return std::ceil (std::log (kTailFloor / level) / std::log (gain));
}

// 4096 points under 0.003 octave apart, from 10 Hz at 44.1 kHz up: fine enough for the smooth pass
// bands the engines' loops have.
template <typename Magnitude>
double largestOverFrequency (Magnitude&& magnitude) noexcept
{
    constexpr int points = 4096;
    const double lowest = 1.4e-3, highest = 3.14159;
    const double ratio = std::pow (highest / lowest, 1.0 / (points - 1));
    double largest = 0.0, w = lowest;
    for (int i = 0; i < points; ++i, w *= ratio)
        largest = std::max (largest, magnitude (w));
    return largest;
}
} // namespace nembra::dsp
