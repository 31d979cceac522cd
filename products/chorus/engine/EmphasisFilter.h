#pragma once
// First-order shelf: unity at low frequencies, a^2 at high frequencies, a = 10^(dB/40). The pre-emphasis
// (+15 dB) and de-emphasis (-15 dB) shelves share the 900 Hz corner and undo each other.
//   preparePreEmphasis (fs) / prepareDeEmphasis (fs)   clear, 900 Hz, +15 / -15 dB
//   setGain (dB)                                        one-pole cutoff corner * a
//   tick (x) -> float                                   x + shelf * (high-passed x)

#include <cmath>

#include "framework/dsp/DspMath.h"

struct EmphasisFilter
{
    static constexpr float kCornerHz = 900.0f;
    static constexpr float kEmphasisDb = 15.0f;

    float corner = 1000.0f;
    float a = 1.0f;
    float shelf = 0.0f;
    float piOverFs = nembra::dsp::kPi / 44100.0f;
    float g = 0.0f;
    float G = 0.0f;
    float state = 0.0f;

    EmphasisFilter() noexcept { setGain (0.0f); }

    void setGain (float dB) noexcept
    {
        a = std::exp2 (dB * 0.083048f); // 10^(dB/40)
        g = nembra::dsp::tanSeries (std::min (a * corner * piOverFs, nembra::dsp::kMaxIntegratorGain));
        G = nembra::dsp::onePoleGain (g);
        shelf = a * a - 1.0f;
    }

    void preparePreEmphasis (float sampleRate) noexcept { prepare (sampleRate, kEmphasisDb); }
    void prepareDeEmphasis (float sampleRate) noexcept { prepare (sampleRate, -kEmphasisDb); }

    float tick (float x) noexcept
    {
        const float low = nembra::dsp::onePoleLowpass (x, G, state);
        return x + shelf * (x - low);
    }

private:
    void prepare (float sampleRate, float dB) noexcept
    {
        state = 0.0f;
        piOverFs = nembra::dsp::kPi / sampleRate;
        corner = kCornerHz;
        setGain (dB);
    }
};
