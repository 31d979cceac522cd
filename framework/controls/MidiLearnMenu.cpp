/*
 * Builds the MIDI-learn popup from the control's slot in the learn map and acts on the chosen
 * item. Each entry point first checks offersMidiLearnMenu, so a control without a map or a valid
 * slot gets an empty menu and ignores results.
 */
#include "framework/controls/MidiLearnMenu.h"

bool MidiLearnControl::offersMidiLearnMenu() const noexcept
{
    return midiMap != nullptr && midiIndex >= 0 && midiMap->isValidSlot (midiIndex);
}

juce::PopupMenu MidiLearnControl::createMidiLearnMenu() const
{
    juce::PopupMenu menu;

    if (! offersMidiLearnMenu())
        return menu;

    const auto value = midiMap->get (midiIndex);

    // A negative value other than the two markers gives an empty menu.
    if (value == MidiLearnMap::unassigned)
    {
        menu.addItem (startLearnItem, "Start MIDI Learn...");
    }
    else if (value == MidiLearnMap::learning)
    {
        menu.addItem (stopLearnItem, "Stop MIDI Learn...");
    }
    else if (value >= 0)
    {
        menu.addItem (detachItem, "Detach from MIDI Automation...");
        // midiLearnMenuFinished ignores this item's ID, so choosing the controller line does
        // nothing.
        menu.addItem (controllerItem, "Midi Controller: " + juce::String (value));
        menu.addItem (startLearnItem, "Start MIDI Learn...");
    }

    return menu;
}

void MidiLearnControl::showMidiLearnMenu()
{
    createMidiLearnMenu().showMenuAsync (juce::PopupMenu::Options(),
                                         [this, alive = juce::Component::SafePointer<juce::Component> (&owner)] (int result)
                                         {
                                             // The owner is checked because this object lives
                                             // inside that component and has no safe pointer of
                                             // its own.
                                             if (alive != nullptr)
                                                 midiLearnMenuFinished (result);
                                         });
}

void MidiLearnControl::midiLearnMenuFinished (int result)
{
    // Checked again because the map or the slot may have changed while the menu was open.
    if (! offersMidiLearnMenu())
        return;

    switch (result)
    {
        case startLearnItem:
            midiMap->startLearning (midiIndex); // the processor takes the next controller
            break;
        case stopLearnItem:
        case detachItem:
            detachMidiLearn();
            break;
        default:
            break;
    }
}

void MidiLearnControl::detachMidiLearn()
{
    if (! offersMidiLearnMenu())
        return;

    midiMap->detach (midiIndex); // marks the map for writing, so the detach sticks
}

bool MidiLearnControl::showMidiLearnMenuFor (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() || ! offersMidiLearnMenu())
        return false;

    showMidiLearnMenu();
    return true;
}
