#pragma once

#include "framework/controls/AudioSafeAttachments.h"
#include "framework/controls/MidiLearnMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A parameter drawn as a picture button, with the knobs' MIDI-learn menu. The owner gives the
// button its pictures (normal and pressed), makes it toggle on click, attaches it and places it.
class QuibbButton : public juce::Component,
                    public MidiLearnControl
{
public:
    // A picture button that only the left mouse button presses: the right one opens the
    // MIDI-learn menu and must not change the parameter as well (a button triggered on mouse-down
    // would otherwise click before the menu opens).
    class PictureButton : public juce::ImageButton
    {
    public:
        PictureButton() : juce::ImageButton (juce::String()) {}

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        // Called before a left press reaches the button (the gate lets go of a held value there).
        std::function<void()> beforePress;
    };

    QuibbButton();
    ~QuibbButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    // Rebinds the button; keeps its pictures and text.
    void attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

    PictureButton button;
    std::unique_ptr<AudioSafeButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibbButton)
};

// A momentary push button: its parameter is 1 from the mouse going down until it is released,
// wherever that happens, so every press is one rise from 0 to 1 and back.
class QuibbButtonGate : public QuibbButton
{
public:
    QuibbButtonGate();
    ~QuibbButtonGate() override;

    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibbButtonGate)
};
