#pragma once
// Per-sample parameter smoothing: value glides toward the target by `coefficient` of the gap each step.
//   prepare (sampleRate, cornerHz), step (target) -> float, and `value` may be set directly to jump.

#include "framework/dsp/DspMath.h"

struct OnePoleSmoother
{
    float omega = 0.0f;
    float coefficient = 0.0f;
    float value = 0.0f;

    // Usable at once: 50 Hz corner at 44100 Hz.
    OnePoleSmoother() noexcept { prepare (44100.0f, 50.0f); }

    void prepare (float sampleRate, float cornerHz) noexcept
    {
        omega = nembra::dsp::kTwoPi / sampleRate;
        coefficient = std::min (std::max (omega * cornerHz, 0.0f), 1.0f);
        value = 0.0f;
    }

    float step (float target) noexcept
    {
        value = nembra::dsp::glide (value, target, coefficient, nembra::dsp::kDenormalGuard);
        return value;
    }
};
