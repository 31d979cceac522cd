#include "framework/controls/QuibbToggle.h"

QuibbToggle::QuibbToggle() = default;
QuibbToggle::~QuibbToggle() = default;

void QuibbToggle::mouseDown (const juce::MouseEvent& e)
{
    // A left click flips the button, and the attachment tells the parameter; the button ignores
    // the right one, which is for the menu only.
    showMidiLearnMenuFor (e);
}
