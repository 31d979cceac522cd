#pragma once
// Trapezoidal one-pole low-pass whose gain comes from the tangent series (fields piOverFs, g, G, state).
//   prepare (sampleRate, hz)   state cleared, piOverFs = pi / fs, then setCutoff (hz)
//   setCutoff (hz)             g = tanSeries(min(piOverFs * hz, 1.50845)), G = g / (g + 1)
//   tick (x) -> float          low-pass output; the high-pass output is x minus it
// Constructed as a 1000 Hz corner at 44100 Hz.

#include "framework/dsp/DspMath.h"

struct OnePoleFilter
{
    float piOverFs = nembra::dsp::kPi / 44100.0f;
    float g = 0.0f;
    float G = 0.0f;
    float state = 0.0f;

    OnePoleFilter() noexcept { setCutoff (1000.0f); }

    void prepare (float sampleRate, float hz) noexcept
    {
        state = 0.0f;
        piOverFs = nembra::dsp::kPi / sampleRate;
        setCutoff (hz);
    }

    void setCutoff (float hz) noexcept
    {
        g = nembra::dsp::tanSeries (piOverFs * hz);
        G = nembra::dsp::onePoleGain (g);
    }

    float tick (float x) noexcept { return nembra::dsp::onePoleLowpass (x, G, state); }
};
