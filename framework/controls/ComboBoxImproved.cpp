#include "framework/controls/ComboBoxImproved.h"

ComboBoxImproved::ComboBoxImproved() : juce::ComboBox (juce::String())
{
}

void ComboBoxImproved::prepareMenuForPopup()
{
    // The box's own menu, edited in place.
    auto& menu = *getRootMenu();

    if (menu.getNumItems() > 0) // counts everything but separators
    {
        const auto selectedId = getSelectedId();

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            auto& item = it.getItem();

            if (item.itemID != 0)
            {
                item.isTicked = (item.itemID == selectedId);

                if (item.itemID == alwaysTickedId)
                    item.isTicked = true;
            }
        }
    }
    else
    {
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }
}

void ComboBoxImproved::showPopup()
{
    prepareMenuForPopup();

    auto& menu = *getRootMenu();
    auto& lf = getLookAndFeel();

    // An empty label gives a standard item height of 0, so rows take the look-and-feel's ideal
    // height instead of the height of the box's text.
    juce::Label heightSource;
    auto options = lf.getOptionsForComboBoxPopupMenu (*this, heightSource);

    // No look-and-feel of its own: the menu draws with the default one, which the editors set.
    menu.showMenuAsync (options, [box = juce::Component::SafePointer<juce::ComboBox> (this)] (int result)
                        {
                            popupMenuFinished (result, box);
                        });
}

void ComboBoxImproved::popupMenuFinished (int result, juce::Component::SafePointer<juce::ComboBox> box)
{
    if (box == nullptr)
        return;

    box->hidePopup();

    if (result != 0)
    {
        box->setSelectedId (result, juce::dontSendNotification);
        // Delivered at once and whether or not the selection changed: re-choosing the current
        // preset must reach the listeners.
        box->handleAsyncUpdate();
    }
}
