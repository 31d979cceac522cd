#pragma once
// Stereo chorus engine: per side the input is pre-emphasised, the saturated feedback added, the sum
// band-limited into a delay line swept by a triangle LFO around Time, band-limited again, de-emphasised
// and mixed with the dry input by a curved law. Stereo sweeps the right line against the left.
//
// The processor writes `params` from its change callbacks (atomic exchange), sets numInputChannels and
// calls prepare from prepareToPlay, and hands each block to process as channel pointers:
//     engine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
// The editor takes the four peaks with one exchange each and reads params.lfoDisplay.

#include <atomic>

#include "framework/dsp/BandLimitFilter.h"
#include "framework/dsp/DelayLine.h"
#include "framework/dsp/MeterPeak.h"
#include "framework/dsp/OnePoleFilter.h"
#include "framework/dsp/OnePoleSmoother.h"
#include "framework/dsp/TailBound.h"
#include "products/chorus/engine/EmphasisFilter.h"

class ChorusEngine : public nembra::dsp::MeterPeaks
{
public:
    struct EngineParams
    {
        std::atomic<float> timeMs { 0.0f };     // 0..25
        std::atomic<float> rateHz { 0.0f };     // 0..10
        std::atomic<float> depth { 0.0f };      // 0..1
        std::atomic<float> feedback { 0.0f };   // -1..1
        std::atomic<float> mix { 0.0f };        // 0..1
        std::atomic<bool> bypassed { false };   // the "Effect" switch is off
        std::atomic<bool> stereo { false };
        std::atomic<float> lfoDisplay { 0.0f }; // 0..1, written by process for the editor's lamp
    };

    static constexpr float kMaxLineSeconds = 0.05f;
    static constexpr float kFeedbackLowCutHz = 222.0f;
    static constexpr float kSmootherCornerHz = 25.0f;

    ChorusEngine();

    // Allocates and clears the lines; not for the audio callback.
    void prepare (double sampleRate);

    // In place on channels 0 and 1; with one channel (or more than two) channel 0 gets the mean of both
    // sides and the others are left alone.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // 2f - |f| f: -1, 0 and 1 stay put, 0.5 gives 0.75.
    static float feedbackGain (float f) noexcept { return 2.0f * f - std::abs (f) * f; }

    // How long the output goes on sounding after the input stops, at the current settings, to
    // -80 dB below full scale: the longest sweep of the lines, as many round trips of the feedback
    // loop as its largest gain needs to fade from where full-scale input can lift it, and the fade
    // of the two 48 Hz high-passes in series. Any thread (the host asks on its own).
    double tailSeconds() const noexcept;

    struct MixGains
    {
        float wet;
        float dry;
    };
    static MixGains mixGains (float mix) noexcept
    {
        const float u = 2.0f * mix - 1.0f;
        const float w = u * (1.0f - std::abs (u) * 0.5f) + 0.5f;
        return { w * (2.0f - w), (1.0f - w) * (1.0f + w) };
    }

    EngineParams params;
    bool wasBypassed = false;
    float feedbackL = 0.0f;
    float feedbackR = 0.0f;
    int numInputChannels = 2;

    DelayLine lineL;
    DelayLine lineR;

    OnePoleFilter feedbackLowpassL;
    OnePoleFilter feedbackLowpassR;

    OnePoleSmoother smootherL;
    OnePoleSmoother smootherR;
    OnePoleSmoother smootherMix;

    float inverseFs = 1.0f / 44100.0f;
    float lfoIncrement = 1.0f / 44100.0f;
    float lfoPhase = 0.0f;

    BandLimitFilter bandLimitInL;
    BandLimitFilter bandLimitInR;
    BandLimitFilter bandLimitOutL;
    BandLimitFilter bandLimitOutR;

    EmphasisFilter emphasisPreL;
    EmphasisFilter emphasisPreR;
    EmphasisFilter emphasisDeL;
    EmphasisFilter emphasisDeR;

private:
    // What prepare found for the tail: the rate, the longest delay the lines hold, the largest gain
    // of one trip round the feedback loop before the feedback curve (two band limits and the 222 Hz
    // high-pass), and the slowest pole of the wet path. Atomics: the host reads the tail from a
    // thread of its own.
    struct TailModel
    {
        std::atomic<double> sampleRate { 44100.0 };
        std::atomic<double> longestDelaySamples { 0.0 };
        std::atomic<double> loopFilterGain { 1.0 };
        std::atomic<double> slowestPole { 1.0 };
    };
    TailModel tailModel;
    void prepareTailModel (float sampleRate) noexcept;

    // Every state of the wet path back to silence: when Effect (or the host's bypass) lets the effect
    // run again, and after a block of non-finite (or runaway) audio, which would otherwise poison the
    // lines and filter states for good.
    void clearAudioState() noexcept;
    bool audioStateIsSane() const noexcept;
};
