#pragma once

#include "framework/processor/EngineProcessor.h"
#include "products/spindra/engine/SpindraEngine.h"

#include <atomic>

class NembraSpindraAudioProcessor : public EngineProcessor<SpindraEngine>
{
public:
    NembraSpindraAudioProcessor();

    juce::AudioProcessorEditor* createEditor() override;

    void readLegacyState (juce::InputStream& input) override;

    // The Mode texts: "OFF", "CHORUS", "ENSEMBLE", "TREMOLO" for 0 to 3 (rounded half away from
    // zero), "err" for anything else; and back, by first letter or by number.
    static juce::String modeName (float value, int maximumLength = 0);
    static std::optional<float> modeFromText (const juce::String& text);

    // One mode up or down from the thread that pressed; nothing at either end.
    void stepModeUp();
    void stepModeDown();

    // The change callbacks of ModeUp and ModeDown: a press is a rise above 0.5 from at most 0.5.
    // A value handed over by a restore, a preset or a refresh is only noted: it recalls the button,
    // and the state it came with already holds the Mode it should play.
    void modeUpMoved (float value);
    void modeDownMoved (float value);

private:
    bool isPress (std::atomic<float>& lastSeen, float value);
    void stepMode (float normalisedStep);

    std::atomic<float> lastModeUp { 0.0f }, lastModeDown { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraSpindraAudioProcessor)
};
