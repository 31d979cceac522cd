#pragma once
// Stereo delay: two lines that feed each other (every echo crosses to the other side), tape or
// bucket-brigade lines, a triangle "spin" modulating the two times in opposite directions, and a
// saturating stage and a broad band-pass tone filter in each feedback path.
//
// What the processor uses (all plain C++, no JUCE):
//   prepare (sampleRate)                      from prepareToPlay, audio stopped (allocates)
//   process (channels, numChannels, numSamples)  audio thread, in place
//   Control fields, written by the change callbacks with relaxed stores, read by process:
//     timeMs, syncTicks, syncOn, feedback, spinDepth, mix, bypassed, bpm, gainLL, gainLR, gainRL,
//     gainRR, lfoIncrement (= Spin % * 0.01 * lfoBaseIncrement), numInputChannels (prepareToPlay)
//   setPingPong (v), setSpin (percent)        the PingPong and Spin callbacks: the four routing gains,
//                                             the LFO rate and depth, each a relaxed store
//   setTone (note), setType (type), reset ()  any thread: queued, applied by the next process block
//   Editor: lfoValue (load), the MeterPeaks inputPeakL/R, outputPeakL/R (take with exchange (0.0f))

#include <atomic>
#include <cstdint>

#include "framework/dsp/DelayLine.h"
#include "framework/dsp/MeterPeak.h"
#include "framework/dsp/OnePoleSmoother.h"
#include "framework/dsp/SvfStage.h"
#include "products/delay/engine/BbdLine.h"
#include "products/delay/engine/DelayTypes.h"
#include "products/delay/engine/TapeLine.h"

static_assert (std::atomic<float>::is_always_lock_free, "control fields must be lock-free");
static_assert (std::atomic<int32_t>::is_always_lock_free, "control fields must be lock-free");

struct DelayEngine : nembra::dsp::MeterPeaks
{
    static constexpr int32_t kMaxStages = delayTypes.back().stages;
    static constexpr float kTapeSeconds = 5.0f;
    static constexpr float kMinTapeSeconds = 0.002f;
    static constexpr float kToneK = -5.0f;
    static constexpr float kToneTwoR = 12.0f;
    static constexpr float kSmoothingHz = 100.0f;

    std::atomic<float> lfoValue { 0.0f };
    std::atomic<float> timeMs { 0.375f };
    std::atomic<float> syncTicks { 24.0f };
    std::atomic<bool> syncOn { false };
    std::atomic<float> feedback { 0.005f };
    std::atomic<float> spinDepth { 0.0005f };
    std::atomic<float> mix { 0.005f };
    std::atomic<bool> bypassed { false };
    bool wasBypassed = false;
    std::atomic<float> bpm { 120.0f };
    float feedbackL = 0.0f;
    float feedbackR = 0.0f;
    std::atomic<float> gainLL { 0.0f };
    std::atomic<float> gainLR { 1.0f };
    std::atomic<float> gainRL { 1.0f };
    std::atomic<float> gainRR { 0.0f };
    bool tapeMode = true;
    BbdLine bbdL;
    BbdLine bbdR;
    SvfStage toneL;
    SvfStage toneR;
    std::atomic<float> lfoBaseIncrement { 4.0f / 44100.0f };
    std::atomic<float> lfoIncrement { 0.0f };
    float lfoPhase = 0.0f;
    float dryGain = 1.0f;
    float wetGain = 0.0f;
    TapeLine tapeL;
    TapeLine tapeR;
    DelayLine lineL;
    DelayLine lineR;
    OnePoleSmoother smootherLL;
    OnePoleSmoother smootherLR;
    OnePoleSmoother smootherRL;
    OnePoleSmoother smootherRR;
    OnePoleSmoother smootherMix;
    OnePoleSmoother smootherFeedback;
    std::atomic<int32_t> numInputChannels { 2 };

    DelayEngine();
    DelayEngine (const DelayEngine&) = delete;
    DelayEngine& operator= (const DelayEngine&) = delete;

    // Sizes every line for the rate; not real-time, never while process runs.
    void prepare (double sampleRate);

    // Tone as a MIDI note (0..127): the tone filter's centre frequency.
    void setTone (float note) noexcept;
    // An index into delayTypes (0: tape lines; 1..6: 1024..32768 buckets); anything past the table
    // is its last entry. Clears the lines.
    void setType (unsigned int type) noexcept;
    // Clears every line, the tone filters and the feedback samples.
    void reset() noexcept;

    // PingPong -1..1 into the four routing gains.
    void setPingPong (float value) noexcept;
    // Spin 0..100 %: LFO rate (1 Hz at 100 %) and depth (2.5 ms at 100 %).
    void setSpin (float percent) noexcept;

    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    // setTone, setType and reset rewrite filter coefficients and clear lines that process is using,
    // and they are called from change callbacks on any thread. They only leave a request here; process
    // takes the requests with one exchange each at the start of its next block, so the audio thread
    // alone ever touches the lines and nothing locks. The latest request of each kind wins.
    static constexpr int32_t kNoTypeRequest = -1;
    std::atomic<float> pendingToneNote;
    std::atomic<int32_t> pendingType { kNoTypeRequest };
    std::atomic<bool> pendingReset { false };

    void applyPendingChanges() noexcept;
    void applyTone (float note) noexcept;
    void applyType (int32_t type) noexcept;
    void applyReset() noexcept;
    bool statesAreFinite() const noexcept;

    void processTapeSamples (float* const* channels, int numChannels, int numSamples, float seconds) noexcept;
    void processBbdSamples (float* const* channels, int numChannels, int numSamples, float seconds) noexcept;
    // The end of either loop's block: its meter peaks, and a reset where anything went non-finite.
    void finishBlock (float inPeakL, float inPeakR, float outPeakL, float outPeakR, float nonFiniteProbe) noexcept;
};
