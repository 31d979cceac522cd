// Peer of the compressor engine from juce_dsp: a 1 ms DelayLine as look-ahead, juce::dsp::Compressor
// (per-channel ballistics filter and VCA) and juce::dsp::Gain for the make-up, processed block-wise.

#include "bench/CompressorSettings.h"
#include "bench/peers/PeerUtil.h"

namespace
{
using namespace nembra::bench;

class CompressorPeer
{
public:
    struct Settings
    {
        float attackMs, releaseMs, thresholdDb;
        float amount; // 1 - 1 / ratio
        float makeUpDb;
    };

    explicit CompressorPeer (Settings s) : settings (s) {}

    void prepare (double sampleRate)
    {
        const int lookAhead = (int) (sampleRate * 0.001);
        delay.setMaximumDelayInSamples (lookAhead);
        delay.prepare (stereoSpec (sampleRate));
        delay.setDelay ((float) lookAhead);
        compressor.setAttack (settings.attackMs);
        compressor.setRelease (settings.releaseMs);
        compressor.setThreshold (settings.thresholdDb);
        compressor.setRatio (settings.amount < 1.0f ? 1.0f / (1.0f - settings.amount) : 100.0f);
        compressor.prepare (stereoSpec (sampleRate));
        makeUp.setGainDecibels (settings.makeUpDb);
        makeUp.setRampDurationSeconds (0.01);
        makeUp.prepare (stereoSpec (sampleRate));
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        const juce::dsp::ProcessContextReplacing<float> context (block);
        delay.process (context);
        compressor.process (context);
        makeUp.process (context);
    }

private:
    Settings settings;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> delay;
    juce::dsp::Compressor<float> compressor;
    juce::dsp::Gain<float> makeUp;
};

// Args as the engine benchmark: attack in 0.1 ms, release in ms, threshold in dB, ratio amount in %.
void BM_PeerCompressor (benchmark::State& state)
{
    const float threshold = (float) state.range (2), amount = (float) state.range (3) * 0.01f;
    CompressorPeer peer ({ (float) state.range (0) * 0.1f, (float) state.range (1), threshold, amount,
                           std::max (-6.0f - threshold, 0.0f) * amount });
    timePeer (state, peer, blocksIn (1.0));
}
} // namespace

BENCHMARK (BM_PeerCompressor)->Apply (compressorSettings);
