// Peer of the delay engine from juce_dsp: two cross-fed lines (one two-channel DelayLine, Lagrange
// interpolation, read at its own spun delay per side), a broad StateVariableTPTFilter band-pass and a
// tanh in each feedback path, smoothed time, feedback and mix. The same chain stands against the tape
// mode and the bucket-brigade modes; a bucket-brigade line does more (two 8th-order filter banks
// retuned per sample and the bucket clock on top of the reads).

#include <cmath>

#include "bench/peers/PeerUtil.h"

namespace
{
using namespace nembra::bench;

class DelayPeer
{
public:
    DelayPeer (float delayMs, float spinPercent, float feedbackGain)
        : timeMs (delayMs), spin (spinPercent * 0.01f), feedbackAmount (feedbackGain)
    {
    }

    void prepare (double sampleRate)
    {
        fs = (float) sampleRate;
        line.setMaximumDelayInSamples ((int) (5.01 * sampleRate));
        line.prepare (stereoSpec (sampleRate));
        tone.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        tone.setCutoffFrequency (329.63f);
        tone.setResonance (1.0f / 12.0f); // the broad tone band of the engine (1/Q = 12)
        tone.prepare (stereoSpec (sampleRate));
        for (auto* s : { &delaySamples, &feedback, &mix })
            s->reset (sampleRate, 0.02);
        delaySamples.setCurrentAndTargetValue (timeMs * 0.001f * fs);
        feedback.setCurrentAndTargetValue (feedbackAmount);
        mix.setCurrentAndTargetValue (0.5f);
        lfoIncrement = 4.0f * spin / fs;
        depthSamples = spin * 0.0025f * fs;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            lfoPhase += lfoIncrement;
            if (lfoPhase > 2.0f)
                lfoPhase -= 4.0f;
            const float mod = (std::abs (lfoPhase) - 1.0f) * depthSamples;
            const float d = delaySamples.getNextValue();
            const float fb = feedback.getNextValue();
            const float m = mix.getNextValue();

            const float inL = left[i], inR = right[i];
            line.pushSample (0, inR + fb * feedbackR);
            feedbackL = 12.0f * tone.processSample (0, std::tanh (line.popSample (0, d + mod)));
            line.pushSample (1, inL + fb * feedbackL);
            feedbackR = 12.0f * tone.processSample (1, std::tanh (line.popSample (1, d - mod)));

            left[i] = feedbackL * m + inL * (1.0f - m);
            right[i] = feedbackR * m + inR * (1.0f - m);
        }
    }

private:
    float timeMs, spin, feedbackAmount;
    float fs = 48000.0f;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> line;
    juce::dsp::StateVariableTPTFilter<float> tone;
    juce::SmoothedValue<float> delaySamples, feedback, mix;
    float lfoPhase = 0.0f, lfoIncrement = 0.0f, depthSamples = 0.0f;
    float feedbackL = 0.0f, feedbackR = 0.0f;
};

// Args: spin %, time in ms (feedback 60 %, mix 50 %, as the engine benchmark).
void BM_PeerDelay (benchmark::State& state)
{
    DelayPeer peer ((float) state.range (1), (float) state.range (0), 0.6f);
    timePeer (state, peer);
}
} // namespace

BENCHMARK (BM_PeerDelay)
    ->ArgNames ({ "spin", "ms" })
    ->ArgsProduct ({ { 0, 100 }, { 10, 500, 4000 } })
    ->Unit (benchmark::kMicrosecond);
