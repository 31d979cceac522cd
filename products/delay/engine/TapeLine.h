#pragma once
// Tape-transport model: turns the target delay time of each sample into the delay actually read.
// The delay changes at 1 - B / T seconds per second, B being the target that was in force one current
// delay ago, the way a tape loop's delay follows a change of tape speed. Carries no audio itself.
//   prepare (sampleRate, maxSeconds)   allocates the target history (not real-time)
//   reset ()                           delay back to 0.5 s, gliding toward the next targets
//   advance (target) -> float          seconds to read this sample at; target already limited to
//                                      0.002 .. maxSeconds by the caller

#include "framework/dsp/DelayLine.h"

struct TapeLine
{
    static constexpr float kStartSeconds = 0.5f;

    float sampleRate = 44100.0f;
    float maxSeconds = 5.0f;
    float startTime = kStartSeconds;
    float rate = 0.0f;
    DelayLine history;
    float invSampleRate = 1.0f / 44100.0f;
    double position = 0.0;
    float samplesSinceReset = 0.0f;

    TapeLine() { prepare (44100.0f, 5.0f); }

    void prepare (float newSampleRate, float newMaxSeconds)
    {
        sampleRate = newSampleRate;
        maxSeconds = newMaxSeconds;
        history.prepare (newSampleRate, newMaxSeconds);
        position = kStartSeconds;
        startTime = kStartSeconds;
        rate = 0.0f;
        invSampleRate = 1.0f / newSampleRate;
        history.setDelay (newSampleRate * kStartSeconds);
        samplesSinceReset = 0.0f;
    }

    void reset() noexcept
    {
        startTime = kStartSeconds;
        position = kStartSeconds;
        history.setDelay (sampleRate * kStartSeconds);
        samplesSinceReset = 0.0f;
        rate = 0.0f;
    }

    float advance (float target) noexcept
    {
        const float p = (float) position;
        position = position + (double) (rate * invSampleRate);
        // A large drop of the target moves the delay by more than a whole target per sample and can
        // carry it below zero, where the history read wraps to stale targets and the delay runs away.
        // Keeping the transport within its line lets the catch-up settle it instead.
        position = position < 0.0 ? 0.0 : (position > (double) maxSeconds ? (double) maxSeconds : position);

        const bool notFilled = p * sampleRate >= samplesSinceReset;
        samplesSinceReset = samplesSinceReset + 1.0f;

        history.setDelay (p * sampleRate);
        float before = history.tickWhole (target);
        if (notFilled)
            before = startTime;

        const float diff = target - p;
        float catchUp = (1.0f - std::min (std::abs (diff), 0.995f)) * std::min (std::max (diff, -0.002f), 0.002f) + 1.0f;
        if (notFilled)
            catchUp = 1.0f;

        rate = catchUp - std::max (before, 0.0f) / target;
        return p;
    }
};
