#pragma once
// The compressor's signal path: a feed-forward peak compressor with one millisecond of
// look-ahead, a 12 dB soft knee, a decibel-domain attack/release envelope, automatic make-up,
// a soft clipper riding on the detected level, and a dry/wet mix of the delayed input.
//
// Plain C++: process() takes the channel pointers of the host buffer. Two or more channels
// run as a stereo pair on channels 0 and 1 (one gain for both, from the louder); further
// channels are left untouched; one channel runs alone. Controls are atomics written by the
// parameter callbacks on any thread.

#include "framework/dsp/DelayLine.h"
#include "framework/dsp/MeterPeak.h"
#include "framework/dsp/OnePoleSmoother.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace nembra::compressor
{

class CompressorEngine : public nembra::dsp::MeterPeaks
{
public:
    CompressorEngine();
    CompressorEngine (const CompressorEngine&) = delete;
    CompressorEngine& operator= (const CompressorEngine&) = delete;

    // Not real-time safe: reallocates the lines.
    void prepare (double sampleRate);

    // In place, on the audio thread.
    void process (float* const* channels, int32_t numChannels, int32_t numSamples) noexcept;

    // The bypass path: only the look-ahead delay, so switching does not move the audio in time.
    void processBypassed (float* const* channels, int32_t numChannels, int32_t numSamples) noexcept;

    // The look-ahead in whole samples, the delay of the output in both states: what the
    // processor reports to the host.
    int32_t getLatencySamples() const noexcept { return latencySamples.load (std::memory_order_relaxed); }

    // Control block.
    std::atomic<float> attackMs { 0.0f };
    std::atomic<float> releaseMs { 0.0f };
    std::atomic<float> thresholdDb { 0.0f };
    std::atomic<float> ratioAmount { 0.0f }; // 1 - 1 / ratio
    std::atomic<float> chokeDb { 0.0f };
    std::atomic<float> outDb { 0.0f };
    std::atomic<float> mix { 0.0f };
    std::atomic<bool> bypassed { false };

    // Display value: the gain reduction in dB (0 or below), published once per block.
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<int32_t> latencySamples { 0 };

    bool wasBypassed = false;
    DelayLine lookAheadL;
    DelayLine lookAheadR;
    float dryGain = 1.0f;
    float wetGain = 0.0f;
    OnePoleSmoother makeUpSmoother;
    OnePoleSmoother thresholdSmoother;
    OnePoleSmoother ratioSmoother;
    float kneeHalfWidthDb = 6.0f;
    float kneeScale = 0.16666667f;
    DelayLine peakWindow;
    float peakWindowRate = 44100.0f;
    float heldPeak = 0.0f;
    float sampleRate = 44100.0f;
    float envelopeDb = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

private:
    // A function of one float remembered for its last argument: the held peak stands still for
    // long stretches, and the result is the same bit for bit.
    template <float (*f) (float)>
    struct LastValue
    {
        float argument = 0.0f;
        float result = f (0.0f);

        float operator() (float x) noexcept
        {
            if (! (x == argument))
            {
                argument = x;
                result = f (x);
            }
            return result;
        }
    };

    static float log2f (float x) noexcept { return std::log2 (x); }

    struct PeakMeters
    {
        float inputL = 0.0f, inputR = 0.0f, outputL = 0.0f, outputR = 0.0f;
    };

    template <bool stereo>
    void processSamples (float* left, float* right, int32_t numSamples) noexcept;
    template <bool stereo>
    bool detectChunk (const float* left, const float* right, int32_t n, PeakMeters& meters, float& gr) noexcept;
    template <bool stereo>
    void shapeChunk (float* left, float* right, int32_t n, PeakMeters& meters) noexcept;

    void exponentiateGains (int32_t n) noexcept;
    void clearAfterNonFinite() noexcept;

    float blockMakeUpTarget = 0.0f;
    LastValue<log2f> peakLog2;

    // Per-chunk values handed from the detector pass to the clipper pass. The detector writes
    // the base-2 exponents of the ceiling and the gain; exponentiateGains turns them into gains.
    static constexpr int32_t chunkSize = 64;
    alignas (16) float ceilings[chunkSize] {};
    alignas (16) float gains[chunkSize] {};
    float delayedL[chunkSize] {};
    float delayedR[chunkSize] {};
    float mixes[chunkSize] {};
};

} // namespace nembra::compressor
