#include "products/chorus/engine/ChorusEngine.h"
#include "framework/dsp/MeterPeak.h"

#include <algorithm>
#include <cmath>

#include "framework/dsp/PairedBlocks.h"

namespace
{
using nembra::dsp::BandLimitPair;
using nembra::dsp::IntPair;
using nembra::dsp::LineTaps;
using nembra::dsp::OnePolePair;
using P = nembra::dsp::StereoPair;

using nembra::dsp::raisePeak;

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
            delayFrac = delaySamples - delaySamples.floor();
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
