#pragma once

#include "framework/processor/EngineProcessor.h"
#include "products/compressor/engine/CompressorEngine.h"

// Both paths, on and off, and the host's own bypass come out one millisecond of whole samples
// late (the look-ahead): the host aligns the track by exactly what the lines delay.
class NembraCompressorAudioProcessor : public EngineProcessor<nembra::compressor::CompressorEngine>
{
public:
    NembraCompressorAudioProcessor();

    juce::AudioProcessorEditor* createEditor() override;

    // Attack, Release, Threshold, Ratio, Out, Bypass, Choke, Mix: the table's own order.
    void readLegacyState (juce::InputStream& input) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraCompressorAudioProcessor)
};
