#pragma once
// Power-of-two ring buffer with a fractional (4-point Hermite) or whole-sample read. Write comes
// before read, so a delay of 0 returns the input itself.
//   prepare (sampleRate, maxSeconds)  allocates next-pow2(fs * maxSeconds + 2) slots, zeroed (not real-time)
//   setDelay (samples)                caller keeps 0 <= samples <= size - 3
//   tick (x) -> float                 Hermite read;  tickWhole (x) -> float  whole-sample read
//   clear ()                          zero the contents; indices and delay stay

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "framework/dsp/DspMath.h"

struct DelayLine
{
    float sampleRate = 44100.0f;
    int32_t size = 0;
    int32_t mask = 0;
    float delaySamples = 0.0f;
    int32_t delayInt = 0;
    float delayFrac = 0.0f;
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    std::unique_ptr<float[]> buffer;

    DelayLine() { prepare (44100.0f, 1.0f); }
    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    void prepare (float newSampleRate, float maxSeconds)
    {
        sampleRate = newSampleRate;
        // Sized in float arithmetic: the whole range plus the two slots the Hermite read looks back.
        size = (int32_t) std::exp2 (std::ceil (std::log2 (newSampleRate * maxSeconds + 2.0f)));
        mask = size - 1;
        delaySamples = 0.0f;
        delayInt = 0;
        delayFrac = 0.0f;
        writeIndex = 0;
        buffer.reset();
        buffer.reset (new float[(size_t) size]);
        clear();
    }

    void setDelay (float samples) noexcept
    {
        delaySamples = samples;
        delayInt = nembra::dsp::floorToInt (samples);
        delayFrac = samples - (float) delayInt;
    }

    float tick (float x) noexcept
    {
        buffer[writeIndex] = x;
        readIndex = writeIndex - delayInt;
        const float x0 = buffer[readIndex & mask];
        // Below one sample of delay there is no newer neighbour: x0 stands in for it.
        const float xm1 = delayInt > 0 ? buffer[(readIndex + 1) & mask] : x0;
        const float x1 = buffer[(readIndex - 1) & mask];
        const float x2 = buffer[(readIndex - 2) & mask];
        writeIndex = (writeIndex + 1) & mask;
        return nembra::dsp::hermite (xm1, x0, x1, x2, delayFrac);
    }

    float tickWhole (float x) noexcept
    {
        buffer[writeIndex] = x;
        readIndex = writeIndex - delayInt;
        writeIndex = (writeIndex + 1) & mask;
        return buffer[readIndex & mask];
    }

    void clear() noexcept { std::fill (buffer.get(), buffer.get() + size, 0.0f); }
};
