#pragma once
// Band limit for one wet signal: a 48 Hz one-pole high-pass, then a 6600 Hz two-pole low-pass with
// Butterworth damping. Two in series give a second-order high-pass and two low-pass sections.
//   prepare (sampleRate)   clears the states and tunes both halves
//   tick (x) -> float      the band-limited sample
//   reset ()               clears the states, keeps the tuning
//   statesAreSane ()       every state short of overflow (nembra::dsp::isSane), none NaN
// Constructed as a 1000 Hz high-pass at 44100 Hz with its stage at SvfStage's defaults; prepare before use.

#include "framework/dsp/DspMath.h"
#include "framework/dsp/OnePoleFilter.h"
#include "framework/dsp/SvfStage.h"

struct BandLimitFilter
{
    static constexpr float kHighpassHz = 48.0f;
    static constexpr float kLowpassHz = 6600.0f;
    static constexpr float kLowpassK = 0.292886f;
    static constexpr float kLowpassTwoR = 1.414228f; // Q 0.7071

    OnePoleFilter lowCut; // its low-pass output is subtracted from the input
    SvfStage stage;

    void prepare (float sampleRate) noexcept
    {
        lowCut.prepare (sampleRate, kHighpassHz);
        stage.prepare (sampleRate);
        // The low-pass keeps the linear g = pi * fc / fs mapping of every SvfStage (no pre-warp).
        stage.cutoffHz = kLowpassHz;
        stage.setShape (kLowpassK, kLowpassTwoR);
    }

    float tick (float x) noexcept
    {
        const float highpass = x - lowCut.tick (x);
        return stage.tick (highpass).lowpass;
    }

    void reset() noexcept
    {
        lowCut.state = 0.0f;
        stage.clearState();
    }

    bool statesAreSane() const noexcept
    {
        return nembra::dsp::isSane (lowCut.state) && nembra::dsp::isSane (stage.s1) && nembra::dsp::isSane (stage.s2);
    }
};
