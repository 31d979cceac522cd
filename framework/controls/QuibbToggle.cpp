#include "framework/controls/QuibbToggle.h"

QuibbToggle::QuibbToggle() = default;
QuibbToggle::~QuibbToggle() = default;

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
