#include "framework/controls/QuibbButton.h"

void QuibbButton::PictureButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    if (beforePress)
        beforePress();
    juce::ImageButton::mouseDown (e);
}

void QuibbButton::PictureButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    juce::ImageButton::mouseUp (e);
}

QuibbButton::QuibbButton() : MidiLearnControl (static_cast<juce::Component&> (*this))
{
    button.addMouseListener (this, true);
    addAndMakeVisible (button);
}

QuibbButton::~QuibbButton()
{
    attachment.reset(); // before the button it is bound to
}

void QuibbButton::mouseDown (const juce::MouseEvent& e)
{
    showMidiLearnMenuFor (e);
}

void QuibbButton::resized()
{
    button.setBounds (getLocalBounds());
}

void QuibbButton::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    attachment.reset();

    if (auto* parameter = state.getParameter (parameterID))
    {
        attachment = std::make_unique<AudioSafeButtonAttachment> (*parameter, button, state.undoManager);
        setName (parameter->getName (64));
    }

    setComponentID (parameterID);
}

//==============================================================================
QuibbButtonGate::QuibbButtonGate()
{
    button.setTriggeredOnMouseDown (true);
    // A value left at 1 (a restored state, automation, a learnt foot switch still held) is let go
    // first, so that this press is a rise from 0 to 1 like every other.
    button.beforePress = [this]
    {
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
}
