// Peer of the crusher engine from juce_dsp: per channel a quantiser, a 63-tap FIR::Filter low-pass,
// a sample-and-hold and a second 63-tap FIR::Filter, with the filters' coefficients picked afresh
// every sample from 1024 windowed-sinc designs by a smoothed cutoff (the way a JUCE developer swaps a
// filter's coefficient set), and a smoothed dry/wet mix.

#include <cmath>
#include <vector>

#include "bench/peers/PeerUtil.h"

namespace
{
using namespace nembra::bench;
using Coefficients = juce::dsp::FIR::Coefficients<float>;

// Runs per channel and per sample: clamp and quantise, anti-alias FIR, sample-and-hold at the set
// rate, reconstruction FIR, then a dry/wet blend; prepare must build the coefficient rows before
// process reads them.
class CrusherPeer
{
public:
    static constexpr int numRows = 1024;
    static constexpr size_t order = 62; // 63 taps

    // levels counts the quantiser steps: 8 bits give 2^8 - 1 = 255.
    CrusherPeer (float rateHz, float bits) : rate (rateHz), levels (std::exp2 (bits) - 1.0f) {}

    void prepare (double sampleRate)
    {
        fs = (float) sampleRate;
        rows.clear();
        for (int k = 0; k < numRows; ++k)
        {
            // Row k's cutoff runs linearly from 0 up to Nyquist, floored at 1 Hz; at 48 kHz row
            // 1023 is 24000 Hz and row 1 is about 23.5 Hz.
            const float cutoff = std::max (1.0f, (float) k / (float) (numRows - 1) * fs * 0.5f);
            rows.push_back (juce::dsp::FilterDesign<float>::designFIRLowpassWindowMethod (
                cutoff, sampleRate, order, juce::dsp::WindowingFunction<float>::hamming));
        }
        for (auto& c : channels)
        {
            c.antiAlias.coefficients = rows[0];
            c.reconstruction.coefficients = rows[0];
            c.antiAlias.prepare (monoSpec (sampleRate));
            c.reconstruction.prepare (monoSpec (sampleRate));
            c.cutoff.reset (sampleRate, 0.05);
            // The cutoff starts and stays at half the hold rate, since no new target is ever set.
            c.cutoff.setCurrentAndTargetValue (rate * 0.5f);
            c.mix.reset (sampleRate, 0.02);
            c.mix.setCurrentAndTargetValue (1.0f);
        }
        // Phase advance per sample, capped at 1: 8000 Hz at 48 kHz gives 1/6, so a new held value
        // is taken every sixth sample.
        step = std::min (rate / fs, 1.0f);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        // With 255 levels, v = 1 gives (ceil(127.5) - 1) * 2/255 = 127 * 2/255 ≈ 0.996, and v = 0
        // gives -2/255.
        const float halfLevels = levels * 0.5f, stepSize = 2.0f / levels;
        // Turns Hz into a row: at 48 kHz a 4000 Hz cutoff (rate 8000) maps to 4000 * 1023/24000 =
        // 170.5, which truncates to row 170.
        const float rowScale = (float) (numRows - 1) / (fs * 0.5f);
        for (int ch = 0; ch < 2; ++ch)
        {
            Channel& c = channels[ch];
            float* data = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const int row = juce::jlimit (0, numRows - 1, (int) (c.cutoff.getNextValue() * rowScale));
                c.antiAlias.coefficients = rows[(size_t) row];
                c.reconstruction.coefficients = rows[(size_t) row];

                const float x = data[i];
                const float v = juce::jlimit (-1.0f, 1.0f, x);
                const float q = (std::ceil (v * halfLevels) - 1.0f) * stepSize;
                const float u = c.antiAlias.processSample (q);
                // When the phase reaches 1 the held value takes the filtered sample; otherwise the
                // last held value repeats.
                c.phase += step;
                if (c.phase >= 1.0f)
                {
                    c.phase -= 1.0f;
                    c.held = u;
                }
                const float wet = c.reconstruction.processSample (c.held);
                const float m = c.mix.getNextValue();
                data[i] = wet * m + x * (1.0f - m);
            }
        }
    }

private:
    struct Channel
    {
        juce::dsp::FIR::Filter<float> antiAlias, reconstruction;
        juce::SmoothedValue<float> cutoff, mix;
        float phase = 0.0f, held = 0.0f;
    };

    float rate, levels;
    float fs = 48000.0f, step = 1.0f;
    std::vector<Coefficients::Ptr> rows;
    Channel channels[2];
};

// Args: rate in Hz, bits (as the engine benchmark's mu-law-off rows).
void BM_PeerCrusher (benchmark::State& state)
{
    CrusherPeer peer ((float) state.range (0), (float) state.range (1));
    timePeer (state, peer, blocksIn (1.0));
}
} // namespace

BENCHMARK (BM_PeerCrusher)->ArgNames ({ "rate", "bits" })->Args ({ 8000, 8 })->Args ({ 44100, 16 })->Args ({ 44, 4 });
