#include "products/delay/engine/DelayEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr float kNoToneRequest = std::numeric_limits<float>::quiet_NaN();

// Raises a peak without losing a larger value published meanwhile; the editor takes it with exchange.
void raisePeak (std::atomic<float>& peak, float value) noexcept
{
    float current = peak.load (relaxed);
    while (value > current && ! peak.compare_exchange_weak (current, value, relaxed))
    {
    }
}

// (3,2) Pade form of tanh: slope 1 at 0, tending to y / 9 for large y. Order as written.
inline float saturate (float y) noexcept
{
    return (y * y + 27.0f) / (y * y * 9.0f + 27.0f) * y;
}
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
    pendingType.store ((int32_t) std::min (type, 6u), relaxed);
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
    if (type == 0)
    {
        tapeMode = true;
    }
    else
    {
        static constexpr int32_t stagesOfType[] = { 0, 1024, 2048, 4096, 8192, 16384, 32768 };
        tapeMode = false;
        bbdL.setStages (stagesOfType[type]);
        bbdR.setStages (stagesOfType[type]);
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
            processSamples<true> (channels, numChannels, numSamples, seconds);
        else
            processSamples<false> (channels, numChannels, numSamples, seconds);
    }

    lfoValue.exchange (std::abs (lfoPhase) - 1.0f, relaxed);
}

template <bool tape>
void DelayEngine::processSamples (float* const* channels, int numChannels, int numSamples, float seconds) noexcept
{
    float* const left = channels[0];
    const float* const rightIn = (numChannels > 1 && numInputChannels.load (relaxed) > 1) ? channels[1] : left;
    float* const rightOut = numChannels == 2 ? channels[1] : nullptr;

    const float targetTime = seconds;
    const float depth = spinDepth.load (relaxed);
    const float lfoStep = lfoIncrement.load (relaxed);
    const float targetMix = mix.load (relaxed);
    const float targetFeedback = feedback.load (relaxed);
    const float targetLL = gainLL.load (relaxed);
    const float targetLR = gainLR.load (relaxed);
    const float targetRL = gainRL.load (relaxed);
    const float targetRR = gainRR.load (relaxed);

    // Per-sample state in locals: the channel pointers could alias members as far as the compiler knows.
    OnePoleSmoother sLL = smootherLL, sLR = smootherLR, sRL = smootherRL, sRR = smootherRR;
    OnePoleSmoother sMix = smootherMix, sFeedback = smootherFeedback;
    float phase = lfoPhase;
    float fbL = feedbackL, fbR = feedbackR;
    float dry = dryGain, wet = wetGain;
    float inPeakL = 0.0f, inPeakR = 0.0f, outPeakL = 0.0f, outPeakR = 0.0f;
    // Stays 0 while every line input is finite; x * 0 is NaN for inf and NaN.
    float nonFiniteProbe = 0.0f;

    ButterworthBank* const threeBanks[3] = { &bbdL.inputFilter, &bbdL.outputFilter, &bbdR.outputFilter };
    const float tapeRateL = lineL.sampleRate;
    const float tapeRateR = lineR.sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        phase += lfoStep;
        if (phase > 2.0f)
            phase -= 4.0f;
        const float tri = std::abs (phase) - 1.0f;
        const float mod = tri * depth;
        const float timeL = targetTime + mod;
        const float timeR = targetTime - mod;

        const float inL = left[i];
        const float inR = rightIn[i];
        inPeakL = std::max (inPeakL, std::abs (inL));
        inPeakR = std::max (inPeakR, std::abs (inR));

        const float m = sMix.step (targetMix);
        dry = (1.0f + m) * (1.0f - m);
        wet = m * (2.0f - m);
        const float fb = sFeedback.step (targetFeedback);
        float xL, xR, outL, outR;

        if constexpr (tape)
        {
            const float gLL = sLL.step (targetLL);
            const float gLR = sLR.step (targetLR);
            xL = gLL * inL + gLR * inR + fb * fbR;
            const float tL = std::min (std::max (timeL, kMinTapeSeconds), tapeL.maxSeconds);
            lineL.setDelay (tapeL.advance (tL) * tapeRateL);
            const float yL = lineL.tick (xL);
            fbL = toneL.twoR * toneL.tick (saturate (yL)).bandpass;
            outL = fbL * wet + inL * dry;

            const float gRL = sRL.step (targetRL);
            const float gRR = sRR.step (targetRR);
            xR = gRL * inL + gRR * inR + fb * fbL;
            const float tR = std::min (std::max (timeR, kMinTapeSeconds), tapeR.maxSeconds);
            lineR.setDelay (tapeR.advance (tR) * tapeRateR);
            const float yR = lineR.tick (xR);
            fbR = toneR.twoR * toneR.tick (saturate (yR)).bandpass;
            outR = fbR * wet + inR * dry;
        }
        else
        {
            // BbdLine::tick of both lines taken apart so that three of the four filter banks run side
            // by side; every line, bank and filter still sees its own operations in its own order.
            bbdL.setDelay (std::max (timeL, BbdLine::kMinSeconds));
            bbdR.setDelay (std::max (timeR, BbdLine::kMinSeconds));
            const float bucketL = bbdL.readBuckets();
            const float bucketR = bbdR.readBuckets();

            const float gLL = sLL.step (targetLL);
            const float gLR = sLR.step (targetLR);
            xL = gLL * inL + gLR * inR + fb * fbR;
            float v[3] = { xL, bucketL, bucketR };
            processSideBySide (threeBanks, v);
            bbdL.writeBuckets (v[0]);
            fbL = toneL.twoR * toneL.tick (saturate (v[1])).bandpass;
            outL = fbL * wet + inL * dry;

            const float gRL = sRL.step (targetRL);
            const float gRR = sRR.step (targetRR);
            xR = gRL * inL + gRR * inR + fb * fbL;
            bbdR.writeBuckets (bbdR.inputFilter.process (xR));
            fbR = toneR.twoR * toneR.tick (saturate (v[2])).bandpass;
            outR = fbR * wet + inR * dry;
        }

        nonFiniteProbe += xL * 0.0f;
        nonFiniteProbe += xR * 0.0f;

        outPeakL = std::max (outPeakL, std::abs (outL));
        outPeakR = std::max (outPeakR, std::abs (outR));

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

    smootherLL = sLL;
    smootherLR = sLR;
    smootherRL = sRL;
    smootherRR = sRR;
    smootherMix = sMix;
    smootherFeedback = sFeedback;
    lfoPhase = phase;
    feedbackL = fbL;
    feedbackR = fbR;
    dryGain = dry;
    wetGain = wet;

    raisePeak (inputPeakL, inPeakL);
    raisePeak (inputPeakR, inPeakR);
    raisePeak (outputPeakL, outPeakL);
    raisePeak (outputPeakR, outPeakR);

    // A NaN or inf that reached a line or a filter would circulate for ever: start again from
    // silence, so the output is finite from the next block on.
    if (nonFiniteProbe != 0.0f || ! statesAreFinite())
        applyReset();
}
