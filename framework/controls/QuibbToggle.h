#pragma once

#include "framework/controls/AudioSafeAttachments.h"
#include "framework/controls/MidiLearnMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// An on/off parameter as a toggle button, with the knobs' MIDI-learn menu. The look-and-feel draws
// the button; its text chooses the style ("bypass", "red", "white", "browse", "expert", else the
// tick box with that text) and is set by the editor on the button itself.
class QuibbToggle : public juce::Component,
                    public MidiLearnControl
{
public:
    QuibbToggle();
    ~QuibbToggle() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    // Rebinds the toggle; keeps the button text (the style).
    void attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

    juce::ToggleButton button;
    std::unique_ptr<AudioSafeButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibbToggle)
};
