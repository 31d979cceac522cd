/*
 * Tests the MIDI-learn menu that LabelKnob, QuibbToggle and QuibbButtonGate share through
 * MidiLearnControl, and QuibbToggle's binding to a parameter. The menu tests point each control at
 * slot 1 of a three-slot MidiLearnMap, then check that the menu's items follow the value stored in
 * that slot, that each menu result rewrites only that slot and sets the map's dirty flag as a
 * table says, and that a control with no map or an index outside the map offers no menu and
 * changes nothing. The toggle tests check both directions of the binding, that rebinding keeps the
 * button text, and that only a left click flips it.
 */
#include "framework/controls/LookingFabulous.h"
#include "framework/controls/QuibbButton.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/controls/tests/ControlsTestUtil.h"

#include <gtest/gtest.h>

using namespace controls_test;

namespace
{
struct Item
{
    int id;
    juce::String text;
    // Equality and the PrintTo below let gtest compare whole item lists and print an item that
    // differs.
    bool operator== (const Item& other) const { return id == other.id && text == other.text; }
};

// Flattens the menu's top-level items into id and text pairs in order; each item must also be
// enabled and unticked, so no case has to list those.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        items.push_back ({ item.itemID, item.text });
    }
    return items;
}

void PrintTo (const Item& item, std::ostream* os) { *os << item.id << " \"" << item.text << "\""; }

// The fixed items with their result ids; the id 6 item naming a controller is built per case.
const Item start { 1, "Start MIDI Learn..." };
const Item stop { 2, "Stop MIDI Learn..." };
const Item detach { 3, "Detach from MIDI Automation..." };

// The knob, the toggle and the gate button share one menu; every case runs on each.
class MidiLearnMenuTest : public ::testing::Test
{
protected:
    // Three slots with every control on slot 1, so slots 0 and 2 are neighbours on which any stray
    // write shows.
    MidiLearnMenuTest()
    {
        for (int i = 0; i < 3; ++i)
            map.addSlot();
        controls = { &knob, &toggle, &gate };
        for (auto* control : controls)
        {
            control->midiMap = &map;
            control->midiIndex = 1;
        }
    }

    MidiLearnMap map;
    LabelKnob knob;
    QuibbToggle toggle;
    QuibbButtonGate gate;
    std::vector<MidiLearnControl*> controls;
};
} // namespace

TEST_F (MidiLearnMenuTest, ItemsFollowTheSlotValue)
{
    struct Case
    {
        int32_t slot;
        std::vector<Item> items;
    };
    // -1 offers only Start and -2 only Stop; a controller number offers Detach, an item 6 naming
    // it, then Start, with 0 and 127 at the two ends; -3 gives an empty menu.
    const Case cases[] = {
        { -1, { start } },
        { -2, { stop } },
        { 7, { detach, { 6, "Midi Controller: 7" }, start } },
        { 0, { detach, { 6, "Midi Controller: 0" }, start } },
        { 127, { detach, { 6, "Midi Controller: 127" }, start } },
        { -3, {} },
    };
    for (auto* control : controls)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.slot);
            map.set (1, c.slot);
            EXPECT_EQ (itemsOf (control->createMidiLearnMenu()), c.items);
        }
}

TEST_F (MidiLearnMenuTest, ResultsWriteOnlyTheControlsSlot)
{
    struct Case
    {
        int32_t before;
        int result;
        int32_t after;
        bool dirty; // a detach is written back even if nothing is learnt afterwards
    };
    // Start (1) sets -2 from any value; Stop (2) and Detach (3) set -1 and mark the map dirty; the
    // controller item (6), a dismissed menu (0) and an unknown id (4) leave the slot as it was.
    const Case cases[] = {
        { -1, 1, -2, false }, { -2, 2, -1, true }, { 7, 3, -1, true }, { 7, 6, 7, false },
        { 7, 1, -2, false },  { 7, 0, 7, false },  { -1, 0, -1, false }, { -1, 4, -1, false },
    };
    for (auto* control : controls)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.before) + " result " + juce::String (c.result));
            // The neighbours and the dirty flag are reset before each call, so every case starts
            // from the same map.
            map.set (0, 11);
            map.set (1, c.before);
            map.set (2, 12);
            map.dirty = false;
            control->midiLearnMenuFinished (c.result);
            EXPECT_EQ (map.get (1), c.after);
            EXPECT_EQ (map.dirty.load(), c.dirty);
            EXPECT_EQ (map.get (0), 11);
            EXPECT_EQ (map.get (2), 12);
        }
}

TEST_F (MidiLearnMenuTest, NoMenuWithoutAMapOrAValidSlot)
{
    // Slot 0 holds a known value, and every call below must leave it as it is.
    map.set (0, 5);
    struct Case
    {
        bool withMap;
        int32_t index;
    };
    // Index -1 and index 3 fall outside the three slots; index 0 is valid but no map is set.
    for (auto* control : controls)
        for (const auto& c : { Case { true, -1 }, Case { true, 3 }, Case { false, 0 } })
        {
            control->midiMap = c.withMap ? &map : nullptr;
            control->midiIndex = c.index;
            EXPECT_FALSE (control->offersMidiLearnMenu());
            EXPECT_TRUE (itemsOf (control->createMidiLearnMenu()).empty());
            // Results and detach are called anyway and must change nothing.
            control->midiLearnMenuFinished (1);
            control->detachMidiLearn();
            EXPECT_EQ (map.get (0), 5);
        }
}

//==============================================================================
namespace
{
class ToggleTest : public ::testing::Test
{
protected:
    ToggleTest()
    {
        // A 40x40 toggle with the text "white", bound to "bypass", which starts at 0.
        toggle.setSize (40, 40);
        toggle.button.setButtonText ("white");
        toggle.attachToParameter (host.state, "bypass");
    }

    ParameterHost host;
    QuibbToggle toggle;
};
} // namespace

TEST_F (ToggleTest, BindsTheButtonToTheParameterBothWays)
{
    // The name and the component ID come from the parameter.
    EXPECT_EQ (toggle.getName(), "Bypass");
    EXPECT_EQ (toggle.getComponentID(), "bypass");
    EXPECT_EQ (toggle.button.getBounds(), juce::Rectangle<int> (0, 0, 40, 40));
    EXPECT_FALSE (toggle.button.getToggleState());

    // Host to button takes a run of the message loop; button to host, with a synchronous
    // notification, takes none.
    host.setPlain ("bypass", 1.0f);
    runMessageLoop();
    EXPECT_TRUE (toggle.button.getToggleState());

    toggle.button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.plainValue ("bypass"), 0.0f);
}

TEST_F (ToggleTest, RebindingKeepsTheStyleText)
{
    // Name, ID and state follow the new parameter while the text stays; the later change reaches
    // only "sync", and "bypass" stays at 0.
    toggle.attachToParameter (host.state, "sync");
    EXPECT_EQ (toggle.getName(), "Sync");
    EXPECT_EQ (toggle.getComponentID(), "sync");
    EXPECT_EQ (toggle.button.getButtonText(), "white");
    EXPECT_TRUE (toggle.button.getToggleState()); // sync defaults to on

    toggle.button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.plainValue ("sync"), 0.0f);
    EXPECT_FLOAT_EQ (host.plainValue ("bypass"), 0.0f);
}

TEST_F (ToggleTest, ARightClickDoesNotFlipTheButton)
{
    // Press and release on the button, as the mouse would deliver them (no menu: no slot).
    const auto press = [&] (juce::ModifierKeys mods)
    {
        // The event is addressed to the button; the toggle also gets the mouseDown, so its own
        // handling runs, and with no slot set no menu opens.
        const auto e = mouseEvent (toggle, mods, &toggle.button);
        juce::Component& button = toggle.button;
        button.mouseDown (e);
        toggle.mouseDown (e);
        button.mouseUp (e.withNewPosition (juce::Point<float> (3.0f, 3.0f)));
    };

    press (juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (toggle.button.getToggleState());
    EXPECT_FLOAT_EQ (host.plainValue ("bypass"), 0.0f);

    // After the right click changed nothing, a left click turns the toggle and its parameter on.
    press (juce::ModifierKeys::leftButtonModifier);
    runMessageLoop();
    EXPECT_TRUE (toggle.button.getToggleState());
    EXPECT_FLOAT_EQ (host.plainValue ("bypass"), 1.0f);
}
