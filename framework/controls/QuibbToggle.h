#pragma once

#include "framework/controls/ParameterButton.h"

// An on/off parameter as a toggle button, with the knobs' MIDI-learn menu (the right button only
// opens it). The look-and-feel draws
// the button; its text chooses the style ("bypass", "red", "white", "browse", "expert", else the
// tick box with that text) and is set by the editor on the button itself.
class QuibbToggle : public ParameterButton<RightButtonIgnored<juce::ToggleButton>>
{
public:
    QuibbToggle();
    ~QuibbToggle() override;

    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibbToggle)
};
