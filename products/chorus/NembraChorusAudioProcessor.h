#pragma once

#include "framework/processor/EngineProcessor.h"
#include "products/chorus/engine/ChorusEngine.h"

class NembraChorusAudioProcessor : public EngineProcessor<ChorusEngine>
{
public:
    NembraChorusAudioProcessor();

    juce::AudioProcessorEditor* createEditor() override;

    // Time, Rate, Depth, Feedback, Mix, then Bypass before Stereo.
    void readLegacyState (juce::InputStream& input) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraChorusAudioProcessor)
};
