#pragma once

#include "framework/processor/ProductProcessor.h"
#include "products/chorus/engine/ChorusEngine.h"

class NembraChorusAudioProcessor : public ProductProcessor
{
public:
    NembraChorusAudioProcessor();
    ~NembraChorusAudioProcessor() override;

    using juce::AudioProcessor::processBlock;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    juce::AudioProcessorEditor* createEditor() override;

    // Time, Rate, Depth, Feedback, Mix, then Bypass before Stereo.
    void readLegacyState (juce::InputStream& input) override;

    ChorusEngine engine;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraChorusAudioProcessor)
};
