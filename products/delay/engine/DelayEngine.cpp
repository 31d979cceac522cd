#include "products/delay/engine/DelayEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/dsp/PairedBlocks.h"
#include "framework/dsp/Quad.h"
#include "framework/dsp/Saturation.h"
#include "framework/dsp/StereoChannels.h"
#include "framework/dsp/StereoPair.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr float kNoToneRequest = std::numeric_limits<float>::quiet_NaN();

// The feedback stage's saturation, in the order the delay's output was made with (the other order
// would change about one sample in ten by an ulp or two).
template <typename Value>
inline Value saturate (Value y) noexcept
{
    return nembra::dsp::padeSaturate<nembra::dsp::SaturationOrder::divideThenScale> (y);
}

using P = nembra::dsp::StereoPair;

// The spin LFO one sample on: the phase runs over -2..2, the triangle it gives over -1..1.
inline float spinTriangle (float& phase, float step) noexcept
{
    phase += step;
    if (phase > 2.0f)
        phase -= 4.0f;
    return std::abs (phase) - 1.0f;
}

// The controls both sample loops glide, in locals for the block (the channel pointers could alias the
// engine's members as far as the compiler knows): the targets, the smoothers, the LFO and the mix law.
struct ControlGlides
{
    float targetTime, depth, lfoStep, targetMix, targetFeedback, targetLL, targetLR, targetRL, targetRR;
    OnePoleSmoother sLL, sLR, sRL, sRR, sMix, sFeedback;
    float phase, dry, wet;

    static ControlGlides of (const DelayEngine& e, float seconds) noexcept
    {
        return { seconds,
                 e.spinDepth.load (relaxed),
                 e.lfoIncrement.load (relaxed),
                 e.mix.load (relaxed),
                 e.feedback.load (relaxed),
                 e.gainLL.load (relaxed),
                 e.gainLR.load (relaxed),
                 e.gainRL.load (relaxed),
                 e.gainRR.load (relaxed),
                 e.smootherLL,
                 e.smootherLR,
                 e.smootherRL,
                 e.smootherRR,
                 e.smootherMix,
                 e.smootherFeedback,
                 e.lfoPhase,
                 e.dryGain,
                 e.wetGain };
    }

    void store (DelayEngine& e) const noexcept
    {
        e.smootherLL = sLL;
        e.smootherLR = sLR;
        e.smootherRL = sRL;
        e.smootherRR = sRR;
        e.smootherMix = sMix;
        e.smootherFeedback = sFeedback;
        e.lfoPhase = phase;
        e.dryGain = dry;
        e.wetGain = wet;
    }

    struct Sample
    {
        float timeL, timeR, feedback, gLL, gLR, gRL, gRR;
    };

    // One sample on: the two times the spin gives, the mix law (dry and wet stay here), the feedback
    // and the four routing gains.
    Sample step() noexcept
    {
        const float mod = spinTriangle (phase, lfoStep) * depth;
        const float m = sMix.step (targetMix);
        dry = (1.0f + m) * (1.0f - m);
        wet = m * (2.0f - m);
        return { targetTime + mod, targetTime - mod, sFeedback.step (targetFeedback),
                 sLL.step (targetLL), sLR.step (targetLR), sRL.step (targetRL), sRR.step (targetRR) };
    }
};

// A line's input: both inputs through its two routing gains, and the other line's feedback.
inline float lineInput (float gainFromL, float gainFromR, float inL, float inR, float feedback, float otherFeedback) noexcept
{
    return gainFromL * inL + gainFromR * inR + feedback * otherFeedback;
}

// The end of a line's feedback path: the saturation, then the tone filter, whose normalised band-pass
// goes round again. One line (float) or both (a pair), with the filter's states in locals.
template <typename Lane>
struct FeedbackTone
{
    nembra::dsp::SvfCoefficients<Lane> coefficients;
    Lane twoR, s1, s2;

    Lane feedback (Lane y, Lane guard) noexcept
    {
        return twoR * nembra::dsp::svfTick (saturate (y), s1, s2, coefficients, guard).bandpass;
    }
};

FeedbackTone<float> feedbackToneOf (const SvfStage& tone) noexcept
{
    return { tone.coefficients(), tone.twoR, tone.s1, tone.s2 };
}

FeedbackTone<P> feedbackToneOf (const SvfStage& l, const SvfStage& r) noexcept
{
    return { nembra::dsp::pairCoefficients (l, r), P::of (l.twoR, r.twoR), P::of (l.s1, r.s1), P::of (l.s2, r.s2) };
}

void store (const FeedbackTone<float>& tone, SvfStage& stage) noexcept
{
    stage.s1 = tone.s1;
    stage.s2 = tone.s2;
}

void store (const FeedbackTone<P>& tone, SvfStage& l, SvfStage& r) noexcept
{
    l.s1 = tone.s1.left();
    r.s1 = tone.s1.right();
    l.s2 = tone.s2.left();
    r.s2 = tone.s2.right();
}

// A side's output: its feedback as the wet signal, mixed with its input.
template <typename Lane>
inline Lane mixOut (Lane feedback, Lane in, Lane wet, Lane dry) noexcept
{
    return feedback * wet + in * dry;
}

// Samples per run of the bucket-brigade path, and how far the input banks run behind the output banks.
constexpr int kBbdRun = 64;
constexpr int kBankLag = 4;

// BbdLine::setClock for a run of samples of both lines, its arithmetic done for all of them first.
struct RunClocks
{
    float seconds[2][kBbdRun], hz[2][kBbdRun], perSample[2][kBbdRun], perClock[2][kBbdRun], cutoff[2][kBbdRun];

    // The times the LFO from `phase` gives the next `count` samples (the sample loop steps the LFO
    // itself), then each line's clock for them.
    void prepare (const BbdLine& l, const BbdLine& r, float phase, float lfoStep, float depth, float time, int count) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            const float mod = spinTriangle (phase, lfoStep) * depth;
            seconds[0][k] = std::max (time + mod, BbdLine::kMinSeconds);
            seconds[1][k] = std::max (time - mod, BbdLine::kMinSeconds);
        }
        const BbdLine* lines[2] = { &l, &r };
        for (int side = 0; side < 2; ++side)
        {
            const float stages = (float) lines[side]->activeStages, inv = lines[side]->invSampleRate;
            const float nyquist = lines[side]->inputFilter.nyquist;
            int k = 0;
#if NEMBRA_STEREO_PAIR_SSE2
            for (; k + 4 <= count; k += 4)
            {
                const __m128 h = _mm_div_ps (_mm_set1_ps (stages), _mm_loadu_ps (seconds[side] + k));
                const __m128 c = _mm_mul_ps (h, _mm_set1_ps (inv));
                _mm_storeu_ps (hz[side] + k, h);
                _mm_storeu_ps (perSample[side] + k, c);
                _mm_storeu_ps (perClock[side] + k, _mm_div_ps (_mm_set1_ps (1.0f), c));
                // std::min (a, nyquist): nyquist where it is less than a.
                _mm_storeu_ps (cutoff[side] + k, _mm_min_ps (_mm_set1_ps (nyquist), _mm_mul_ps (h, _mm_set1_ps (BbdLine::kCutoffPerClock))));
            }
#endif
            for (; k < count; ++k)
            {
                hz[side][k] = stages / seconds[side][k];
                perSample[side][k] = hz[side][k] * inv;
                perClock[side][k] = 1.0f / perSample[side][k];
                cutoff[side][k] = std::min (hz[side][k] * BbdLine::kCutoffPerClock, nyquist);
            }
        }
    }

    // setClock's decisions with the clock of sample k of the run.
    bool apply (BbdLine& line, int side, int k) const noexcept
    {
        const float s = seconds[side][k];
        if (s == line.tunedSeconds)
            return false;
        line.tunedSeconds = s;
        line.clockHz = hz[side][k];
        line.clockPerSample = perSample[side][k];
        line.samplesPerClock = perClock[side][k];
        if (cutoff[side][k] != line.tunedCutoff)
        {
            line.tunedCutoff = cutoff[side][k];
            return true;
        }
        return false;
    }
};

// The coefficients of the four running sections of a line's banks (the two banks of a line are
// always tuned together, so they hold the same ones, and every section of a bank has the bank's
// g, sqrtG and invSqrtG), both lines as pairs.
struct BankCoefficients
{
    P g, sqrtG, invSqrtG, gPlusTwoR[4], d[4];

    static BankCoefficients of (const ButterworthBank& l, const ButterworthBank& r) noexcept
    {
        BankCoefficients c;
        c.g = P::of (l.sections[0].g, r.sections[0].g);
        c.sqrtG = P::of (l.sections[0].sqrtG, r.sections[0].sqrtG);
        c.invSqrtG = P::of (l.sections[0].invSqrtG, r.sections[0].invSqrtG);
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        {
            c.gPlusTwoR[i] = P::of (l.sections[i].gPlusTwoR, r.sections[i].gPlusTwoR);
            c.d[i] = P::of (l.sections[i].d, r.sections[i].d);
        }
        return c;
    }

    // ButterworthBank::tuneTwins (cutoff) of each line, sections 1-4, in its order.
    static BankCoefficients tuned (P cutoff, P nyquist, P piOverFs, const P (&twoR)[4]) noexcept;
};

// The states of one bank of each line, as pairs.
struct BankStates
{
    P s1[4], s2[4];

    static BankStates of (const ButterworthBank& l, const ButterworthBank& r) noexcept
    {
        BankStates s;
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        {
            s.s1[i] = P::of (l.sections[i].s1, r.sections[i].s1);
            s.s2[i] = P::of (l.sections[i].s2, r.sections[i].s2);
        }
        return s;
    }

    void store (ButterworthBank& l, ButterworthBank& r) const noexcept
    {
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        {
            l.sections[i].s1 = s1[i].left();
            r.sections[i].s1 = s1[i].right();
            l.sections[i].s2 = s2[i].left();
            r.sections[i].s2 = s2[i].right();
        }
    }

    // ButterworthBank::process: SvfStage::tick's low-pass through sections 1..4, in their order.
    P process (P x, const BankCoefficients& c, P guard) noexcept
    {
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
            x = nembra::dsp::svfTick (x, s1[i], s2[i], { c.g, c.gPlusTwoR[i], c.d[i], c.sqrtG, c.invSqrtG }, guard).lowpass;
        return x;
    }
};

// Four lanes: the two lines' output banks in the low half and their input banks (a few samples
// behind) in the high half, so that one vector operation serves all four banks.
using nembra::dsp::Quad;

struct QuadCoefficients
{
    Quad g, sqrtG, invSqrtG, gPlusTwoR[4], d[4];

    static QuadCoefficients of (const BankCoefficients& output, const BankCoefficients& input) noexcept
    {
        QuadCoefficients c;
        c.g = Quad::of (output.g, input.g);
        c.sqrtG = Quad::of (output.sqrtG, input.sqrtG);
        c.invSqrtG = Quad::of (output.invSqrtG, input.invSqrtG);
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        {
            c.gPlusTwoR[i] = Quad::of (output.gPlusTwoR[i], input.gPlusTwoR[i]);
            c.d[i] = Quad::of (output.d[i], input.d[i]);
        }
        return c;
    }
};

BankCoefficients BankCoefficients::tuned (P cutoff, P nyquist, P piOverFs, const P (&twoR)[4]) noexcept
{
    const P c = min (cutoff, nyquist);
    const P g = min (max (c * piOverFs, P::both (0.0f)), P::both (nembra::dsp::kMaxIntegratorGain));
    const P sqrtG = sqrt (g);
    BankCoefficients t;
    t.g = g;
    t.sqrtG = sqrtG;
    t.invSqrtG = P::both (1.0f) / sqrtG;
    for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        t.gPlusTwoR[i] = twoR[i] + g;
    // The four divisions two sections at a time.
    const Quad one = Quad::both (1.0f), gg = Quad::of (g, g);
    for (int i = 0; i < ButterworthBank::numRunSections; i += 2)
    {
        const Quad d = one / (Quad::of (t.gPlusTwoR[i], t.gPlusTwoR[i + 1]) * gg + one);
        t.d[i] = d.low();
        t.d[i + 1] = d.high();
    }
    return t;
}

// BankStates::process of output and input banks at once.
struct QuadStates
{
    Quad s1[4], s2[4];

    static QuadStates of (const BankStates& output, const BankStates& input) noexcept
    {
        QuadStates q;
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        {
            q.s1[i] = Quad::of (output.s1[i], input.s1[i]);
            q.s2[i] = Quad::of (output.s2[i], input.s2[i]);
        }
        return q;
    }

    void store (BankStates& output, BankStates& input) const noexcept
    {
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        {
            output.s1[i] = s1[i].low();
            input.s1[i] = s1[i].high();
            output.s2[i] = s2[i].low();
            input.s2[i] = s2[i].high();
        }
    }

    // SvfStage::tick's low-pass of section i.
    Quad section (int i, Quad x, const QuadCoefficients& c, Quad guard) noexcept
    {
        return nembra::dsp::svfTick (x, s1[i], s2[i], { c.g, c.gPlusTwoR[i], c.d[i], c.sqrtG, c.invSqrtG }, guard).lowpass;
    }
};
} // namespace

DelayEngine::DelayEngine() : pendingToneNote (kNoToneRequest)
{
    prepare (44100.0);
    timeMs.store (0.375f, relaxed);
    feedback.store (0.005f, relaxed);
    applyTone (64.0f);
    spinDepth.store (0.0005f, relaxed);
    lfoIncrement.store (lfoBaseIncrement.load (relaxed) * 0.2f, relaxed);
    mix.store (0.005f, relaxed);
    setPingPong (-0.75f);
    feedbackL = feedbackR = 0.0f;
    tapeMode = true;
    applyReset();
}

void DelayEngine::prepare (double sampleRate)
{
    const float fs = (float) sampleRate;
    bbdL.prepare (fs, kMaxStages);
    bbdR.prepare (fs, kMaxStages);
    tapeL.prepare (fs, kTapeSeconds);
    tapeR.prepare (fs, kTapeSeconds);
    lineL.prepare (fs, kTapeSeconds);
    lineR.prepare (fs, kTapeSeconds);
    for (auto* tone : { &toneL, &toneR })
    {
        tone->prepare (fs);
        tone->cutoffHz = 666.0f;
        tone->setShape (kToneK, kToneTwoR);
    }
    const float base = 4.0f / fs;
    lfoBaseIncrement.store (base, relaxed);
    lfoIncrement.store (base * 0.3f, relaxed);
    for (auto* s : { &smootherLL, &smootherLR, &smootherRL, &smootherRR, &smootherMix, &smootherFeedback })
        s->prepare (fs, kSmoothingHz);
}

void DelayEngine::setTone (float note) noexcept { pendingToneNote.store (note, relaxed); }

void DelayEngine::setType (unsigned int type) noexcept
{
    pendingType.store ((int32_t) std::min (type, (unsigned int) delayTypes.size() - 1), relaxed);
}

void DelayEngine::reset() noexcept { pendingReset.store (true, relaxed); }

void DelayEngine::setPingPong (float value) noexcept
{
    const float p = std::max (value, 0.0f);
    const float q = std::max (-value, 0.0f);
    const float h = std::abs (value) * 0.5f;
    gainLL.store ((1.0f - p) * h, relaxed);
    gainLR.store ((1.0f - h) * (1.0f - p), relaxed);
    gainRL.store ((1.0f - h) * (1.0f - q), relaxed);
    gainRR.store ((1.0f - q) * h, relaxed);
}

void DelayEngine::setSpin (float percent) noexcept
{
    const float x = percent * 0.01f;
    lfoIncrement.store (x * lfoBaseIncrement.load (relaxed), relaxed);
    spinDepth.store (x * 0.0025f, relaxed);
}

void DelayEngine::applyPendingChanges() noexcept
{
    const float note = pendingToneNote.exchange (kNoToneRequest, relaxed);
    if (! std::isnan (note))
        applyTone (note);
    const int32_t type = pendingType.exchange (kNoTypeRequest, relaxed);
    if (type != kNoTypeRequest)
        applyType (type); // ends with a reset
    if (pendingReset.exchange (false, relaxed))
        applyReset();
}

void DelayEngine::applyTone (float note) noexcept
{
    const float centre = 8.175799f * std::exp2 (note * 0.0833333f);
    // k stays -5, so setCutoff recomputes twoR as 12.
    toneL.setCutoff (centre);
    toneR.setCutoff (centre);
}

void DelayEngine::applyType (int32_t type) noexcept
{
    const int32_t stages = delayTypes[(size_t) type].stages;
    tapeMode = stages == 0;
    if (! tapeMode)
    {
        bbdL.setStages (stages);
        bbdR.setStages (stages);
    }
    applyReset();
}

void DelayEngine::applyReset() noexcept
{
    bbdL.clear();
    tapeL.reset();
    lineL.clear();
    toneL.clearState();
    feedbackL = 0.0f;
    bbdR.clear();
    tapeR.reset();
    lineR.clear();
    toneR.clearState();
    feedbackR = 0.0f;
}

bool DelayEngine::statesAreFinite() const noexcept
{
    const bool linesFinite = tapeMode || (bbdL.isFinite() && bbdR.isFinite());
    return linesFinite && std::isfinite (feedbackL) && std::isfinite (feedbackR) && std::isfinite (toneL.s1)
        && std::isfinite (toneL.s2) && std::isfinite (toneR.s1) && std::isfinite (toneR.s2);
}

void DelayEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    applyPendingChanges();

    const float seconds = syncOn.load (relaxed) ? 2.5f / bpm.load (relaxed) * syncTicks.load (relaxed)
                                                : timeMs.load (relaxed) * 0.001f;

    const bool isBypassed = bypassed.load (relaxed);
    if (wasBypassed && ! isBypassed)
        applyReset();
    wasBypassed = isBypassed;
    if (isBypassed)
        return;

    if (channels == nullptr || numChannels <= 0)
        numSamples = 0;

    if (numSamples > 0)
    {
        if (tapeMode)
            processTapeSamples (channels, numChannels, numSamples, seconds);
        else
            processBbdSamples (channels, numChannels, numSamples, seconds);
    }

    lfoValue.exchange (std::abs (lfoPhase) - 1.0f, relaxed);
}

void DelayEngine::processTapeSamples (float* const* channels, int numChannels, int numSamples, float seconds) noexcept
{
    const auto io = nembra::dsp::StereoChannels::of (channels, numChannels, numInputChannels.load (relaxed));
    ControlGlides glides = ControlGlides::of (*this, seconds);
    FeedbackTone<float> toneTailL = feedbackToneOf (toneL), toneTailR = feedbackToneOf (toneR);
    const float guard = nembra::dsp::kDenormalGuard;
    float fbL = feedbackL, fbR = feedbackR;
    float inPeakL = 0.0f, inPeakR = 0.0f;
    // What is written: on one channel the mean of both sides.
    nembra::dsp::OutputPeaks outPeaks = io.peaks();
    // Stays 0 while every line input is finite; x * 0 is NaN for inf and NaN.
    float nonFiniteProbe = 0.0f;

    const float tapeRateL = lineL.sampleRate;
    const float tapeRateR = lineR.sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const ControlGlides::Sample c = glides.step();

        const float inL = io.left[i];
        const float inR = io.rightIn[i];
        inPeakL = std::max (inPeakL, std::abs (inL));
        inPeakR = std::max (inPeakR, std::abs (inR));

        const float xL = lineInput (c.gLL, c.gLR, inL, inR, c.feedback, fbR);
        const float tL = std::min (std::max (c.timeL, kMinTapeSeconds), tapeL.maxSeconds);
        lineL.setDelay (tapeL.advance (tL) * tapeRateL);
        fbL = toneTailL.feedback (lineL.tick (xL), guard);
        const float outL = mixOut (fbL, inL, glides.wet, glides.dry);

        // The right line takes the left line's feedback of this very sample.
        const float xR = lineInput (c.gRL, c.gRR, inL, inR, c.feedback, fbL);
        const float tR = std::min (std::max (c.timeR, kMinTapeSeconds), tapeR.maxSeconds);
        lineR.setDelay (tapeR.advance (tR) * tapeRateR);
        fbR = toneTailR.feedback (lineR.tick (xR), guard);
        const float outR = mixOut (fbR, inR, glides.wet, glides.dry);

        nonFiniteProbe += xL * 0.0f;
        nonFiniteProbe += xR * 0.0f;

        io.writeMetered (i, P::of (outL, outR), outPeaks);
    }

    store (toneTailL, toneL);
    store (toneTailR, toneR);
    glides.store (*this);
    feedbackL = fbL;
    feedbackR = fbR;
    finishBlock (inPeakL, inPeakR, outPeaks.left(), outPeaks.right(), nonFiniteProbe);
}

void DelayEngine::finishBlock (float inPeakL, float inPeakR, float outPeakL, float outPeakR, float nonFiniteProbe) noexcept
{
    raisePeaks (inPeakL, inPeakR, outPeakL, outPeakR);
    // A NaN or inf that reached a line or a filter would circulate for ever: start again from
    // silence, so the output is finite from the next block on.
    if (nonFiniteProbe != 0.0f || ! statesAreFinite())
        applyReset();
}

// The bucket-brigade path a run of samples at a time, each sample's steps in their order: the controls,
// clocks and bucket reads; the output banks, saturation and tone filters; the input banks; the bucket
// writes. No step feeds an earlier one within a run: a line's input bank takes the other line's
// feedback of the same or the previous sample, which the output pass has made, and a run ends before
// either chain has moved on by its whole length, so no read meets a bucket written in the same run.
// Both lines go through the banks and the tone filters together as stereo pairs.
void DelayEngine::processBbdSamples (float* const* channels, int numChannels, int numSamples, float seconds) noexcept
{
    const auto io = nembra::dsp::StereoChannels::of (channels, numChannels, numInputChannels.load (relaxed));
    ControlGlides glides = ControlGlides::of (*this, seconds);
    float inPeakL = 0.0f, inPeakR = 0.0f;
    nembra::dsp::OutputPeaks outPeaks = io.peaks();
    float nonFiniteProbe = 0.0f;

    // One run's values handed from pass to pass.
    struct Run
    {
        float inL[kBbdRun], inR[kBbdRun], dry[kBbdRun], wet[kBbdRun], fb[kBbdRun];
        float gLL[kBbdRun], gLR[kBbdRun], gRL[kBbdRun], gRR[kBbdRun];
        float bucketL[kBbdRun], bucketR[kBbdRun], fbL[kBbdRun], fbR[kBbdRun], fL[kBbdRun], fR[kBbdRun];
        BbdLine::PendingWrite writeL[kBbdRun], writeR[kBbdRun];
        int set[kBbdRun];
        BankCoefficients coefficients[kBbdRun];
    } bbd;

    // The banks' coefficients are worked out here as the clocks move (for both lines at once) and
    // written to the banks once, at the end of the block.
    BankCoefficients current = BankCoefficients::of (bbdL.inputFilter, bbdR.inputFilter);
    const P nyquist = P::of (bbdL.inputFilter.nyquist, bbdR.inputFilter.nyquist);
    const P piOverFs = P::of (bbdL.inputFilter.sections[0].piOverFs, bbdR.inputFilter.sections[0].piOverFs);
    P twoR[4];
    for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        twoR[i] = P::of (2.0f * (1.0f - bbdL.inputFilter.sections[i].k), 2.0f * (1.0f - bbdR.inputFilter.sections[i].k));
    bool retunedL = false, retunedR = false;

    const P guard = P::both (nembra::dsp::kDenormalGuard);
    BankStates inputBanks = BankStates::of (bbdL.inputFilter, bbdR.inputFilter);
    BankStates outputBanks = BankStates::of (bbdL.outputFilter, bbdR.outputFilter);
    FeedbackTone<P> toneTail = feedbackToneOf (toneL, toneR);
    float fbL = feedbackL, fbR = feedbackR;

    // A run must not let a chain go round: half a chain per run at most, plus one sample's ticks, which
    // the 5 ms floor keeps below half a chain at any audio rate from 1 kHz up.
    const int maxRun = bbdL.sampleRate >= 1000.0f && bbdR.sampleRate >= 1000.0f ? kBbdRun : 1;
    const int32_t halfL = bbdL.activeStages / 2, halfR = bbdR.activeStages / 2;

    // With the spin on, both clocks move every sample: their divisions are worked out for a run ahead,
    // four samples to a vector, instead of one after another inside the sample loop.
    const bool modulated = glides.depth != 0.0f;
    RunClocks clocks;

    for (int start = 0; start < numSamples;)
    {
        int n = 0;
        int sets = 0;
        int32_t ticksL = 0, ticksR = 0;
        const int limit = std::min (maxRun, numSamples - start);
        if (modulated)
            clocks.prepare (bbdL, bbdR, glides.phase, glides.lfoStep, glides.depth, glides.targetTime, limit);
        while (n < limit)
        {
            const ControlGlides::Sample c = glides.step();
            const float timeL = c.timeL;
            const float timeR = c.timeR;

            const float inL = io.left[start + n];
            const float inR = io.rightIn[start + n];
            inPeakL = std::max (inPeakL, std::abs (inL));
            inPeakR = std::max (inPeakR, std::abs (inR));
            bbd.inL[n] = inL;
            bbd.inR[n] = inR;

            bbd.dry[n] = glides.dry;
            bbd.wet[n] = glides.wet;
            bbd.fb[n] = c.feedback;
            bbd.gLL[n] = c.gLL;
            bbd.gLR[n] = c.gLR;
            bbd.gRL[n] = c.gRL;
            bbd.gRR[n] = c.gRR;

            // BbdLine::setDelay; a line that is due for a retune has its new coefficients worked out
            // with the other's (which stand for its tunedCutoff: the two are only ever set together).
            const bool changedL = modulated ? clocks.apply (bbdL, 0, n) : bbdL.setClock (std::max (timeL, BbdLine::kMinSeconds));
            const bool changedR = modulated ? clocks.apply (bbdR, 1, n) : bbdR.setClock (std::max (timeR, BbdLine::kMinSeconds));
            retunedL = retunedL || changedL;
            retunedR = retunedR || changedR;
            if (changedL || changedR)
                current = BankCoefficients::tuned (P::of (bbdL.tunedCutoff, bbdR.tunedCutoff), nyquist, piOverFs, twoR);
            if (sets == 0 || changedL || changedR)
                bbd.coefficients[sets++] = current;
            bbd.set[n] = sets - 1;

            bbd.bucketL[n] = bbdL.readBuckets();
            bbd.bucketR[n] = bbdR.readBuckets();
            bbd.writeL[n] = bbdL.takeWrite();
            bbd.writeR[n] = bbdR.takeWrite();
            ticksL += bbd.writeL[n].ticks;
            ticksR += bbd.writeR[n].ticks;
            ++n;
            if (ticksL >= halfL || ticksR >= halfR)
                break;
        }

        // The output side of sample j and the input side of sample j - kBankLag in one go: the input
        // side takes the feedback that the output side made kBankLag steps before, so the four banks
        // are independent and share each vector operation. At the ends of the run one side runs alone.
        auto outputSide = [&] (int j, P y) {
            const P fb = toneTail.feedback (y, guard);
            bbd.fbL[j] = fb.left();
            bbd.fbR[j] = fb.right();

            const P out = mixOut (fb, P::of (bbd.inL[j], bbd.inR[j]), P::both (bbd.wet[j]), P::both (bbd.dry[j]));
            io.writeMetered (start + j, out, outPeaks);
        };
        auto inputSideIn = [&] (int k) {
            const float inL = bbd.inL[k], inR = bbd.inR[k], fb = bbd.fb[k];
            const float xL = lineInput (bbd.gLL[k], bbd.gLR[k], inL, inR, fb, fbR);
            fbL = bbd.fbL[k];
            const float xR = lineInput (bbd.gRL[k], bbd.gRR[k], inL, inR, fb, fbL);
            fbR = bbd.fbR[k];
            nonFiniteProbe += xL * 0.0f;
            nonFiniteProbe += xR * 0.0f;
            return P::of (xL, xR);
        };
        auto inputSideOut = [&] (int k, P f) {
            bbd.fL[k] = f.left();
            bbd.fR[k] = f.right();
        };

        const int lead = std::min (kBankLag, n);
        for (int j = 0; j < lead; ++j)
            outputSide (j, outputBanks.process (P::of (bbd.bucketL[j], bbd.bucketR[j]), bbd.coefficients[bbd.set[j]], guard));

        if (n > kBankLag)
        {
            // The four sections skewed by a sample each: in one step section 1 takes sample t, section 2
            // sample t - 1 (section 1's output of the step before), and so on, so that the four are
            // independent of each other within a step. Each section still sees its samples in order.
            QuadStates banks = QuadStates::of (outputBanks, inputBanks);
            const Quad quadGuard = Quad::of (guard, guard);
            QuadCoefficients ring[4];
            Quad between[3] {};
            const int first = kBankLag, last = n - 1;
            for (int t = first; t <= last + 3; ++t)
            {
                if (t - 3 >= first)
                {
                    const int j = t - 3;
                    const Quad y = banks.section (3, between[2], ring[j & 3], quadGuard);
                    outputSide (j, y.low());
                    inputSideOut (j - kBankLag, y.high());
                }
                if (t - 2 >= first && t - 2 <= last)
                    between[2] = banks.section (2, between[1], ring[(t - 2) & 3], quadGuard);
                if (t - 1 >= first && t - 1 <= last)
                    between[1] = banks.section (1, between[0], ring[(t - 1) & 3], quadGuard);
                if (t <= last)
                {
                    ring[t & 3] = QuadCoefficients::of (bbd.coefficients[bbd.set[t]], bbd.coefficients[bbd.set[t - kBankLag]]);
                    const Quad x = Quad::of (P::of (bbd.bucketL[t], bbd.bucketR[t]), inputSideIn (t - kBankLag));
                    between[0] = banks.section (0, x, ring[t & 3], quadGuard);
                }
            }
            banks.store (outputBanks, inputBanks);
        }

        for (int k = std::max (n - kBankLag, 0); k < n; ++k)
            inputSideOut (k, inputBanks.process (inputSideIn (k), bbd.coefficients[bbd.set[k]], guard));

        for (int j = 0; j < n; ++j)
        {
            bbdL.fillWrite (bbd.writeL[j], bbd.fL[j]);
            bbdR.fillWrite (bbd.writeR[j], bbd.fR[j]);
        }

        start += n;
    }

    if (retunedL)
        bbdL.tuneBanks();
    if (retunedR)
        bbdR.tuneBanks();
    inputBanks.store (bbdL.inputFilter, bbdR.inputFilter);
    outputBanks.store (bbdL.outputFilter, bbdR.outputFilter);
    store (toneTail, toneL, toneR);
    glides.store (*this);
    feedbackL = fbL;
    feedbackR = fbR;
    finishBlock (inPeakL, inPeakR, outPeaks.left(), outPeaks.right(), nonFiniteProbe);
}
