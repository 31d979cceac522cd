// Peer of the Spindra engine from juce_dsp: three DelayLine (left, right and mid, Lagrange
// interpolation) swept by a slow and a fast Oscillator (sine from a 128-point table, the usual JUCE
// LFO), the mid line blended into both sides, a stereo width control, and per side two
// StateVariableTPTFilter (48 Hz high-pass, 6600 Hz low-pass) before a smoothed dry/wet mix.

#include <cmath>

#include "bench/peers/PeerUtil.h"

namespace
{
using namespace nembra::bench;
using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;

class SpindraPeer
{
public:
    SpindraPeer (float depthAmount, float rateAmount) : depth (depthAmount), rate (rateAmount) {}

    void prepare (double sampleRate)
    {
        const float fs = (float) sampleRate;
        for (auto* line : { &left, &right, &mid })
        {
            line->setMaximumDelayInSamples ((int) (0.05 * sampleRate));
            line->prepare (monoSpec (sampleRate));
        }
        for (auto* osc : { &slow, &fast })
        {
            osc->initialise ([] (float x) { return std::sin (x); }, 128);
            osc->prepare (monoSpec (sampleRate));
        }
        slow.setFrequency (0.79f * rate, true);
        fast.setFrequency (6.13f * rate, true);
        lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lowCut.setCutoffFrequency (48.0f);
        highCut.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        highCut.setCutoffFrequency (6600.0f);
        for (auto* f : { &lowCut, &highCut })
        {
            f->setResonance (0.7071f);
            f->prepare (stereoSpec (sampleRate));
        }
        for (auto* s : { &stereo, &mix })
            s->reset (sampleRate, 0.05);
        stereo.setCurrentAndTargetValue (0.77f);
        mix.setCurrentAndTargetValue (0.8f);
        // Half of each sweep around its centre, as the engine's 0..1 LFO shape times the sweep.
        slowSamples = 0.5f * 0.001241f * depth * fs;
        fastSamples = 0.5f * 0.000459f * depth * fs;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        float* l = buffer.getWritePointer (0);
        float* r = buffer.getWritePointer (1);
        const float centre = slowSamples + fastSamples + 1.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = slow.processSample (0.0f) * slowSamples;
            const float f = fast.processSample (0.0f) * fastSamples;

            const float a = l[i], b = r[i];
            left.pushSample (0, a);
            mid.pushSample (0, (a + b) * 0.5f);
            right.pushSample (0, b);
            const float yL = left.popSample (0, centre + s + f);
            const float yM = mid.popSample (0, centre - s + f);
            const float yR = right.popSample (0, centre - s - f);

            const float lc = yL + (yM - yL) * 0.5f;
            const float rc = yR + (yM - yR) * 0.5f;
            const float w = stereo.getNextValue();
            const float hi = (1.0f + w) * 0.5f, lo = (1.0f - w) * 0.5f;
            const float wetL = highCut.processSample (0, lowCut.processSample (0, hi * lc + lo * rc));
            const float wetR = highCut.processSample (1, lowCut.processSample (1, lo * lc + hi * rc));

            const float m = mix.getNextValue();
            l[i] = (wetL - a) * m + a;
            r[i] = (wetR - b) * m + b;
        }
    }

private:
    float depth, rate;
    Line left, right, mid;
    juce::dsp::Oscillator<float> slow, fast;
    juce::dsp::StateVariableTPTFilter<float> lowCut, highCut;
    juce::SmoothedValue<float> stereo, mix;
    float slowSamples = 0.0f, fastSamples = 0.0f;
};

// Arg: Depth and Rate in % (as the engine benchmark's ENSEMBLE rows, mix 80 %, stereo 77 %).
void BM_PeerSpindra (benchmark::State& state)
{
    const float amount = (float) state.range (0) * 0.01f;
    SpindraPeer peer (amount, amount);
    timePeer (state, peer, 100);
}
} // namespace

BENCHMARK (BM_PeerSpindra)->ArgName ("amount")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
