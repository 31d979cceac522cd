#include "framework/controls/QuibbToggle.h"

QuibbToggle::QuibbToggle() : MidiLearnControl (static_cast<juce::Component&> (*this))
{
    button.addMouseListener (this, true);
    addAndMakeVisible (button);
}

QuibbToggle::~QuibbToggle()
{
    attachment.reset(); // before the button it is bound to
}

void QuibbToggle::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return; // the button flips itself; the attachment tells the parameter

    // A button takes any mouse button as a click on release; a right click is for the menu only
    // and must not flip the parameter (a bypass, say) as well.
    if (e.eventComponent == &button)
        button.setState (juce::Button::buttonNormal);

    showMidiLearnMenuFor (e);
}

void QuibbToggle::resized()
{
    button.setBounds (getLocalBounds());
}

void QuibbToggle::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    attachment.reset();

    if (auto* parameter = state.getParameter (parameterID))
    {
        attachment = std::make_unique<AudioSafeButtonAttachment> (*parameter, button, state.undoManager);
        setName (parameter->getName (64));
    }

    setComponentID (parameterID);
}
