#pragma once
// Building blocks for the two sides of a stereo engine run together as StereoPair values: each keeps
// the coefficients and states of two scalar blocks (left, right), ticks both with exactly the scalar
// block's operations in its order, and writes the states back at the end of a block.
//   OnePolePair     the one-pole low-pass of OnePoleFilter and EmphasisFilter (and the shelf of the latter)
//   BandLimitPair   BandLimitFilter::tick
//   LineTaps        DelayLine::tick split into the write-and-fetch of one line and one Hermite for two

#include <cstdint>

#include "framework/dsp/BandLimitFilter.h"
#include "framework/dsp/DelayLine.h"
#include "framework/dsp/StereoPair.h"

namespace nembra::dsp
{
struct OnePolePair
{
    StereoPair G, state;

    template <typename Filter>
    static OnePolePair of (const Filter& l, const Filter& r) noexcept
    {
        return { StereoPair::of (l.G, r.G), StereoPair::of (l.state, r.state) };
    }

    template <typename Filter>
    void store (Filter& l, Filter& r) const noexcept
    {
        l.state = state.left();
        r.state = state.right();
    }

    // onePoleLowpass: the low-pass output.
    StereoPair lowpass (StereoPair x, StereoPair guard) noexcept
    {
        const StereoPair v = (x - state) * G;
        const StereoPair low = state + v;
        state = low + v + guard;
        return low;
    }

    // EmphasisFilter::tick with the given shelf gains.
    StereoPair shelf (StereoPair x, StereoPair gain, StereoPair guard) noexcept { return x + gain * (x - lowpass (x, guard)); }
};

struct BandLimitPair
{
    OnePolePair lowCut;
    StereoPair gPlusTwoR, d, g, sqrtG, invSqrtG, s1, s2;

    static BandLimitPair of (const BandLimitFilter& l, const BandLimitFilter& r) noexcept
    {
        const SvfStage& a = l.stage;
        const SvfStage& b = r.stage;
        return { OnePolePair::of (l.lowCut, r.lowCut),
                 StereoPair::of (a.gPlusTwoR, b.gPlusTwoR),
                 StereoPair::of (a.d, b.d),
                 StereoPair::of (a.g, b.g),
                 StereoPair::of (a.sqrtG, b.sqrtG),
                 StereoPair::of (a.invSqrtG, b.invSqrtG),
                 StereoPair::of (a.s1, b.s1),
                 StereoPair::of (a.s2, b.s2) };
    }

    void store (BandLimitFilter& l, BandLimitFilter& r) const noexcept
    {
        lowCut.store (l.lowCut, r.lowCut);
        l.stage.s1 = s1.left();
        r.stage.s1 = s1.right();
        l.stage.s2 = s2.left();
        r.stage.s2 = s2.right();
    }

    // The one-pole high-pass, then SvfStage::tick's low-pass output, in their order.
    StereoPair tick (StereoPair x, StereoPair guard) noexcept
    {
        const StereoPair highpass = x - lowCut.lowpass (x, guard);
        const StereoPair v = (highpass - (s1 * gPlusTwoR + s2)) * d * g;
        const StereoPair bp = (s1 + v) * sqrtG * invSqrtG;
        s1 = bp + v + guard;
        const StereoPair gb = g * bp;
        const StereoPair lp = (s2 + gb) * sqrtG * invSqrtG;
        s2 = lp + gb + guard;
        return lp;
    }
};

// nembra::dsp::hermite on both sides of a pair at once, in its order.
inline StereoPair hermitePair (StereoPair xm1, StereoPair x0, StereoPair x1, StereoPair x2, StereoPair t) noexcept
{
    const StereoPair half = StereoPair::both (0.5f);
    const StereoPair c = (x1 - xm1) * half;
    const StereoPair v = x0 - x1;
    const StereoPair w = c + v;
    const StereoPair a3 = w + v + (x2 - x0) * half;
    const StereoPair b3 = w + a3;
    return ((a3 * t - b3) * t + c) * t + x0;
}

// One DelayLine's indices and buffer for a block; the delay (whole part and fraction) comes with each
// tick, and the line's own delay fields are the caller's to write back.
struct LineTaps
{
    float* buffer;
    int32_t mask, writeIndex, readIndex;

    static LineTaps of (DelayLine& line) noexcept { return { line.buffer.get(), line.mask, line.writeIndex, line.readIndex }; }

    void store (DelayLine& line) const noexcept
    {
        line.writeIndex = writeIndex;
        line.readIndex = readIndex;
    }

    struct Points
    {
        float xm1, x0, x1, x2;
    };

    // DelayLine::tick up to the interpolation: the write, then the four points around the read.
    Points tick (float x, int32_t delayInt) noexcept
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

    float read (float x, int32_t delayInt, float t) noexcept
    {
        const Points p = tick (x, delayInt);
        return hermite (p.xm1, p.x0, p.x1, p.x2, t);
    }

    // DelayLine::tick of two lines, x.left () into l and x.right () into r, both reads as one pair.
    static StereoPair read (LineTaps& l, LineTaps& r, StereoPair x, IntPair delayInt, StereoPair t) noexcept
    {
        const Points a = l.tick (x.left(), delayInt.left);
        const Points b = r.tick (x.right(), delayInt.right);
        return hermitePair (StereoPair::of (a.xm1, b.xm1), StereoPair::of (a.x0, b.x0), StereoPair::of (a.x1, b.x1),
                            StereoPair::of (a.x2, b.x2), t);
    }
};
} // namespace nembra::dsp
