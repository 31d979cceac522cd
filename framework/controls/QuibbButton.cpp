#include "framework/controls/QuibbButton.h"

void QuibbPictureButton::mouseDown (const juce::MouseEvent& e)
{
    if (beforePress && ! e.mods.isRightButtonDown())
        beforePress();
    RightButtonIgnored::mouseDown (e);
}

QuibbButton::QuibbButton() = default;
QuibbButton::~QuibbButton() = default;

void QuibbButton::mouseDown (const juce::MouseEvent& e)
{
    showMidiLearnMenuFor (e);
}

//==============================================================================
QuibbButtonGate::QuibbButtonGate()
{
    button.setTriggeredOnMouseDown (true);
    // The whole press is one touch for the host, opened here and closed on release; the rise and
    // the fall are each a click of the button inside it. A value left at 1 (a restored state,
    // automation, a learnt foot switch still held) is let go first, within the same touch, so that
    // this press is a rise from 0 to 1 like every other.
    button.beforePress = [this]
    {
        if (attachment != nullptr)
            attachment->beginTouch();
        if (button.getToggleState())
            button.setToggleState (false, juce::sendNotificationSync);
    };
}

QuibbButtonGate::~QuibbButtonGate() = default;

void QuibbButtonGate::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return; // the menu's click, not a press
    button.setToggleState (false, juce::sendNotificationSync);
    if (attachment != nullptr)
        attachment->endTouch();
}
