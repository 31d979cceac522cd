#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset box. Its popup ticks folder entries (ID -2) as well as the selected item, takes its
// row height from the look-and-feel rather than from the box's text height, and tells its
// listeners about every chosen item, also the one already selected, so that choosing the current
// preset loads it again.
class ComboBoxImproved : public juce::ComboBox
{
public:
    static constexpr int alwaysTickedId = -2;

    ComboBoxImproved();

    void showPopup() override;

    // The first half of showPopup: ticks written into the box's own menu (kept until the next
    // popup or rebuild), or the disabled "no choices" row when it has nothing to choose.
    void prepareMenuForPopup();

    // Completion of the popup: result is the chosen item ID, 0 when the menu was dismissed.
    static void popupMenuFinished (int result, juce::Component::SafePointer<juce::ComboBox> box);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxImproved)
};
