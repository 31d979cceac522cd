#pragma once
// Sine measurement helpers for the filter tests.

#include <cmath>

// Steady-state gain of `process` at `hz`: runs a sine, skips the settling part, compares peaks.
template <typename Process>
float measureGain (Process&& process, float sampleRate, float hz, int settle = 20000, int measure = 20000)
{
    const double w = 2.0 * 3.14159265358979 * hz / sampleRate;
    float peak = 0.0f;
    for (int n = 0; n < settle + measure; ++n)
    {
        const float y = process ((float) std::sin (w * n));
        if (n >= settle)
            peak = std::max (peak, std::abs (y));
    }
    return peak;
}
