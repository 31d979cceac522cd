#include "products/chorus/engine/ChorusEngine.h"

#include <algorithm>
#include <cmath>

#include "framework/dsp/StereoPair.h"

namespace
{
using nembra::dsp::IntPair;
using P = nembra::dsp::StereoPair;

// The one-pole low-pass of OnePoleFilter and EmphasisFilter for both sides.
struct OnePolePair
{
    P G, state;

    template <typename Filter>
    static OnePolePair of (const Filter& l, const Filter& r) noexcept
    {
        return { P::of (l.G, r.G), P::of (l.state, r.state) };
    }

    template <typename Filter>
    void store (Filter& l, Filter& r) const noexcept
    {
        l.state = state.left();
        r.state = state.right();
    }

    P lowpass (P x, P guard) noexcept
    {
        const P v = (x - state) * G;
        const P low = state + v;
        state = low + v + guard;
        return low;
    }

    // EmphasisFilter::tick.
    P shelf (P x, P gain, P guard) noexcept { return x + gain * (x - lowpass (x, guard)); }
};

// BandLimitFilter::tick for both sides: the one-pole high-pass, then SvfStage::tick's low-pass.
struct BandLimitPair
{
    OnePolePair lowCut;
    P gPlusTwoR, d, g, sqrtG, invSqrtG, s1, s2;

    static BandLimitPair of (const BandLimitFilter& l, const BandLimitFilter& r) noexcept
    {
        const SvfStage& a = l.stage;
        const SvfStage& b = r.stage;
        return { OnePolePair::of (l.lowCut, r.lowCut), P::of (a.gPlusTwoR, b.gPlusTwoR), P::of (a.d, b.d), P::of (a.g, b.g),
                 P::of (a.sqrtG, b.sqrtG), P::of (a.invSqrtG, b.invSqrtG), P::of (a.s1, b.s1), P::of (a.s2, b.s2) };
    }

    void store (BandLimitFilter& l, BandLimitFilter& r) const noexcept
    {
        lowCut.store (l.lowCut, r.lowCut);
        l.stage.s1 = s1.left();
        r.stage.s1 = s1.right();
        l.stage.s2 = s2.left();
        r.stage.s2 = s2.right();
    }

    P tick (P x, P guard) noexcept
    {
        const P highpass = x - lowCut.lowpass (x, guard);
        const P v = (highpass - (s1 * gPlusTwoR + s2)) * d * g;
        const P bp = (s1 + v) * sqrtG * invSqrtG;
        s1 = bp + v + guard;
        const P gb = g * bp;
        const P lp = (s2 + gb) * sqrtG * invSqrtG;
        s2 = lp + gb + guard;
        return lp;
    }
};

// DelayLine::tick of two lines: each writes its own side's sample, then both Hermite reads run as
// one pair.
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

    static P read (LineTaps& l, LineTaps& r, P x, IntPair delayInt, P t) noexcept
    {
        const Points a = l.tick (x.left(), delayInt.left);
        const Points b = r.tick (x.right(), delayInt.right);
        const P xm1 = P::of (a.xm1, b.xm1), x0 = P::of (a.x0, b.x0), x1 = P::of (a.x1, b.x1), x2 = P::of (a.x2, b.x2);
        // nembra::dsp::hermite, in its order.
        const P half = P::both (0.5f);
        const P c = (x1 - xm1) * half;
        const P v = x0 - x1;
        const P w = c + v;
        const P a3 = w + v + (x2 - x0) * half;
        const P b3 = w + a3;
        return ((a3 * t - b3) * t + c) * t + x0;
    }
};

// Raised once per block from the block's own maximum; the editor may take the peak at any time.
void raisePeak (std::atomic<float>& peak, float blockPeak) noexcept
{
    float current = peak.load (std::memory_order_relaxed);
    while (blockPeak > current && ! peak.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed))
    {
    }
}

// Far beyond any signal (about +300 dB): a state past it is about to overflow. False for NaN as well.
bool isSane (float state) noexcept
{
    return std::abs (state) < 1.0e15f;
}

bool isSane (const BandLimitFilter& f) noexcept
{
    return isSane (f.lowCut.state) && isSane (f.stage.s1) && isSane (f.stage.s2);
}
} // namespace

ChorusEngine::ChorusEngine()
{
    for (auto* f : { &bandLimitInL, &bandLimitInR, &bandLimitOutL, &bandLimitOutR })
        f->prepare (44100.0f);
    emphasisPreL.preparePreEmphasis (44100.0f);
    emphasisPreR.preparePreEmphasis (44100.0f);
    emphasisDeL.prepareDeEmphasis (44100.0f);
    emphasisDeR.prepareDeEmphasis (44100.0f);

    prepare (44100.0);

    params.timeMs.exchange (3.7f);
    params.rateHz.exchange (0.625f);
    params.depth.exchange (0.00667f);
    params.feedback.exchange (0.0f);
    params.mix.exchange (0.005f);
    params.bypassed.exchange (false);
    params.stereo.exchange (true);
    params.lfoDisplay.exchange (0.0f);
}

void ChorusEngine::prepare (double sampleRate)
{
    const float fs = (float) sampleRate;

    lineL.prepare (fs, kMaxLineSeconds);
    lineR.prepare (fs, kMaxLineSeconds);

    feedbackLowpassL.prepare (fs, kFeedbackLowCutHz);
    feedbackLowpassR.prepare (fs, kFeedbackLowCutHz);

    for (auto* f : { &bandLimitInL, &bandLimitInR, &bandLimitOutL, &bandLimitOutR })
        f->prepare (fs);

    emphasisPreL.preparePreEmphasis (fs);
    emphasisPreR.preparePreEmphasis (fs);
    emphasisDeL.prepareDeEmphasis (fs);
    emphasisDeR.prepareDeEmphasis (fs);

    for (auto* s : { &smootherL, &smootherR, &smootherMix })
        s->prepare (fs, kSmootherCornerHz);

    // The LFO phase and the feedback samples run on across prepare.
    inverseFs = 1.0f / fs;
}

void ChorusEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const bool bypassedNow = params.bypassed.load();
    if (wasBypassed && ! bypassedNow)
    {
        lineL.clear();
        lineR.clear();
    }
    wasBypassed = bypassedNow;
    if (bypassedNow || numChannels < 1)
        return;

    const float timeSeconds = params.timeMs.load() * 0.001f;
    const float sweep = params.depth.load() * timeSeconds;
    const float sign = params.stereo.load() ? -1.0f : 1.0f;
    const float fg = feedbackGain (params.feedback.load());
    lfoIncrement = params.rateHz.load() * inverseFs;

    // The longest sweep (Time 25 ms at Depth 100 %) is the whole line; stay inside the Hermite's reach.
    const float maxDelayL = (float) (lineL.size - 3);
    const float maxDelayR = (float) (lineR.size - 3);

    float* const left = channels[0];
    float* const right = numChannels > 1 ? channels[1] : nullptr;
    const float* const inputB = (numChannels > 1 && numInputChannels > 1) ? channels[1] : channels[0];
    const bool twoChannels = numChannels == 2;

    // Both sides run together as stereo pairs (each side's operations in its own order, so the
    // results are those of one side after the other), with every state in locals for the block.
    const P guard = P::both (nembra::dsp::kDenormalGuard);
    const P delaySign = P::of (1.0f, sign);
    const P lineRate = P::of (lineL.sampleRate, lineR.sampleRate);
    const P maxDelay = P::of (maxDelayL, maxDelayR);
    const P feedbackCurve = P::both (fg);
    OnePolePair emphasisPre = OnePolePair::of (emphasisPreL, emphasisPreR);
    OnePolePair emphasisDe = OnePolePair::of (emphasisDeL, emphasisDeR);
    const P preShelf = P::of (emphasisPreL.shelf, emphasisPreR.shelf);
    const P deShelf = P::of (emphasisDeL.shelf, emphasisDeR.shelf);
    BandLimitPair bandLimitIn = BandLimitPair::of (bandLimitInL, bandLimitInR);
    BandLimitPair bandLimitOut = BandLimitPair::of (bandLimitOutL, bandLimitOutR);
    OnePolePair feedbackLowpass = OnePolePair::of (feedbackLowpassL, feedbackLowpassR);
    P feedback = P::of (feedbackL, feedbackR);
    P delay = P::of (smootherL.value, smootherR.value);
    const P delayCoefficient = P::of (smootherL.coefficient, smootherR.coefficient);
    OnePoleSmoother mixSmoother = smootherMix;
    // The mix law depends on the smoothed mix alone, which stands still once it has settled.
    float lawMix = mixSmoother.value;
    MixGains law = mixGains (lawMix);
    P wetGain = P::both (law.wet), dryGain = P::both (law.dry);
    float phase = lfoPhase;
    const float increment = lfoIncrement;
    LineTaps tapsL = LineTaps::of (lineL), tapsR = LineTaps::of (lineR);
    P delaySamples = P::of (lineL.delaySamples, lineR.delaySamples);
    IntPair delayInt { lineL.delayInt, lineR.delayInt };
    P delayFrac = P::of (lineL.delayFrac, lineR.delayFrac);

    P inPeak = P::both (0.0f), outPeak = P::both (0.0f);
    float monoPeak = 0.0f;

    // Three passes per chunk, each sample's steps still in their order: the controls and the
    // pre-emphasis (neither depends on the feedback), the feedback loop through the lines, then the
    // de-emphasis and the mix. Shorter loops keep their states in registers.
    constexpr int chunk = 64;
    IntPair delayInts[chunk];
    P delayFracs[chunk], pre[chunk], wets[chunk], wetGains[chunk], dryGains[chunk], ins[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* const l = left + start;
        const float* const r = inputB + start;

        for (int i = 0; i < n; ++i)
        {
            phase += increment;
            if (phase > 0.5f)
                phase -= 1.0f;
            const float tri = (std::abs (phase) - 0.25f) * 4.0f;
            // A plain atomic store per sample: an exchange would fence the loop every sample, and
            // the editor only ever reads the latest value.
            params.lfoDisplay.store ((tri + 1.0f) * 0.5f, std::memory_order_relaxed);

            // Left: tS + sweep * tri; right: tS + sweep * tri * sign (times 1 on the left is exact).
            const P target = P::both (timeSeconds) + P::both (sweep * tri) * delaySign;
            delay = (target - delay) * delayCoefficient + delay + guard;
            delaySamples = min (delay * lineRate, maxDelay);
            delayInt = delaySamples.floorToInt();
            delayInts[i] = delayInt;
            delayFrac = delaySamples - P::of ((float) delayInt.left, (float) delayInt.right);
            delayFracs[i] = delayFrac;

            const P in = P::of (l[i], r[i]);
            ins[i] = in;
            inPeak = max (inPeak, abs (in));
            pre[i] = emphasisPre.shelf (in, preShelf, guard);

            const float mv = mixSmoother.step (params.mix.load (std::memory_order_relaxed));
            if (! (mv == lawMix))
            {
                lawMix = mv;
                law = mixGains (mv);
                wetGain = P::both (law.wet);
                dryGain = P::both (law.dry);
            }
            wetGains[i] = wetGain;
            dryGains[i] = dryGain;
        }

        for (int i = 0; i < n; ++i)
        {
            const P limited = bandLimitIn.tick (pre[i] + feedback, guard);
            const P y = LineTaps::read (tapsL, tapsR, limited, delayInts[i], delayFracs[i]);
            const P wet = bandLimitOut.tick (y, guard);
            wets[i] = wet;

            // Only what lies above 222 Hz goes round again.
            const P h = (wet - feedbackLowpass.lowpass (wet, guard)) * feedbackCurve;
            feedback = h * (h * h + P::both (27.0f)) / (P::both (9.0f) * (h * h) + P::both (27.0f)) + guard;
        }

        for (int i = 0; i < n; ++i)
        {
            const P e = emphasisDe.shelf (wets[i], deShelf, guard);
            const P out = wetGains[i] * e + dryGains[i] * ins[i];
            if (twoChannels)
            {
                l[i] = out.left();
                right[start + i] = out.right();
                outPeak = max (outPeak, abs (out));
            }
            else
            {
                const float o = (out.left() + out.right()) * 0.5f;
                l[i] = o;
                monoPeak = std::max (monoPeak, std::abs (o));
            }
        }
    }

    emphasisPre.store (emphasisPreL, emphasisPreR);
    emphasisDe.store (emphasisDeL, emphasisDeR);
    bandLimitIn.store (bandLimitInL, bandLimitInR);
    bandLimitOut.store (bandLimitOutL, bandLimitOutR);
    feedbackLowpass.store (feedbackLowpassL, feedbackLowpassR);
    feedbackL = feedback.left();
    feedbackR = feedback.right();
    smootherL.value = delay.left();
    smootherR.value = delay.right();
    smootherMix = mixSmoother;
    lfoPhase = phase;
    tapsL.store (lineL);
    tapsR.store (lineR);
    if (numSamples > 0)
    {
        lineL.delaySamples = delaySamples.left();
        lineR.delaySamples = delaySamples.right();
        lineL.delayInt = delayInt.left;
        lineR.delayInt = delayInt.right;
        lineL.delayFrac = delayFrac.left();
        lineR.delayFrac = delayFrac.right();
    }

    float inPeakL = inPeak.left(), inPeakR = inPeak.right();
    float outPeakL = twoChannels ? outPeak.left() : monoPeak;
    float outPeakR = twoChannels ? outPeak.right() : monoPeak;

    raisePeak (inputPeakL, inPeakL);
    raisePeak (inputPeakR, inPeakR);
    raisePeak (outputPeakL, outPeakL);
    raisePeak (outputPeakR, outPeakR);

    if (! audioStateIsSane())
        clearAudioState();
}

bool ChorusEngine::audioStateIsSane() const noexcept
{
    // Every sample written to a line is a band-limit output, so a poisoned line shows in those states.
    return isSane (feedbackL) && isSane (feedbackR) && isSane (feedbackLowpassL.state) && isSane (feedbackLowpassR.state)
           && isSane (bandLimitInL) && isSane (bandLimitInR) && isSane (bandLimitOutL) && isSane (bandLimitOutR)
           && isSane (emphasisPreL.state) && isSane (emphasisPreR.state) && isSane (emphasisDeL.state)
           && isSane (emphasisDeR.state);
}

void ChorusEngine::clearAudioState() noexcept
{
    lineL.clear();
    lineR.clear();
    for (auto* f : { &bandLimitInL, &bandLimitInR, &bandLimitOutL, &bandLimitOutR })
        f->reset();
    for (auto* f : { &feedbackLowpassL, &feedbackLowpassR })
        f->state = 0.0f;
    for (auto* e : { &emphasisPreL, &emphasisPreR, &emphasisDeL, &emphasisDeR })
        e->state = 0.0f;
    feedbackL = 0.0f;
    feedbackR = 0.0f;
}
