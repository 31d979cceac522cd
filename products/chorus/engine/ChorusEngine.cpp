#include "products/chorus/engine/ChorusEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/dsp/PairedBlocks.h"
#include "framework/dsp/Saturation.h"
#include "framework/dsp/StereoChannels.h"

namespace
{
using nembra::dsp::BandLimitPair;
using nembra::dsp::IntPair;
using nembra::dsp::LineTaps;
using nembra::dsp::OnePolePair;
using P = nembra::dsp::StereoPair;

using nembra::dsp::isSane;

// DelayLine::tick's Hermite read of both lines, for delays of at least one sample (the newer neighbour
// is always in the line), `writeIndex` being the slot this sample's write goes to (or went to).
P readBehind (const LineTaps& l, const LineTaps& r, int32_t writeIndex, IntPair delayInt, P t) noexcept
{
    const int32_t a = writeIndex - delayInt.left, b = writeIndex - delayInt.right;
    const P xm1 = P::of (l.buffer[(a + 1) & l.mask], r.buffer[(b + 1) & r.mask]);
    const P x0 = P::of (l.buffer[a & l.mask], r.buffer[b & r.mask]);
    const P x1 = P::of (l.buffer[(a - 1) & l.mask], r.buffer[(b - 1) & r.mask]);
    const P x2 = P::of (l.buffer[(a - 2) & l.mask], r.buffer[(b - 2) & r.mask]);
    return nembra::dsp::hermitePair (xm1, x0, x1, x2, t);
}

// The feedback for the next sample from this sample's wet signal: only what lies above 222 Hz goes
// round again, through the saturating curve (in the order the chorus's output was made with: the
// other order would change about a quarter of its samples by an ulp or two).
P feedbackFrom (P wet, OnePolePair& lowpass, P curve, P guard) noexcept
{
    const P h = (wet - lowpass.lowpass (wet, guard)) * curve;
    return nembra::dsp::padeSaturate<nembra::dsp::SaturationOrder::scaleThenDivide> (h) + guard;
}

#if NEMBRA_STEREO_PAIR_SSE2
// Two band-limit pairs side by side: lanes 0 and 1 hold a's left and right, lanes 2 and 3 b's. Every
// operation is per lane, so each filter still gets exactly its own arithmetic.
BandLimitPair joined (const BandLimitPair& a, const BandLimitPair& b) noexcept
{
    const auto j = [] (P x, P y) noexcept { return P { _mm_movelh_ps (x.v, y.v) }; };
    const auto& p = a.stage;
    const auto& q = b.stage;
    return { { j (a.lowCut.G, b.lowCut.G), j (a.lowCut.state, b.lowCut.state) },
             { j (p.g, q.g), j (p.gPlusTwoR, q.gPlusTwoR), j (p.d, q.d), j (p.sqrtG, q.sqrtG), j (p.invSqrtG, q.invSqrtG) },
             j (a.s1, b.s1),
             j (a.s2, b.s2) };
}

// The states back into the two pairs (the coefficients never change within a block).
void split (const BandLimitPair& both, BandLimitPair& a, BandLimitPair& b) noexcept
{
    const auto low = [] (P x) noexcept { return P { _mm_movelh_ps (x.v, x.v) }; };
    const auto high = [] (P x) noexcept { return P { _mm_movehl_ps (x.v, x.v) }; };
    a.lowCut.state = low (both.lowCut.state);
    b.lowCut.state = high (both.lowCut.state);
    a.s1 = low (both.s1);
    b.s1 = high (both.s1);
    a.s2 = low (both.s2);
    b.s2 = high (both.s2);
}
#endif

// How many samples the reads run ahead of the writes when every delay of a chunk allows it: a read
// at least kReadLead + 2 samples back only reaches samples written in earlier iterations, so the output
// filters of one sample and the input filters of an earlier one can share a tick.
constexpr int kReadLead = 3;
// How far the feedback and the mix trail the output filters; the feedback they make is not wanted
// before kReadLead samples later. Both lags overlap recursions that would otherwise wait on each other.
constexpr int kMixLag = 3;
static_assert (kMixLag <= kReadLead + 1, "the input filters need the feedback of the sample before");
} // namespace

ChorusEngine::ChorusEngine()
{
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

    prepareTailModel (fs);
}

void ChorusEngine::prepareTailModel (float sampleRate) noexcept
{
    using namespace nembra::dsp;
    const auto& bandLimit = bandLimitInL;
    const double highpassG = bandLimit.lowCut.G;
    const double lowpassG = bandLimit.stage.g, lowpassTwoR = bandLimit.stage.twoR;
    const double feedbackG = feedbackLowpassL.G;
    const double loopFilterGain = largestOverFrequency ([&] (double w)
    {
        const double bandLimitGain = onePoleHighpassMagnitude (highpassG, w)
                                   * svfLowpassMagnitude (lowpassG, lowpassTwoR, w);
        return bandLimitGain * bandLimitGain * onePoleHighpassMagnitude (feedbackG, w);
    });
    // The band limits' high-passes are the slowest poles; the emphasis shelves settle faster still.
    const double slowestPole = std::max ({ onePolePole (highpassG), onePolePole (emphasisPreL.G),
                                           onePolePole (emphasisDeL.G) });

    tailModel.sampleRate.store (sampleRate, std::memory_order_relaxed);
    tailModel.longestDelaySamples.store ((double) (lineL.size - 3), std::memory_order_relaxed);
    tailModel.loopFilterGain.store (loopFilterGain, std::memory_order_relaxed);
    tailModel.slowestPole.store (slowestPole, std::memory_order_relaxed);
}

double ChorusEngine::tailSeconds() const noexcept
{
    using namespace nembra::dsp;
    const auto relaxed = std::memory_order_relaxed;
    const double fs = tailModel.sampleRate.load (relaxed);

    // The far end of the sweep, inside the lines, and the Hermite read's reach beyond it.
    const double time = std::clamp ((double) params.timeMs.load (relaxed), 0.0, 25.0) * 0.001;
    const double depth = std::clamp ((double) params.depth.load (relaxed), 0.0, 1.0);
    const double longestTrip = std::min (time * (1.0 + depth) * fs, tailModel.longestDelaySamples.load (relaxed)) + 3.0;

    // The feedback curve passes small signals unchanged and squeezes large ones, so the loop fades
    // at least as fast as its linear part; a loop of gain G holds up to 1 / (1 - G) of a full-scale
    // input when the input stops. A loop that did not fade would give an endless tail.
    const double feedback = std::clamp ((double) params.feedback.load (relaxed), -1.0, 1.0);
    const double loopGain = std::abs (2.0 * feedback - std::abs (feedback) * feedback)
                          * tailModel.loopFilterGain.load (relaxed);
    const double heldLevel = 1.0 / (1.0 - std::min (loopGain, 0.999999));
    const double trips = loopGain > 0.0 ? passesToFade (loopGain, heldLevel) : 0.0;

    const double filterFade = samplesForPolePairToFade (tailModel.slowestPole.load (relaxed), 1.0);
    return (longestTrip * (trips + 1.0) + filterFade) / fs;
}

void ChorusEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const bool bypassedNow = params.bypassed.load();
    // Back on: the whole wet path (lines, filters, feedback) starts from silence, so nothing held
    // from before the switch comes out; the smoothers and the LFO carry on.
    if (wasBypassed && ! bypassedNow)
        clearAudioState();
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

    const auto io = nembra::dsp::StereoChannels::of (channels, numChannels, numInputChannels);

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

    P inPeak = P::both (0.0f);
    nembra::dsp::OutputPeaks outPeaks = io.peaks();

    // Two passes per chunk, each filter and smoother still stepping through its samples in order: the
    // LFO and the delays (which tell whether the chunk may read ahead of its writes), then the
    // emphasis, the lines, the band limits, the feedback and the mix.
    constexpr int chunk = 128;
    IntPair delayInts[chunk];
    P delayFracs[chunk], wets[chunk], ins[chunk];
    P feedbacks[chunk + 1];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        int32_t shortestDelay = INT32_MAX;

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
            delay = nembra::dsp::glide (delay, target, delayCoefficient, guard);
            delaySamples = min (delay * lineRate, maxDelay);
            delayInt = delaySamples.floorToInt();
            delayInts[i] = delayInt;
            shortestDelay = std::min (shortestDelay, std::min (delayInt.left, delayInt.right));
            delayFrac = delaySamples - delaySamples.floor();
            delayFracs[i] = delayFrac;

            const P in = io.in (start + i);
            ins[i] = in;
            inPeak = max (inPeak, abs (in));
        }

        // The de-emphasis and the mix of sample i.
        const auto mixOut = [&] (int i, P wet) noexcept
        {
            const float mv = mixSmoother.step (params.mix.load (std::memory_order_relaxed));
            if (! (mv == lawMix))
            {
                lawMix = mv;
                law = mixGains (mv);
                wetGain = P::both (law.wet);
                dryGain = P::both (law.dry);
            }
            const P e = emphasisDe.shelf (wet, deShelf, guard);
            io.writeMetered (start + i, wetGain * e + dryGain * ins[i], outPeaks);
        };

        if (shortestDelay >= kReadLead + 2 && tapsL.writeIndex == tapsR.writeIndex && tapsL.mask == tapsR.mask)
        {
            // Reads lead writes by kReadLead samples; every filter still sees its samples in order.
            const int32_t w0 = tapsL.writeIndex;
            const int32_t mask = tapsL.mask;
            feedbacks[0] = feedback;
            const auto read = [&] (int k) noexcept { return readBehind (tapsL, tapsR, (w0 + k) & mask, delayInts[k], delayFracs[k]); };
            const auto write = [&] (int j, P limited) noexcept
            {
                const int32_t slot = (w0 + j) & mask;
                tapsL.buffer[slot] = limited.left();
                tapsR.buffer[slot] = limited.right();
            };
            const auto feedBackAndMix = [&] (int k) noexcept
            {
                feedbacks[k + 1] = feedbackFrom (wets[k], feedbackLowpass, feedbackCurve, guard);
                mixOut (k, wets[k]);
            };
            const int lead = std::min (kReadLead, n);
            for (int k = 0; k < lead; ++k)
            {
                wets[k] = bandLimitOut.tick (read (k), guard);
                feedBackAndMix (k);
            }
            if (n > kReadLead)
            {
#if NEMBRA_STEREO_PAIR_SSE2
                // Both band limits in one register (the output's in lanes 0 and 1, the input's in 2 and 3):
                // one tick per sample runs the two recursions side by side.
                BandLimitPair both = joined (bandLimitOut, bandLimitIn);
#endif
                for (int k = kReadLead; k < n; ++k)
                {
                    // The feedback and the mix of an earlier sample, whose wet signal is long done, so that
                    // they run while this sample's filters wait on their states.
                    if (k - kMixLag >= kReadLead)
                        feedBackAndMix (k - kMixLag);
                    const int j = k - kReadLead;
                    const P x = emphasisPre.shelf (ins[j], preShelf, guard) + feedbacks[j];
#if NEMBRA_STEREO_PAIR_SSE2
                    const P y = read (k);
                    const __m128 result = both.tick (P { _mm_movelh_ps (y.v, x.v) }, guard).v;
                    wets[k] = P { _mm_movelh_ps (result, result) };
                    write (j, P { _mm_movehl_ps (result, result) });
#else
                    wets[k] = bandLimitOut.tick (read (k), guard);
                    write (j, bandLimitIn.tick (x, guard));
#endif
                }
#if NEMBRA_STEREO_PAIR_SSE2
                split (both, bandLimitOut, bandLimitIn);
#endif
            }
            for (int k = std::max (lead, n - kMixLag); k < n; ++k)
                feedBackAndMix (k);
            for (int j = n - lead; j < n; ++j)
                write (j, bandLimitIn.tick (emphasisPre.shelf (ins[j], preShelf, guard) + feedbacks[j], guard));

            feedback = feedbacks[n];
            const int32_t lastWrite = (w0 + n - 1) & mask;
            tapsL.readIndex = lastWrite - delayInts[n - 1].left;
            tapsR.readIndex = lastWrite - delayInts[n - 1].right;
            tapsL.writeIndex = (w0 + n) & mask;
            tapsR.writeIndex = tapsL.writeIndex;
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const P limited = bandLimitIn.tick (emphasisPre.shelf (ins[i], preShelf, guard) + feedback, guard);
                const P y = LineTaps::read (tapsL, tapsR, limited, delayInts[i], delayFracs[i]);
                const P wet = bandLimitOut.tick (y, guard);
                wets[i] = wet;
                feedback = feedbackFrom (wet, feedbackLowpass, feedbackCurve, guard);
            }
            for (int i = 0; i < n; ++i)
                mixOut (i, wets[i]);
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

    raisePeaks (inPeak.left(), inPeak.right(), outPeaks.left(), outPeaks.right());

    if (! audioStateIsSane())
        clearAudioState();
}

bool ChorusEngine::audioStateIsSane() const noexcept
{
    // Every sample written to a line is a band-limit output, so a poisoned line shows in those states.
    return isSane (feedbackL) && isSane (feedbackR) && isSane (feedbackLowpassL.state) && isSane (feedbackLowpassR.state)
           && bandLimitInL.statesAreSane() && bandLimitInR.statesAreSane() && bandLimitOutL.statesAreSane()
           && bandLimitOutR.statesAreSane()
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
