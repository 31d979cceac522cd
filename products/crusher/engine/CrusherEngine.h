#pragma once
// The crusher's signal path: quantiser, anti-alias FIR, interpolated sample-and-hold,
// reconstruction FIR, mixed with the dry input delayed by the same fixed latency.
//
// Plain C++: process() takes the channel pointers of the host buffer (at most two channels
// are processed; further channels are left untouched), so the JUCE processor only adapts
// its buffer. Controls are atomics written by the parameter callbacks on any thread.

#include "framework/dsp/DelayLine.h"
#include "framework/dsp/MeterPeak.h"
#include "framework/dsp/OnePoleSmoother.h"
#include "products/crusher/engine/CrusherStages.h"
#include "products/crusher/engine/FirTable.h"

#include <atomic>
#include <cstdint>

namespace nembra::crusher
{

class CrusherEngine : public nembra::dsp::MeterPeaks
{
public:
    struct EngineParams
    {
        std::atomic<float> bias { 0.0f };
        std::atomic<float> bits { 0.0f };
        std::atomic<float> dither { 0.0f };
        std::atomic<float> inputFilter { 0.0f };  // semitones
        std::atomic<float> rate { 0.0f };         // Hz
        std::atomic<float> outputFilter { 0.0f }; // semitones
        std::atomic<float> mix { 0.0f };          // 0..1
        std::atomic<bool> bypassed { false };
    };

    static constexpr int32_t numChannels = 2;
    static constexpr int32_t dryDelaySamples = 65;

    CrusherEngine();
    CrusherEngine (const CrusherEngine&) = delete;
    CrusherEngine& operator= (const CrusherEngine&) = delete;

    // Not real-time safe: reallocates the dry lines.
    void prepare (double sampleRate);

    // In place, on the audio thread. Channel 0 is left, channel 1 right; a mono buffer
    // runs the left state and mirrors its meters into the right peaks.
    void process (float* const* channels, int32_t numChannels, int32_t numSamples) noexcept;

    // Clears the sample-and-hold and FIR histories and the wet sample held back for the mix
    // (when the effect is switched back on).
    void reset() noexcept;

    void processBypassed (float* const* channels, int32_t numChannels, int32_t numSamples) noexcept;

    // The ULaw control: companding on both channels' quantisers (from the next block on).
    void setMuLaw (bool on) noexcept;

    // The delay of the output behind the input, the same with the effect on or bypassed:
    // what the processor reports to the host.
    int32_t getLatencySamples() const noexcept { return latencySamples; }

    EngineParams params;
    int32_t latencySamples = dryDelaySamples;
    bool wasBypassed = false;
    Quantizer quantizer[numChannels];
    RateReducer rateReducer[numChannels];
    FirLowpass inputFilter[numChannels];
    FirLowpass outputFilter[numChannels];
    DelayLine dryLine[numChannels];
    OnePoleSmoother mixSmoother[numChannels];
    OnePoleSmoother inputCutoffSmoother[numChannels];
    OnePoleSmoother outputCutoffSmoother[numChannels];
    std::atomic<bool> muLawFlags[numChannels] { { false }, { false } }; // the ULaw control, per channel

private:
    struct ChannelResult
    {
        uint32_t noiseState;
        float inputPeak;
        float outputPeak;
        bool nonFinite;
    };

    // A semitone offset turned into a frequency factor, recomputed only when the offset moves.
    struct ShiftCache
    {
        float semitones = 0.0f;
        float factor = 1.0f;

        float get (float s) noexcept
        {
            if (s != semitones)
            {
                semitones = s;
                factor = std::exp2 (s * 0.0833333f);
            }
            return factor;
        }
    };

    template <bool companding>
    ChannelResult processChannel (int32_t c, float* data, int32_t numSamples, uint32_t noiseState) noexcept;

    template <bool companding>
    void processChunk (int32_t c, float* data, int32_t n, uint32_t& noiseState, ChannelResult& result) noexcept;

    void clearAfterNonFinite() noexcept;

    const FirTable& table;
    ShiftCache inputShift, outputShift;
    ExpanderCache expanderCache;

    // The filters and the hold put the wet path 63.5 samples and half a hold behind its input: 64
    // where the hold picks up every sample (31 + 2 + 31), one short of the dry line. Where a hold
    // at the Sample Rate control's top lasts less than two samples (host rates below 88.2 kHz) the
    // wet path plays one sample later, so that a blend of the two is no comb filter and Mix 100
    // lands at the latency the host is told. At higher host rates it is at most half a sample
    // early as it is, and would be half a sample late or more with one more.
    static constexpr float highestRate = 44100.0f; // the Sample Rate control's top
    int32_t wetLateSamples = 1;
    float lateWet[numChannels] {}; // the wet sample held back from the chunk before

    // Per-chunk scratch, one channel at a time.
    static constexpr int32_t chunkSize = FirLowpass::maxChunk;
    int32_t inputRows[chunkSize] {};
    int32_t outputRows[chunkSize] {};
    float mixes[chunkSize] {};
    float wet[chunkSize + 1] {}; // with the wet path late, lateWet first
    float compressed[chunkSize] {};
};

} // namespace nembra::crusher
