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
    StereoPair lowpass (StereoPair x, StereoPair guard) noexcept { return onePoleLowpass (x, G, state, guard); }

    // EmphasisFilter::tick with the given shelf gains.
    StereoPair shelf (StereoPair x, StereoPair gain, StereoPair guard) noexcept { return x + gain * (x - lowpass (x, guard)); }
};

// SvfStage::coefficients of two stages, as pairs.
inline SvfCoefficients<StereoPair> pairCoefficients (const SvfStage& l, const SvfStage& r) noexcept
{
    return { StereoPair::of (l.g, r.g), StereoPair::of (l.gPlusTwoR, r.gPlusTwoR), StereoPair::of (l.d, r.d),
             StereoPair::of (l.sqrtG, r.sqrtG), StereoPair::of (l.invSqrtG, r.invSqrtG) };
}

struct BandLimitPair
{
    OnePolePair lowCut;
    SvfCoefficients<StereoPair> stage;
    StereoPair s1, s2;

    static BandLimitPair of (const BandLimitFilter& l, const BandLimitFilter& r) noexcept
    {
        return { OnePolePair::of (l.lowCut, r.lowCut), pairCoefficients (l.stage, r.stage),
                 StereoPair::of (l.stage.s1, r.stage.s1), StereoPair::of (l.stage.s2, r.stage.s2) };
    }

    void store (BandLimitFilter& l, BandLimitFilter& r) const noexcept
    {
        lowCut.store (l.lowCut, r.lowCut);
        l.stage.s1 = s1.left();
        r.stage.s1 = s1.right();
        l.stage.s2 = s2.left();
        r.stage.s2 = s2.right();
    }

    // BandLimitFilter::tick: the one-pole high-pass, then the stage's low-pass output.
    StereoPair tick (StereoPair x, StereoPair guard) noexcept
    {
        const StereoPair highpass = x - lowCut.lowpass (x, guard);
        return svfTick (highpass, s1, s2, stage, guard).lowpass;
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

    // DelayLine::tick up to the interpolation: the write, then the four points around the read.
    TapPoints tick (float x, int32_t delayInt) noexcept { return writeAndFetch (buffer, mask, writeIndex, readIndex, x, delayInt); }

    float read (float x, int32_t delayInt, float t) noexcept
    {
        const TapPoints p = tick (x, delayInt);
        return hermite (p.xm1, p.x0, p.x1, p.x2, t);
    }

    // DelayLine::tick of two lines, x.left () into l and x.right () into r, both reads as one pair.
    static StereoPair read (LineTaps& l, LineTaps& r, StereoPair x, IntPair delayInt, StereoPair t) noexcept
    {
        const TapPoints a = l.tick (x.left(), delayInt.left);
        const TapPoints b = r.tick (x.right(), delayInt.right);
        return hermitePair (StereoPair::of (a.xm1, b.xm1), StereoPair::of (a.x0, b.x0), StereoPair::of (a.x1, b.x1),
                            StereoPair::of (a.x2, b.x2), t);
    }
};
} // namespace nembra::dsp
