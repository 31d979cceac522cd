// Peer of the chorus engine: juce::dsp::Chorus on the stereo block (its own sine LFO, linearly
// interpolated modulated line with feedback and dry/wet mixer).

#include "bench/peers/PeerUtil.h"

namespace
{
using namespace nembra::bench;

class ChorusPeer
{
public:
    ChorusPeer (float feedbackAmount, float centreMs) : feedback (feedbackAmount), timeMs (centreMs) {}

    void prepare (double sampleRate)
    {
        chorus.prepare (stereoSpec (sampleRate));
        chorus.setRate (10.0f);
        chorus.setDepth (1.0f);
        chorus.setCentreDelay (timeMs);
        chorus.setFeedback (feedback);
        chorus.setMix (0.5f);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

private:
    float feedback, timeMs;
    juce::dsp::Chorus<float> chorus;
};

// Args: feedback in %, centre delay in ms (rate 10 Hz, depth 100 %, mix 50 %, as the engine benchmark).
void BM_PeerChorus (benchmark::State& state)
{
    ChorusPeer peer ((float) state.range (0) * 0.01f, (float) state.range (1));
    timePeer (state, peer, 100);
}
} // namespace

BENCHMARK (BM_PeerChorus)
    ->ArgNames ({ "feedback", "ms" })
    ->ArgsProduct ({ { 0, 90 }, { 3, 25 } })
    ->Unit (benchmark::kMicrosecond);
