#pragma once
// Power-of-two ring buffer with a fractional (4-point Hermite) or whole-sample read. Write comes
// before read, so a delay of 0 returns the input itself.
//   prepare (sampleRate, maxSeconds)  allocates next-pow2(fs * maxSeconds + 2) slots, zeroed (not real-time)
//   setDelay (samples)                caller keeps 0 <= samples <= size - 3
//   tick (x) -> float                 Hermite read;  tickWhole (x) -> float  whole-sample read
//   clear ()                          zero the contents; indices and delay stay
//   nembra::dsp::writeAndFetch        tick up to the interpolation, for callers that keep the indices
//   nembra::dsp::delayOnly            channels through their lines, whole samples: a bypass that keeps the latency

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "framework/dsp/DspMath.h"

namespace nembra::dsp
{
struct TapPoints
{
    float xm1, x0, x1, x2;
};

// The write, then the four points around the read `delayInt` samples back.
inline TapPoints writeAndFetch (float* buffer, int32_t mask, int32_t& writeIndex, int32_t& readIndex, float x,
                                int32_t delayInt) noexcept
{
    buffer[writeIndex] = x;
    readIndex = writeIndex - delayInt;
    const float x0 = buffer[readIndex & mask];
    // Below one sample of delay there is no newer neighbour: x0 stands in for it.
    const float xm1 = delayInt > 0 ? buffer[(readIndex + 1) & mask] : x0;
    const float x1 = buffer[(readIndex - 1) & mask];
    const float x2 = buffer[(readIndex - 2) & mask];
    writeIndex = (writeIndex + 1) & mask;
    return { xm1, x0, x1, x2 };
}
} // namespace nembra::dsp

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
        const auto p = nembra::dsp::writeAndFetch (buffer.get(), mask, writeIndex, readIndex, x, delayInt);
        return nembra::dsp::hermite (p.xm1, p.x0, p.x1, p.x2, delayFrac);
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

namespace nembra::dsp
{
// Each of the first numChannels channels through its own line, whole samples. Returns whether any input
// sample was inf or NaN.
inline bool delayOnly (float* const* channels, DelayLine* const* lines, int32_t numChannels, int32_t numSamples) noexcept
{
    bool nonFinite = false;
    for (int32_t c = 0; c < numChannels; ++c)
    {
        float* data = channels[c];
        for (int32_t i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            nonFinite |= ! isFinite (x);
            data[i] = lines[c]->tickWhole (x);
        }
    }
    return nonFinite;
}
} // namespace nembra::dsp
