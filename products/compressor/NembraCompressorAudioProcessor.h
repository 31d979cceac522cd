#pragma once

#include "framework/processor/ProductProcessor.h"
#include "products/compressor/engine/CompressorEngine.h"

class NembraCompressorAudioProcessor : public ProductProcessor
{
public:
    NembraCompressorAudioProcessor();
    ~NembraCompressorAudioProcessor() override;

    using juce::AudioProcessor::processBlock;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    juce::AudioProcessorEditor* createEditor() override;

    // Attack, Release, Threshold, Ratio, Out, Bypass, Choke, Mix: the table's own order.
    void readLegacyState (juce::InputStream& input) override;

    nembra::compressor::CompressorEngine engine;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraCompressorAudioProcessor)
};
