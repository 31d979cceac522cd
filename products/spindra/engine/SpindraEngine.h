#pragma once
// Ensemble engine: three short delay lines (left, right, mid) swept by a slow and a fast LFO, each
// read at three phases, blended into two wet sides, band-limited and mixed with the dry input.
//
// The processor writes `params` from its change callbacks (atomic exchange), sets numInputChannels and
// calls prepare from prepareToPlay, and hands each block to process as channel pointers:
//     engine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
// The editor takes the four peaks with one exchange each and reads params.lfoDisplay.

#include <atomic>
#include <cmath>

#include "framework/dsp/BandLimitFilter.h"
#include "framework/dsp/DelayLine.h"
#include "framework/dsp/MeterPeak.h"
#include "framework/dsp/OnePoleSmoother.h"
#include "framework/dsp/TailBound.h"

class SpindraEngine : public nembra::dsp::MeterPeaks
{
public:
    struct EngineParams
    {
        std::atomic<float> depth { 0.0f };      // 0..2
        std::atomic<float> rate { 0.0f };       // 0..2
        std::atomic<float> mode { 0.0f };       // 0 OFF, 1 CHORUS, 2 ENSEMBLE, 3 TREMOLO
        std::atomic<float> stereo { 0.0f };     // 0..1
        std::atomic<float> mix { 0.0f };        // 0..1
        std::atomic<bool> bypassed { false };   // the "Effect" switch is off
        std::atomic<float> lfoDisplay { 0.0f }; // written by process for the editor's lamp
    };

    // What each mode makes of Depth (d) and Rate (r): targets = table value times d or r.
    struct ModeTargets
    {
        float slowDepthPerDepth;
        float fastDepthPerDepth;
        float ratePerRate;
        float centreAmount;
        float centreOffsetPerDepth; // seconds
        float outputGain;
    };
    static constexpr ModeTargets kModeTargets[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.8414f },   // OFF
        { 1.0f, 0.0f, 1.0f, 0.5f, 0.001241f, 1.0f }, // CHORUS
        { 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f },      // ENSEMBLE
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f },      // TREMOLO
    };

    static constexpr float kSlowLfoHz = 0.79f;
    static constexpr float kFastLfoHz = 6.13f;
    static constexpr float kSlowSweepSeconds = 0.001241f;
    static constexpr float kFastSweepSeconds = 0.000459f;
    static constexpr float kSecondTapPhase = 0.3333333f;
    static constexpr float kThirdTapPhase = 0.5833333f;
    static constexpr float kMaxLineSeconds = 0.05f;
    static constexpr float kSmootherCornerHz = 0.25f;
    static constexpr float kMaxDepth = 2.0f; // Depth 200 %

    SpindraEngine();

    // Allocates and clears; not for the audio callback.
    void prepare (double sampleRate);

    // In place on channels 0 and 1; with one channel (or more than two) channel 0 gets the mean of both
    // sides and the others are left alone.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // Parabolic sine over one cycle, x in -0.5..0.5: 0.5, 1, 0.5, 0, 0.5 (range 0..1).
    static float lfoShape (float x) noexcept { return (4.0f - 8.0f * std::abs (x)) * x + 0.5f; }
    static float wrapPhase (float phase) noexcept { return phase > 0.5f ? phase - 1.0f : phase; }
    static int modeIndex (float mode) noexcept;

    // How long the output goes on sounding after the input stops, to -80 dB below full scale: the
    // longest delay any line reaches, then the fade of the two 48 Hz high-passes in series. The
    // depth and the mode glide over seconds, so the lines' reach at the deepest setting counts
    // whatever is set now. Any thread (the host asks on its own).
    double tailSeconds() const noexcept;

    EngineParams params;
    bool wasBypassed = false;
    int numInputChannels = 2;

    DelayLine leftLine;
    DelayLine rightLine;
    DelayLine centreLine;

    OnePoleSmoother fastDepthSmoother;
    OnePoleSmoother centreOffsetSmoother;
    OnePoleSmoother slowDepthSmoother;
    OnePoleSmoother rateSmoother;
    OnePoleSmoother centreAmountSmoother;
    OnePoleSmoother stereoSmoother;
    OnePoleSmoother mixSmoother;
    OnePoleSmoother outputGainSmoother;

    bool snapSmoothers = false;

    float slowIncrementBase = 1.0f / 44100.0f;
    float slowPhase = 0.0f;
    float fastIncrementBase = 1.0f / 44100.0f;
    float fastPhase = 0.0f;

    BandLimitFilter bandLimitLeftFirst;
    BandLimitFilter bandLimitLeftSecond;
    BandLimitFilter bandLimitRightFirst;
    BandLimitFilter bandLimitRightSecond;

private:
    // What prepare found for the tail: the rate and the high-passes' pole. Atomics: the host reads
    // the tail from a thread of its own.
    std::atomic<double> tailSampleRate { 44100.0 };
    std::atomic<double> tailPole { 1.0 };

    // Every state of the wet path back to silence: when Effect (or the host's bypass) lets the effect
    // run again, and after a block of non-finite (or runaway) audio, which would otherwise poison the
    // lines and filter states for good.
    void clearAudioState() noexcept;
    bool audioStateIsSane() const noexcept;
};
