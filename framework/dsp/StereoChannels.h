#pragma once
// How a stereo engine meets the host's buffer. Channel 0 is the left input and output. The right input
// is channel 1 where the buffer has one and the processor reports two input channels, else channel 0
// again. The right output is channel 1 in a buffer of exactly two channels; any other buffer gets the
// mean of both sides on channel 0 and keeps its other channels as they are. (The mean adds the right
// side first: the sum is the same either way, but of two NaNs it keeps the first one's payload.)
//   StereoChannels::of (channels, numChannels, numInputChannels)   numChannels >= 1
//   in (i)                       sample i of both inputs, as a pair
//   write (i, out)               sample i of both sides, or their mean
//   writeMetered (i, out, peaks) the same, and the peak of what was written
//   OutputPeaks::left (), right ()  each side's peak, or the mean's on both

#include <algorithm>
#include <cmath>

#include "framework/dsp/StereoPair.h"

namespace nembra::dsp
{
struct OutputPeaks
{
    StereoPair sides = StereoPair::both (0.0f);
    float mean = 0.0f;
    bool stereo = true;

    float left() const noexcept { return stereo ? sides.left() : mean; }
    float right() const noexcept { return stereo ? sides.right() : mean; }
};

struct StereoChannels
{
    float* left;
    const float* rightIn;
    float* rightOut; // nullptr: channel 0 takes the mean

    static StereoChannels of (float* const* channels, int numChannels, int numInputChannels) noexcept
    {
        return { channels[0], numChannels > 1 && numInputChannels > 1 ? channels[1] : channels[0],
                 numChannels == 2 ? channels[1] : nullptr };
    }

    StereoPair in (int i) const noexcept { return StereoPair::of (left[i], rightIn[i]); }

    void write (int i, float outL, float outR) const noexcept
    {
        if (rightOut != nullptr)
        {
            left[i] = outL;
            rightOut[i] = outR;
        }
        else
        {
            left[i] = (outR + outL) * 0.5f;
        }
    }

    void writeMetered (int i, StereoPair out, OutputPeaks& peaks) const noexcept
    {
        if (rightOut != nullptr)
        {
            left[i] = out.left();
            rightOut[i] = out.right();
            peaks.sides = max (peaks.sides, abs (out));
        }
        else
        {
            const float mean = (out.right() + out.left()) * 0.5f;
            left[i] = mean;
            peaks.mean = std::max (peaks.mean, std::abs (mean));
        }
    }

    OutputPeaks peaks() const noexcept { return { StereoPair::both (0.0f), 0.0f, rightOut != nullptr }; }
};
} // namespace nembra::dsp
