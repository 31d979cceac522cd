#pragma once
// Bucket-brigade line: N buckets shifted by a clock of N / delay ticks per second, the audio resampled
// into the buckets at the clock ticks and back out at the audio rate (4-point Hermite both ways),
// between an 8th-order anti-alias low-pass and a reconstruction low-pass at 0.4204 * clock.
//   prepare (sampleRate, stages)   allocates the buckets (not real-time)
//   setDelay (seconds)             clock and both filters retuned; at least 0.005 s
//   setStages (stages)             use fewer buckets (at most those allocated); empties the chain
//   clear ()                       empties the chain; clock and filters stay
//   tick (x) -> float              silent until the chain has filled once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

#include "framework/dsp/ButterworthBank.h"
#include "framework/dsp/DspMath.h"

struct BbdLine
{
    static constexpr float kMinSeconds = 0.005f;
    static constexpr float kCutoffPerClock = 0.4204f;

    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    int32_t allocStages = 0;
    int32_t activeStages = 0;
    int32_t bucketIndex = 0;
    bool empty = true;
    std::unique_ptr<float[]> buckets;
    float clockHz = 0.0f;
    float clockPerSample = 0.0f;
    float samplesPerClock = 0.0f;
    float inHistory[4] = {};
    float outHistory[4] = {};
    float phase = 0.0f;
    ButterworthBank inputFilter;
    ButterworthBank outputFilter;
    // The delay the clock and filters were last tuned for: the engine retunes every sample, and a
    // repeated time would only recompute the same coefficients. Negative when nothing is tuned.
    float tunedSeconds = -1.0f;

    BbdLine() { prepare (44100.0f, 16384); }
    BbdLine (const BbdLine&) = delete;
    BbdLine& operator= (const BbdLine&) = delete;

    void prepare (float newSampleRate, int32_t stages)
    {
        allocStages = activeStages = stages;
        sampleRate = newSampleRate;
        invSampleRate = 1.0f / newSampleRate;
        buckets.reset();
        // Zeroed although `empty` already hides the contents until the chain is full.
        buckets.reset (new float[(size_t) allocStages]());
        clearChain();
        setDelay (0.5f);
        inputFilter.prepare (newSampleRate);
        outputFilter.prepare (newSampleRate);
        tunedSeconds = -1.0f; // the banks are back at 1000 Hz
    }

    void setDelay (float seconds) noexcept
    {
        const float s = std::max (seconds, kMinSeconds);
        if (s == tunedSeconds)
            return;
        tunedSeconds = s;
        clockHz = (float) activeStages / s;
        clockPerSample = clockHz * invSampleRate;
        samplesPerClock = 1.0f / clockPerSample;
        inputFilter.setCutoff (clockHz * kCutoffPerClock);
        outputFilter.setCutoff (clockHz * kCutoffPerClock);
    }

    void setStages (int32_t stages) noexcept
    {
        activeStages = (int32_t) std::min ((float) stages, (float) allocStages);
        clearChain();
        tunedSeconds = -1.0f; // the clock depends on the stage count
    }

    void clear() noexcept { clearChain(); }

    float tick (float x) noexcept
    {
        using nembra::dsp::hermite;
        const float f = inputFilter.process (x);
        inHistory[3] = inHistory[2];
        inHistory[2] = inHistory[1];
        inHistory[1] = inHistory[0];
        inHistory[0] = f;

        phase = phase + clockPerSample;
        // Several clock ticks fall within one sample when the clock runs faster than the audio.
        while (phase > 1.0f)
        {
            phase = phase - 1.0f;
            outHistory[3] = outHistory[2];
            outHistory[2] = outHistory[1];
            outHistory[1] = outHistory[0];
            outHistory[0] = empty ? 0.0f : buckets[bucketIndex];
            // The tick lies t samples behind the newest input: sample the input at 1 + t samples ago.
            const float t = phase * samplesPerClock;
            buckets[bucketIndex] = hermite (inHistory[0], inHistory[1], inHistory[2], inHistory[3], t);
            if (++bucketIndex == activeStages)
            {
                bucketIndex = 0;
                empty = false;
            }
        }

        const float y = hermite (outHistory[3], outHistory[2], outHistory[1], outHistory[0], phase);
        return outputFilter.process (y);
    }

    // False when a recursive state has become inf or NaN (the buckets are hidden by `empty` on clear).
    bool isFinite() const noexcept
    {
        bool finite = std::isfinite (phase);
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
            finite = finite && std::isfinite (inputFilter.sections[i].s1) && std::isfinite (inputFilter.sections[i].s2)
                  && std::isfinite (outputFilter.sections[i].s1) && std::isfinite (outputFilter.sections[i].s2);
        for (int i = 0; i < 4; ++i)
            finite = finite && std::isfinite (inHistory[i]) && std::isfinite (outHistory[i]);
        return finite;
    }

private:
    void clearChain() noexcept
    {
        std::fill (std::begin (inHistory), std::end (inHistory), 0.0f);
        std::fill (std::begin (outHistory), std::end (outHistory), 0.0f);
        phase = 0.0f;
        bucketIndex = 0;
        empty = true;
        inputFilter.clearState();
        outputFilter.clearState();
    }
};
