#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/processor/MidiLearnMap.h" // after JUCE: it uses size_t without <cstddef>

// The right-click MIDI-learn menu that knobs, toggles and image buttons share. A control derives
// from juce::Component and from this, and the editor sets midiMap and midiIndex after attaching
// the control to its parameter.
class MidiLearnControl
{
public:
    enum MenuItem
    {
        startLearnItem = 1,
        stopLearnItem = 2,
        detachItem = 3,
        controllerItem = 6
    };

    MidiLearnMap* midiMap = nullptr;
    int32_t midiIndex = -1; // -1: the parameter has no slot, and there is no menu

    // The menu only exists for a control that the editor has given a map and one of its slots.
    bool offersMidiLearnMenu() const noexcept;

    // The items for the slot's current value: -1 start; -2 stop; a controller: detach, the
    // controller number (inert) and start again.
    juce::PopupMenu createMidiLearnMenu() const;

    // Shown at the mouse; a result arriving after the control has gone is dropped.
    void showMidiLearnMenu();
    void midiLearnMenuFinished (int result);
    void detachMidiLearn();

protected:
    explicit MidiLearnControl (juce::Component& ownerComponent) : owner (ownerComponent) {}
    ~MidiLearnControl() = default;

    // For mouseDown of the control and its children: the right button opens the menu.
    bool showMidiLearnMenuFor (const juce::MouseEvent& e);

private:
    juce::Component& owner;
};
