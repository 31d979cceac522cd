#pragma once

#include "framework/controls/AudioSafeAttachments.h"
#include "framework/controls/MidiLearnMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A button that the right mouse button never presses: that one opens the MIDI-learn menu (where
// there is one) and must neither change the parameter on release nor draw the button pressed. The
// button still takes the keyboard focus on a right click, which draws it pressed until this puts it
// back; the release then updates it as a button does, without a click.
template <typename ButtonBase>
class RightButtonIgnored : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown())
            this->setState (juce::Button::buttonNormal);
        else
            ButtonBase::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            ButtonBase::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown())
            this->setState (juce::Button::buttonNormal); // not down, so the release is no click
        ButtonBase::mouseUp (e);
    }
};

// What the toggle and the picture button share: one button filling the control, bound to one
// parameter through an audio-safe attachment (on is 1, off is 0), with the kit's MIDI-learn menu.
// The control hears its button's mouse too; what a press does is the derived control's own.
template <typename ButtonType>
class ParameterButton : public juce::Component,
                        public MidiLearnControl
{
public:
    ParameterButton() : MidiLearnControl (static_cast<juce::Component&> (*this))
    {
        button.addMouseListener (this, true);
        addAndMakeVisible (button);
    }

    ~ParameterButton() override
    {
        attachment.reset(); // before the button it is bound to
    }

    void resized() override { button.setBounds (getLocalBounds()); }

    // Rebinds the control; keeps the button's text (its style) and pictures.
    void attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    {
        attachment.reset();

        if (auto* parameter = state.getParameter (parameterID))
        {
            attachment = std::make_unique<AudioSafeButtonAttachment> (*parameter, button, state.undoManager);
            setName (parameter->getName (64));
        }

        setComponentID (parameterID);
    }

    ButtonType button;
    std::unique_ptr<AudioSafeButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE (ParameterButton)
};
