/*
 * Tests ComboBoxImproved's menu preparation and its result handling without showing a popup. Each
 * test calls prepareMenuForPopup in place of opening the menu, and itemsOf reads back every item,
 * sub-menus included, keyed by text. The cases check ticks against the current selection, the
 * placeholder row for a menu of separators only, synchronous notification of listeners and
 * onChange when popupMenuFinished receives a choice, and that a result for a destroyed box changes
 * nothing.
 */
#include "framework/controls/ComboBoxImproved.h"

#include <gtest/gtest.h>

namespace
{
struct ItemState
{
    juce::String text;
    bool ticked;
    bool enabled;
};

// Every item of the box's menu, sub-menus included, by its text.
std::map<juce::String, ItemState> itemsOf (juce::ComboBox& box)
{
    // Items that share a text collapse into one entry (the last one met wins), so each test gives
    // every item a distinct text.
    std::map<juce::String, ItemState> items;
    // The true argument makes the iterator descend into sub-menus, so folder contents are checked
    // alongside top-level items.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
    {
        auto& item = it.getItem();
        if (! item.isSeparator)
            items[item.text] = { item.text, item.isTicked, item.isEnabled };
    }
    return items;
}

// gtest builds a fresh fixture for each test, so every test starts with a new, empty box.
class ComboBoxImprovedTest : public ::testing::Test
{
protected:
    // Showing the menu needs a display; the menu's contents are what the popup would show.
    void openAndClose() { box->prepareMenuForPopup(); }

    std::unique_ptr<ComboBoxImproved> box = std::make_unique<ComboBoxImproved>();
};

// Records one "listener" entry per call; one test also appends onChange entries to the same array,
// which makes the order of the two visible.
struct ChangeCounter : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { events.add ("listener"); }
    juce::StringArray events;
};
} // namespace

TEST_F (ComboBoxImprovedTest, TicksSelectedItemAndFolderEntriesThroughSubMenus)
{
    box->addItem ("Preset A", 1);
    box->addItem ("Preset B", 2);

    juce::PopupMenu folder;
    // Each initial tick here is the opposite of the expected result, so every expectation shows
    // the preparation rewriting the tick rather than keeping it.
    folder.addItem (-2, "Folder mark", true, false);
    folder.addItem (-1, "Command", true, true);
    folder.addItem (3, "Preset C", true, true);
    // The sub-menu entry is added ticked with result ID 0, which is why it is expected to stay
    // ticked.
    box->getRootMenu()->addSubMenu ("Folder", folder, true, nullptr, true, 0);

    box->setSelectedId (2, juce::dontSendNotification);
    openAndClose();

    const auto items = itemsOf (*box);
    struct Case { const char* text; bool ticked; };
    for (const auto& c : { Case { "Preset A", false }, Case { "Preset B", true }, Case { "Folder mark", true },
                           Case { "Command", false }, Case { "Preset C", false },
                           Case { "Folder", true } }) // ID 0: the popup leaves it as it was
    {
        SCOPED_TRACE (c.text);
        // Checked first so that the at() call below cannot throw for a missing item.
        ASSERT_EQ (items.count (c.text), 1u);
        EXPECT_EQ (items.at (c.text).ticked, c.ticked);
    }

    // Ticks follow the selection on the next popup.
    box->setSelectedId (1, juce::dontSendNotification);
    openAndClose();
    EXPECT_TRUE (itemsOf (*box).at ("Preset A").ticked);
    EXPECT_FALSE (itemsOf (*box).at ("Preset B").ticked);
    // "Folder mark" (ID -2) is ticked under both selections, unlike the selection-dependent items.
    EXPECT_TRUE (itemsOf (*box).at ("Folder mark").ticked);
}

TEST_F (ComboBoxImprovedTest, MinusOneIsTickedOnlyWhenItIsTheSelection)
{
    box->getRootMenu()->addItem (-1, "Minus one", true, false);
    box->getRootMenu()->addItem (4, "Four", true, true);

    box->setSelectedId (-1, juce::dontSendNotification);
    // Asserted first, so the tick checks below rest on -1 really being the selection.
    ASSERT_EQ (box->getSelectedId(), -1);
    openAndClose();
    EXPECT_TRUE (itemsOf (*box).at ("Minus one").ticked);
    EXPECT_FALSE (itemsOf (*box).at ("Four").ticked);

    box->setSelectedId (4, juce::dontSendNotification);
    openAndClose();
    EXPECT_FALSE (itemsOf (*box).at ("Minus one").ticked);
    EXPECT_TRUE (itemsOf (*box).at ("Four").ticked);
}

TEST_F (ComboBoxImprovedTest, MenuOfSeparatorsGetsOneDisabledNoChoicesRowThatStays)
{
    box->setTextWhenNoChoicesAvailable ("Nothing here");
    box->getRootMenu()->addSeparator();
    box->getRootMenu()->addSeparator();

    // Two separators count as no choices, so the preparation adds exactly one row with the
    // no-choices text, disabled and unticked.
    openAndClose();
    auto items = itemsOf (*box);
    ASSERT_EQ (items.size(), 1u);
    EXPECT_FALSE (items.at ("Nothing here").enabled);
    EXPECT_FALSE (items.at ("Nothing here").ticked);

    // Without the recursive flag only the root menu is walked, which is enough here because the
    // menu has no sub-menus.
    juce::PopupMenu::MenuItemIterator it (*box->getRootMenu());
    int rows = 0, id = 0;
    while (it.next())
        if (! it.getItem().isSeparator)
            ++rows, id = it.getItem().itemID;
    EXPECT_EQ (rows, 1);
    // The added row carries ID 1.
    EXPECT_EQ (id, 1);

    // Now the menu has an item, so a second popup adds no second row.
    openAndClose();
    // A second preparation finds an item now present and adds nothing.
    EXPECT_EQ (itemsOf (*box).size(), 1u);
}

TEST_F (ComboBoxImprovedTest, ChoosingTheSelectedItemNotifiesSynchronously)
{
    box->addItem ("Preset A", 1);
    box->addItem ("Preset B", 2);
    box->setSelectedId (2, juce::dontSendNotification);

    ChangeCounter first, second;
    box->addListener (&first);
    box->addListener (&second);
    int onChangeCalls = 0;
    // onChange writes into first.events, so the expected order below is every listener first, then
    // onChange.
    box->onChange = [&] { ++onChangeCalls; first.events.add ("onChange"); };

    // ID 2 is already selected, yet the listeners and onChange still run, and they run before the
    // call returns.
    ComboBoxImproved::popupMenuFinished (2, box.get());
    EXPECT_EQ (first.events, juce::StringArray ({ "listener", "onChange" }));
    EXPECT_EQ (second.events, juce::StringArray ({ "listener" }));
    EXPECT_EQ (onChangeCalls, 1);
    EXPECT_EQ (box->getSelectedId(), 2);

    ComboBoxImproved::popupMenuFinished (1, box.get());
    EXPECT_EQ (onChangeCalls, 2);
    EXPECT_EQ (box->getSelectedId(), 1);

    // Dismissed: nothing changes, nobody hears of it.
    ComboBoxImproved::popupMenuFinished (0, box.get());
    EXPECT_EQ (onChangeCalls, 2);
    // Two entries: one for choosing 2 and one for choosing 1; the dismissal added none.
    EXPECT_EQ (second.events.size(), 2);
    EXPECT_EQ (box->getSelectedId(), 1);

    // Nor is anything left pending for the message loop to deliver later.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (onChangeCalls, 2);

    // The counters are locals that die before the fixture's box, so they are removed to leave the
    // box no dangling listeners.
    box->removeListener (&first);
    box->removeListener (&second);
}

TEST_F (ComboBoxImprovedTest, ResultForADestroyedBoxIsIgnored)
{
    box->addItem ("Preset A", 1);
    int onChangeCalls = 0;
    box->onChange = [&] { ++onChangeCalls; };
    // A SafePointer turns null when the box is deleted, so the call below receives a null box.
    juce::Component::SafePointer<juce::ComboBox> weak (box.get());
    box.reset();
    ComboBoxImproved::popupMenuFinished (1, weak);
    EXPECT_EQ (onChangeCalls, 0);
}
