#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// JUCE's dark V4 look, kept as it is.
class LookingGood : public juce::LookAndFeel_V4
{
};

// The one look of every product editor: knob image with a white pointer bar, toggles styled by
// their button text, chrome-less combo boxes, roomier menus, captions in the embedded font, a
// centred band for label editing and large square tooltips.
class LookingFabulous : public LookingGood
{
public:
    LookingFabulous();

    // Button
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    // TextEditor
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // PopupMenu
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    void drawPopupMenuColumnSeparatorWithOptions (juce::Graphics&, const juce::Rectangle<int>& bounds,
                                                  const juce::PopupMenu::Options&) override;
    int getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&) override;

    // ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Label
    void drawLabel (juce::Graphics&, juce::Label&) override;
    // The glyphs drawLabel draws for a label's text, in the label's own coordinates: where its text
    // lies, measured with its font (squeezed or cut as drawFittedText would when it does not fit).
    juce::GlyphArrangement layOutLabelText (juce::Label&);

    // Slider
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Button texts that choose a toggle's style; any other text gives the tick box.
    struct ToggleStyle
    {
        static constexpr const char* bypass = "bypass"; // red when off
        static constexpr const char* red = "red";
        static constexpr const char* white = "white";
        static constexpr const char* browse = "browse";
        static constexpr const char* expert = "expert"; // invisible
    };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookingFabulous)
};

// The instance shared by every open editor of this plug-in file; created on first use and
// destroyed with the last holder. Message thread.
std::shared_ptr<LookingFabulous> getSharedLookAndFeel();

// The layout both tooltip operations use: bold 18-pixel text, centred, balanced lines up to 400 wide.
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);
