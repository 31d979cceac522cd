#include "products/chorus/engine/ChorusEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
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

    float inPeakL = 0.0f, inPeakR = 0.0f, outPeakL = 0.0f, outPeakR = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase > 0.5f)
            lfoPhase -= 1.0f;
        const float tri = (std::abs (lfoPhase) - 0.25f) * 4.0f;
        params.lfoDisplay.exchange ((tri + 1.0f) * 0.5f);

        const float delayL = smootherL.step (timeSeconds + sweep * tri);
        lineL.setDelay (std::min (delayL * lineL.sampleRate, maxDelayL));
        const float delayR = smootherR.step (timeSeconds + sweep * tri * sign);
        lineR.setDelay (std::min (delayR * lineR.sampleRate, maxDelayR));

        const float a = left[i];
        const float b = inputB[i];
        inPeakL = std::max (inPeakL, std::abs (a));
        inPeakR = std::max (inPeakR, std::abs (b));

        const float xL = emphasisPreL.tick (a) + feedbackL;
        const float xR = emphasisPreR.tick (b) + feedbackR;

        const float yL = lineL.tick (bandLimitInL.tick (xL));
        const float yR = lineR.tick (bandLimitInR.tick (xR));

        const float wetL = bandLimitOutL.tick (yL);
        const float wetR = bandLimitOutR.tick (yR);

        // Only what lies above 222 Hz goes round again.
        const float hL = (wetL - feedbackLowpassL.tick (wetL)) * fg;
        feedbackL = saturate (hL) + nembra::dsp::kDenormalGuard;
        const float hR = (wetR - feedbackLowpassR.tick (wetR)) * fg;
        feedbackR = saturate (hR) + nembra::dsp::kDenormalGuard;

        const float eL = emphasisDeL.tick (wetL);
        const float eR = emphasisDeR.tick (wetR);

        const MixGains gains = mixGains (smootherMix.step (params.mix.load()));
        const float outL = gains.wet * eL + gains.dry * a;
        const float outR = gains.wet * eR + gains.dry * b;

        if (twoChannels)
        {
            left[i] = outL;
            right[i] = outR;
            outPeakL = std::max (outPeakL, std::abs (outL));
            outPeakR = std::max (outPeakR, std::abs (outR));
        }
        else
        {
            const float out = (outL + outR) * 0.5f;
            left[i] = out;
            outPeakL = std::max (outPeakL, std::abs (out));
            outPeakR = std::max (outPeakR, std::abs (out));
        }
    }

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
