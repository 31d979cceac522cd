#include "products/spindra/engine/SpindraEngine.h"

#include <algorithm>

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

SpindraEngine::SpindraEngine()
{
    for (auto* f : { &bandLimitLeftFirst, &bandLimitLeftSecond, &bandLimitRightFirst, &bandLimitRightSecond })
        f->prepare (44100.0f);

    prepare (44100.0);

    params.depth.exchange (0.01f);
    params.rate.exchange (0.01f);
    params.mode.exchange (1.0f);
    params.stereo.exchange (0.01f);
    params.mix.exchange (0.005f);
    params.bypassed.exchange (false);
    params.lfoDisplay.exchange (0.0f);
}

void SpindraEngine::prepare (double sampleRate)
{
    const float fs = (float) sampleRate;

    leftLine.prepare (fs, kMaxLineSeconds);
    centreLine.prepare (fs, kMaxLineSeconds);
    rightLine.prepare (fs, kMaxLineSeconds);

    for (auto* s : { &fastDepthSmoother, &centreOffsetSmoother, &slowDepthSmoother, &rateSmoother,
                     &centreAmountSmoother, &stereoSmoother, &mixSmoother, &outputGainSmoother })
        s->prepare (fs, kSmootherCornerHz);

    // The phases run on across prepare.
    slowIncrementBase = 1.0f / fs;
    fastIncrementBase = 1.0f / fs;

    for (auto* f : { &bandLimitLeftFirst, &bandLimitLeftSecond, &bandLimitRightFirst, &bandLimitRightSecond })
        f->prepare (fs);

    snapSmoothers = true;
}

int SpindraEngine::modeIndex (float mode) noexcept
{
    // Half away from zero, so 2.5 acts as 3; anything outside the range (never sent) is held to it.
    if (! (mode > 0.0f))
        return 0;
    return std::min ((int) std::round (mode), 3);
}

void SpindraEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const bool bypassedNow = params.bypassed.load();
    if (wasBypassed && ! bypassedNow)
    {
        leftLine.clear();
        rightLine.clear();
        centreLine.clear();
        snapSmoothers = true;
    }
    wasBypassed = bypassedNow;
    if (bypassedNow || numChannels < 1)
        return;

    const ModeTargets& mode = kModeTargets[modeIndex (params.mode.load())];
    const float depth = params.depth.load();
    const float rate = params.rate.load();

    const float slowDepthTarget = depth * mode.slowDepthPerDepth;
    const float fastDepthTarget = depth * mode.fastDepthPerDepth;
    const float rateTarget = rate * mode.ratePerRate;
    const float centreAmountTarget = mode.centreAmount;
    const float centreOffsetTarget = depth * mode.centreOffsetPerDepth;
    const float outputGainTarget = mode.outputGain;

    if (snapSmoothers)
    {
        slowDepthSmoother.value = slowDepthTarget;
        fastDepthSmoother.value = fastDepthTarget;
        rateSmoother.value = rateTarget;
        centreAmountSmoother.value = centreAmountTarget;
        centreOffsetSmoother.value = centreOffsetTarget;
        outputGainSmoother.value = outputGainTarget;
        stereoSmoother.value = params.stereo.load();
        mixSmoother.value = params.mix.load();
        snapSmoothers = false;
    }

    float* const left = channels[0];
    float* const right = numChannels > 1 ? channels[1] : nullptr;
    const float* const inputB = (numChannels > 1 && numInputChannels > 1) ? channels[1] : channels[0];
    const bool twoChannels = numChannels == 2;

    float inPeakL = 0.0f, inPeakR = 0.0f, outPeakL = 0.0f, outPeakR = 0.0f;
    float nonFinite = 0.0f; // stays 0 unless a non-finite sample entered a line

    for (int i = 0; i < numSamples; ++i)
    {
        const float rs = rateSmoother.step (rateTarget);
        const float a1 = slowDepthSmoother.step (slowDepthTarget);
        const float slowIncrement = rs * kSlowLfoHz * slowIncrementBase;
        const float fastIncrement = rs * kFastLfoHz * fastIncrementBase;
        const float a2 = fastDepthSmoother.step (fastDepthTarget);

        slowPhase = wrapPhase (slowPhase + slowIncrement);
        const float sA = lfoShape (slowPhase) * a1;
        const float sB = lfoShape (wrapPhase (slowPhase + kSecondTapPhase)) * a1;
        const float sC = lfoShape (wrapPhase (slowPhase + kThirdTapPhase)) * a1;

        fastPhase = wrapPhase (fastPhase + fastIncrement);
        const float fA = lfoShape (fastPhase) * a2;
        const float fB = lfoShape (wrapPhase (fastPhase + kSecondTapPhase)) * a2;
        const float fC = lfoShape (wrapPhase (fastPhase + kThirdTapPhase)) * a2;

        params.lfoDisplay.exchange ((sA + fA) * 0.5f);

        leftLine.setDelay ((sA * kSlowSweepSeconds + fA * kFastSweepSeconds) * leftLine.sampleRate);
        const float off = centreOffsetSmoother.step (centreOffsetTarget);
        centreLine.setDelay ((fC * kFastSweepSeconds + sC * kSlowSweepSeconds + off) * centreLine.sampleRate);
        rightLine.setDelay ((sB * kSlowSweepSeconds + fB * kFastSweepSeconds) * rightLine.sampleRate);

        const float a = left[i];
        const float b = inputB[i];
        inPeakL = std::max (inPeakL, std::abs (a));
        inPeakR = std::max (inPeakR, std::abs (b));

        // mid is non-finite whenever a or b is (or their sum overflows).
        const float mid = (a + b) * 0.5f;
        nonFinite += mid - mid;

        const float yL = leftLine.tick (a);
        const float yM = centreLine.tick (mid);
        const float yR = rightLine.tick (b);

        const float c = centreAmountSmoother.step (centreAmountTarget);
        const float lc = yL + (yM - yL) * c;
        const float rc = yR + (yM - yR) * c;

        const float s = stereoSmoother.step (params.stereo.load());
        const float hi = (1.0f + s) * 0.5f;
        const float lo = (1.0f - s) * 0.5f;
        float wetL = hi * lc + lo * rc;
        float wetR = lo * lc + hi * rc;

        wetL = bandLimitLeftSecond.tick (bandLimitLeftFirst.tick (wetL));
        wetR = bandLimitRightSecond.tick (bandLimitRightFirst.tick (wetR));

        const float mx = mixSmoother.step (params.mix.load());
        const float g = outputGainSmoother.step (outputGainTarget);
        const float outL = (wetL * g - a) * mx + a;
        const float outR = (wetR * g - b) * mx + b;

        if (twoChannels)
        {
            left[i] = outL;
            right[i] = outR;
            outPeakL = std::max (outPeakL, std::abs (outL));
            outPeakR = std::max (outPeakR, std::abs (outR));
        }
        else
        {
            const float out = (outR + outL) * 0.5f;
            left[i] = out;
            outPeakL = std::max (outPeakL, std::abs (out));
            outPeakR = std::max (outPeakR, std::abs (out));
        }
    }

    raisePeak (inputPeakL, inPeakL);
    raisePeak (inputPeakR, inPeakR);
    raisePeak (outputPeakL, outPeakL);
    raisePeak (outputPeakR, outPeakR);

    if (nonFinite != 0.0f || ! audioStateIsSane())
        clearAudioState();
}

bool SpindraEngine::audioStateIsSane() const noexcept
{
    return isSane (bandLimitLeftFirst) && isSane (bandLimitLeftSecond) && isSane (bandLimitRightFirst)
           && isSane (bandLimitRightSecond);
}

void SpindraEngine::clearAudioState() noexcept
{
    leftLine.clear();
    rightLine.clear();
    centreLine.clear();
    for (auto* f : { &bandLimitLeftFirst, &bandLimitLeftSecond, &bandLimitRightFirst, &bandLimitRightSecond })
        f->reset();
}
