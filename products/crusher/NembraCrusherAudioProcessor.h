#pragma once

#include "framework/processor/ProductProcessor.h"
#include "products/crusher/engine/CrusherEngine.h"

class NembraCrusherAudioProcessor : public ProductProcessor
{
public:
    NembraCrusherAudioProcessor();
    ~NembraCrusherAudioProcessor() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    // The host's own bypass: the input through the dry line, as late as the effect would be.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    juce::AudioProcessorEditor* createEditor() override;

    void readLegacyState (juce::InputStream& input) override;

    nembra::crusher::CrusherEngine engine;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraCrusherAudioProcessor)
};
