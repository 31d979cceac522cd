#pragma once

#include "framework/processor/EngineProcessor.h"
#include "products/crusher/engine/CrusherEngine.h"

// The host's own bypass runs the input through the engine's dry line, as late as the effect.
class NembraCrusherAudioProcessor : public EngineProcessor<nembra::crusher::CrusherEngine>
{
public:
    NembraCrusherAudioProcessor();

    juce::AudioProcessorEditor* createEditor() override;
    void readLegacyState (juce::InputStream& input) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraCrusherAudioProcessor)
};
