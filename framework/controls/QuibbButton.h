#pragma once

#include "framework/controls/ParameterButton.h"

#include <functional>

// A picture button that the right mouse button never presses: that one opens the MIDI-learn menu
// and must not change the parameter as well (a button triggered on mouse-down would otherwise
// click before the menu opens).
class QuibbPictureButton : public RightButtonIgnored<juce::ImageButton>
{
public:
    QuibbPictureButton() : RightButtonIgnored<juce::ImageButton> (juce::String()) {}

    void mouseDown (const juce::MouseEvent& e) override;

    // Called before a left press reaches the button (the gate lets go of a held value there).
    std::function<void()> beforePress;
};

// A parameter drawn as a picture button, with the knobs' MIDI-learn menu. The owner gives the
// button its pictures (normal and pressed), makes it toggle on click, attaches it and places it.
class QuibbButton : public ParameterButton<QuibbPictureButton>
{
public:
    QuibbButton();
    ~QuibbButton() override;

    void mouseDown (const juce::MouseEvent&) override;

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
