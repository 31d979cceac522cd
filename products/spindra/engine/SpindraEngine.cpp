#include "products/spindra/engine/SpindraEngine.h"

#include <algorithm>

#include "framework/dsp/PairedBlocks.h"
#include "framework/dsp/StereoChannels.h"

namespace
{
using nembra::dsp::BandLimitPair;
using nembra::dsp::IntPair;
using nembra::dsp::LineTaps;
using P = nembra::dsp::StereoPair;

} // namespace

SpindraEngine::SpindraEngine()
{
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

    tailSampleRate.store (fs, std::memory_order_relaxed);
    tailPole.store (nembra::dsp::onePolePole (bandLimitLeftFirst.lowCut.G), std::memory_order_relaxed);
}

double SpindraEngine::tailSeconds() const noexcept
{
    // The smoothers glide each target on its own, so between two modes each can still hold its
    // largest: every line's delay stays below the deepest slow and fast sweeps plus the centre offset.
    double slow = 0.0, fast = 0.0, offset = 0.0;
    for (const auto& mode : kModeTargets)
    {
        slow = std::max (slow, (double) mode.slowDepthPerDepth);
        fast = std::max (fast, (double) mode.fastDepthPerDepth);
        offset = std::max (offset, (double) mode.centreOffsetPerDepth);
    }
    const double longestDelay = kMaxDepth * (slow * kSlowSweepSeconds + fast * kFastSweepSeconds + offset);

    const double fs = tailSampleRate.load (std::memory_order_relaxed);
    const double fade = nembra::dsp::samplesForPolePairToFade (tailPole.load (std::memory_order_relaxed), 1.0);
    return longestDelay + (fade + 3.0) / fs; // 3: the Hermite read's reach beyond the delay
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
    // Back on: the lines and the band limits start from silence, the smoothers at their targets.
    if (wasBypassed && ! bypassedNow)
    {
        clearAudioState();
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

    const auto io = nembra::dsp::StereoChannels::of (channels, numChannels, numInputChannels);

    // Two passes per chunk, each sample's steps still in their order: the controls (LFOs, delays,
    // smoothers; none depends on the audio), then the audio through the lines and the band limits with
    // both sides as stereo pairs. Every state is in locals for the block.
    const P guard = P::both (nembra::dsp::kDenormalGuard);
    BandLimitPair firstLimit = BandLimitPair::of (bandLimitLeftFirst, bandLimitRightFirst);
    BandLimitPair secondLimit = BandLimitPair::of (bandLimitLeftSecond, bandLimitRightSecond);
    LineTaps tapsL = LineTaps::of (leftLine), tapsR = LineTaps::of (rightLine), tapsM = LineTaps::of (centreLine);
    OnePoleSmoother rateGlide = rateSmoother, slowGlide = slowDepthSmoother, fastGlide = fastDepthSmoother,
                    offsetGlide = centreOffsetSmoother, centreGlide = centreAmountSmoother, stereoGlide = stereoSmoother,
                    mixGlide = mixSmoother, gainGlide = outputGainSmoother;
    float slow = slowPhase, fast = fastPhase;
    const float slowBase = slowIncrementBase, fastBase = fastIncrementBase;
    const float rateL = leftLine.sampleRate, rateM = centreLine.sampleRate, rateR = rightLine.sampleRate;
    float lastDelay[3] = { leftLine.delaySamples, centreLine.delaySamples, rightLine.delaySamples };

    P inPeak = P::both (0.0f);
    nembra::dsp::OutputPeaks outPeaks = io.peaks();
    float nonFinite = 0.0f; // stays 0 unless a non-finite sample entered a line

    constexpr int chunk = 64;
    IntPair sideInts[chunk];
    int32_t centreInts[chunk];
    P sideFracs[chunk], crossHi[chunk], crossLo[chunk], mixes[chunk], gains[chunk];
    float centreFracs[chunk], centreAmounts[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        for (int i = 0; i < n; ++i)
        {
            const float rs = rateGlide.step (rateTarget);
            const float a1 = slowGlide.step (slowDepthTarget);
            const float slowIncrement = rs * kSlowLfoHz * slowBase;
            const float fastIncrement = rs * kFastLfoHz * fastBase;
            const float a2 = fastGlide.step (fastDepthTarget);

            slow = wrapPhase (slow + slowIncrement);
            const float sA = lfoShape (slow) * a1;
            const float sB = lfoShape (wrapPhase (slow + kSecondTapPhase)) * a1;
            const float sC = lfoShape (wrapPhase (slow + kThirdTapPhase)) * a1;

            fast = wrapPhase (fast + fastIncrement);
            const float fA = lfoShape (fast) * a2;
            const float fB = lfoShape (wrapPhase (fast + kSecondTapPhase)) * a2;
            const float fC = lfoShape (wrapPhase (fast + kThirdTapPhase)) * a2;

            // A plain atomic store per sample: an exchange would fence the loop every sample, and
            // the editor only ever reads the latest value.
            params.lfoDisplay.store ((sA + fA) * 0.5f, std::memory_order_relaxed);

            // DelayLine::setDelay of the three lines, the sides as one pair.
            const float dL = (sA * kSlowSweepSeconds + fA * kFastSweepSeconds) * rateL;
            const float off = offsetGlide.step (centreOffsetTarget);
            const float dM = (fC * kFastSweepSeconds + sC * kSlowSweepSeconds + off) * rateM;
            const float dR = (sB * kSlowSweepSeconds + fB * kFastSweepSeconds) * rateR;
            const P sides = P::of (dL, dR);
            const IntPair whole = sides.floorToInt();
            sideInts[i] = whole;
            sideFracs[i] = sides - sides.floor();
            centreInts[i] = nembra::dsp::floorToInt (dM);
            centreFracs[i] = dM - (float) centreInts[i];
            lastDelay[0] = dL;
            lastDelay[1] = dM;
            lastDelay[2] = dR;

            centreAmounts[i] = centreGlide.step (centreAmountTarget);
            const float st = stereoGlide.step (params.stereo.load (std::memory_order_relaxed));
            const float hi = (1.0f + st) * 0.5f;
            const float lo = (1.0f - st) * 0.5f;
            crossHi[i] = P::of (hi, lo);
            crossLo[i] = P::of (lo, hi);
            mixes[i] = P::both (mixGlide.step (params.mix.load (std::memory_order_relaxed)));
            gains[i] = P::both (gainGlide.step (outputGainTarget));
        }

        for (int i = 0; i < n; ++i)
        {
            const float a = io.left[start + i];
            const float b = io.rightIn[start + i];
            const P in = P::of (a, b);
            inPeak = max (inPeak, abs (in));

            // mid is non-finite whenever a or b is (or their sum overflows).
            const float mid = (a + b) * 0.5f;
            nonFinite += mid - mid;

            const P y = LineTaps::read (tapsL, tapsR, in, sideInts[i], sideFracs[i]);
            const float yM = tapsM.read (mid, centreInts[i], centreFracs[i]);

            // Lc = yL + (yM - yL) c, Rc = yR + (yM - yR) c; then wetL = hi Lc + lo Rc, wetR = lo Lc + hi Rc.
            const P blended = y + (P::both (yM) - y) * P::both (centreAmounts[i]);
            const P lc = P::both (blended.left()), rc = P::both (blended.right());
            const P wet = secondLimit.tick (firstLimit.tick (crossHi[i] * lc + crossLo[i] * rc, guard), guard);

            io.writeMetered (start + i, (wet * gains[i] - in) * mixes[i] + in, outPeaks);
        }
    }

    firstLimit.store (bandLimitLeftFirst, bandLimitRightFirst);
    secondLimit.store (bandLimitLeftSecond, bandLimitRightSecond);
    tapsL.store (leftLine);
    tapsR.store (rightLine);
    tapsM.store (centreLine);
    if (numSamples > 0)
    {
        leftLine.setDelay (lastDelay[0]);
        centreLine.setDelay (lastDelay[1]);
        rightLine.setDelay (lastDelay[2]);
    }
    rateSmoother = rateGlide;
    slowDepthSmoother = slowGlide;
    fastDepthSmoother = fastGlide;
    centreOffsetSmoother = offsetGlide;
    centreAmountSmoother = centreGlide;
    stereoSmoother = stereoGlide;
    mixSmoother = mixGlide;
    outputGainSmoother = gainGlide;
    slowPhase = slow;
    fastPhase = fast;

    raisePeaks (inPeak.left(), inPeak.right(), outPeaks.left(), outPeaks.right());

    if (nonFinite != 0.0f || ! audioStateIsSane())
        clearAudioState();
}

bool SpindraEngine::audioStateIsSane() const noexcept
{
    return bandLimitLeftFirst.statesAreSane() && bandLimitLeftSecond.statesAreSane()
           && bandLimitRightFirst.statesAreSane() && bandLimitRightSecond.statesAreSane();
}

void SpindraEngine::clearAudioState() noexcept
{
    leftLine.clear();
    rightLine.clear();
    centreLine.clear();
    for (auto* f : { &bandLimitLeftFirst, &bandLimitLeftSecond, &bandLimitRightFirst, &bandLimitRightSecond })
        f->reset();
}
