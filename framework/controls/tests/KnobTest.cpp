/*
 * Checks LabelKnob bound to ParameterHost's parameters and drawn with LookingFabulous: what its
 * value label shows and in which font as hover comes and goes, how typed text goes through the
 * parameter's own parser and reaches the host as one gesture, how rebinding replaces the
 * parameter, and where the layout puts slider and label. Each test starts from a 100 x 130 knob on
 * "feedback". Hover is driven by setting HoverKnob's flag and then sending a mouse move or exit
 * from the slider.
 */
#include "framework/controls/ControlAssets.h"
#include "framework/controls/LookingFabulous.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/controls/tests/ControlsTestUtil.h"

#include <gtest/gtest.h>

using namespace controls_test;

namespace
{
class KnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with the knob at 100 x 130, bound to "feedback".
        knob.setLookAndFeel (&laf);
        knob.setSize (100, 130);
        knob.attachToParameter (host.state, "feedback");
    }

    // Clears the look and feel so the knob keeps no pointer to laf.
    void TearDown() override { knob.setLookAndFeel (nullptr); }

    void hover (bool over)
    {
        knob.hovered = over;
        if (over)
            knob.mouseMove (mouseEvent (knob, {}, &knob.slider));
        else
            knob.mouseExit (mouseEvent (knob, {}, &knob.slider));
    }

    juce::String labelText() const { return knob.valueLabel.getText(); }

    // Opens the label's editor, types and presses return.
    void type (const juce::String& text)
    {
        knob.valueLabel.showEditor();
        auto* editor = knob.valueLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        // false keeps the typed text, so it is committed as a return key would commit it.
        knob.valueLabel.hideEditor (false);
    }

    // Members go in reverse order, so the knob and its attachment are destroyed before host and
    // laf.
    LookingFabulous laf;
    ParameterHost host;
    HoverKnob knob;
};
} // namespace

TEST_F (KnobTest, LabelShowsTheNameAwayAndTheValueOver)
{
    // Away from the pointer, the label shows the parameter's name in capitals.
    EXPECT_EQ (labelText(), "FEEDBACK");
    const auto nameFont = knob.valueLabel.getFont();
    EXPECT_EQ (nameFont.getTypefaceName(), juce::String (embeddedFontFamily));
    EXPECT_FLOAT_EQ (nameFont.getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (nameFont.getExtraKerningFactor(), 0.2f);
    EXPECT_FLOAT_EQ (nameFont.getHorizontalScale(), 0.86f);
    EXPECT_EQ (knob.valueLabel.findColour (juce::Label::backgroundColourId).getARGB(), 0x00000000u);

    hover (true);
    EXPECT_EQ (labelText(), "25.0 %");
    const auto valueFont = knob.valueLabel.getFont();
    EXPECT_TRUE (valueFont.isBold());
    EXPECT_NE (valueFont.getTypefaceName(), juce::String (embeddedFontFamily));
    // The value font is 0.7 of the name's height: 16.8 for 24.
    EXPECT_FLOAT_EQ (valueFont.getHeight(), 0.7f * 24.0f);

    // A left click shows the bare value, ready for the label's editor.
    knob.mouseDown (mouseEvent (knob, juce::ModifierKeys::leftButtonModifier, &knob.valueLabel));
    // The unit is dropped so the editor opens on a number its parser reads.
    EXPECT_EQ (labelText(), "25.0");

    hover (false);
    EXPECT_EQ (labelText(), "FEEDBACK");

    // Font height and kerning are read at every refresh.
    knob.fontHeight = 30.0f;
    knob.kerning = 0.06f;
    hover (false);
    EXPECT_FLOAT_EQ (knob.valueLabel.getFont().getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (knob.valueLabel.getFont().getExtraKerningFactor(), 0.06f);
    hover (true);
    // 0.7 of the new 30 is 21.
    EXPECT_FLOAT_EQ (knob.valueLabel.getFont().getHeight(), 21.0f);
}

TEST_F (KnobTest, UnitLabelIsJoinedWithOneSpaceWhateverItHolds)
{
    struct Case
    {
        const char* id;
        const char* away;
        const char* over;
    };
    // The text is value, one space, unit: mix's empty unit leaves "0.50 ", spread's single-space
    // unit gives two spaces, time gives "300 ms".
    for (const auto& c : { Case { "mix", "MIX", "0.50 " }, Case { "spread", "SPREAD", "0.25  " },
                           Case { "time", "DELAY TIME", "300 ms" } })
    {
        SCOPED_TRACE (c.id);
        // The same knob is rebound for each case.
        knob.attachToParameter (host.state, c.id);
        hover (false);
        EXPECT_EQ (labelText(), c.away);
        hover (true);
        EXPECT_EQ (labelText(), c.over);
    }
}

TEST_F (KnobTest, LabelStaysPutWhileBeingEdited)
{
    knob.valueLabel.showEditor();
    ASSERT_TRUE (knob.valueLabel.isBeingEdited());
    knob.valueLabel.getCurrentTextEditor()->setText ("12", false);
    // A hover change in either direction leaves the editor and its text alone.
    hover (true);
    hover (false);
    EXPECT_TRUE (knob.valueLabel.isBeingEdited());
    EXPECT_EQ (knob.valueLabel.getCurrentTextEditor()->getText(), "12");
    // true discards the typed text.
    knob.valueLabel.hideEditor (true);
}

TEST_F (KnobTest, TypedTextReachesTheParameterThroughItsOwnParser)
{
    knob.attachToParameter (host.state, "time");
    type ("1.5s"); // only the parameter's parser reads seconds
    runMessageLoop();
    // 1.5 seconds times 1000.
    EXPECT_FLOAT_EQ (host.plainValue ("time"), 1500.0f);
    // The value text comes from the parameter's whole-number text function.
    EXPECT_EQ (knob.valueText, "1500");
    hover (true);
    EXPECT_EQ (labelText(), "1500 ms");

    type ("250");
    runMessageLoop();
    EXPECT_FLOAT_EQ (host.plainValue ("time"), 250.0f);

    // Out of range: the slider keeps it within the parameter's range.
    type ("9000");
    runMessageLoop();
    // 9000 is past the range's end at 2000.
    EXPECT_FLOAT_EQ (host.plainValue ("time"), 2000.0f);
    EXPECT_EQ (knob.valueText, "2000");
}

// A typed value is an edit of its own for the host, as a drag is: touch automation writes it and
// the host's undo takes it as one step. The same value typed again is no edit at all.
TEST_F (KnobTest, TypedValueReachesTheHostAsOneGesture)
{
    knob.attachToParameter (host.state, "time");
    // Made after binding, so the log holds only what typing causes.
    HostEditLog log (host);
    type ("250");
    // No message loop is run: the three calls come during the typing itself.
    EXPECT_EQ (log.lines, (std::vector<std::string> { "begin time", "edit time", "end time" }));
    EXPECT_FLOAT_EQ (host.plainValue ("time"), 250.0f);

    log.lines.clear();
    // 0.25 seconds parses to 250, the value already held.
    type ("0.25s");
    runMessageLoop();
    // The streamed text is built only on failure, so front() is read only when lines exist.
    EXPECT_TRUE (log.lines.empty()) << log.lines.front();
    EXPECT_FLOAT_EQ (host.plainValue ("time"), 250.0f);
}

TEST_F (KnobTest, FollowsItsParameter)
{
    // Sent as 0.625 of 0..100 and shown through oneDecimal as "62.5".
    host.setPlain ("feedback", 62.5f);
    runMessageLoop();
    EXPECT_EQ (knob.valueText, "62.5");
    hover (true);
    EXPECT_EQ (labelText(), "62.5 %");
}

TEST_F (KnobTest, RebindingReplacesNameUnitIdAndValueText)
{
    // Same plain value (25), other text: the value text must still be the new parameter's.
    knob.attachToParameter (host.state, "gain");
    EXPECT_EQ (knob.getComponentID(), "gain");
    EXPECT_EQ (knob.name, "Gain");
    EXPECT_EQ (knob.suffix, "dB");
    // Gain's whole-number text, not feedback's "25.0".
    EXPECT_EQ (knob.valueText, "25");
    EXPECT_EQ (labelText(), "GAIN");

    knob.attachToParameter (host.state, "mix");
    EXPECT_EQ (knob.valueText, "0.50");
    // The slider took mix's 0..1 range.
    EXPECT_EQ (knob.slider.getMaximum(), 1.0);

    // Only the new parameter moves the knob now.
    host.setPlain ("feedback", 80.0f);
    host.setPlain ("mix", 0.75f);
    runMessageLoop();
    EXPECT_EQ (knob.valueText, "0.75");
    // A synchronous notification lets the attachment write mix before the next check.
    knob.slider.setValue (0.2, juce::sendNotificationSync);
    EXPECT_NEAR (host.plainValue ("mix"), 0.2f, 1e-6f);
    // Feedback stays at 80: the old binding no longer writes to it.
    EXPECT_FLOAT_EQ (host.plainValue ("feedback"), 80.0f);
}

TEST_F (KnobTest, LayoutShrinksTheSliderOrTheLabel)
{
    struct Case
    {
        int w, h;
        float fontHeight, sizeAdjust;
        juce::Rectangle<int> slider, label;
    };
    const Case cases[] = {
        { 100, 130, 24.0f, 0.0f, { 0, 0, 100, 100 }, { 0, 106, 100, 24 } },
        { 100, 130, 24.0f, 10.0f, { 5, 5, 90, 90 }, { 0, 106, 100, 24 } },
        { 100, 130, 24.0f, -20.0f, { 0, 0, 100, 100 }, { 10, 106, 80, 24 } },
        { 101, 125, 20.5f, 10.4f, { 5, 5, 91, 91 }, { 0, 105, 101, 20 } },   // s = round(90.6)
        { 101, 125, 20.5f, -10.6f, { 0, 0, 101, 101 }, { 5, 105, 90, 20 } }, // L = round(90.4), x = int(5.5)
        { 100, 110, 24.0f, 0.0f, { 0, 0, 100, 100 }, { 0, 86, 100, 24 } },   // overlapping is allowed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " adjust " + juce::String (c.sizeAdjust));
        knob.fontHeight = c.fontHeight;
        knob.sizeAdjust = c.sizeAdjust;
        // A different size first makes resized run even when a case's size equals the current one.
        knob.setSize (c.w + 1, c.h); // force a resize
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.slider.getBounds(), c.slider);
        EXPECT_EQ (knob.valueLabel.getBounds(), c.label);
        // The label's font takes fontHeight exactly.
        EXPECT_FLOAT_EQ (knob.valueLabel.getFont().getHeight(), c.fontHeight);
    }
}

TEST_F (KnobTest, RotaryRangeAndNoTextBox)
{
    const auto rotary = knob.slider.getRotaryParameters();
    EXPECT_NEAR (rotary.startAngleRadians, 3.6568139f, 1e-5f);
    EXPECT_NEAR (rotary.endAngleRadians, 8.9095564f, 1e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    // No text box; the value label below shows the value.
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (knob.valueLabel.isEditableOnSingleClick());
    EXPECT_FALSE (knob.valueLabel.isEditableOnDoubleClick());
}

TEST_F (KnobTest, EditorIsACentredBandInTheKnobsEditingColours)
{
    knob.valueLabel.showEditor();
    auto* editor = knob.valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ({}, false); // the band without text over it
    const auto image = renderComponent (*editor);
    const auto w = editor->getWidth();
    ASSERT_GT (w, 50);
    const auto y = editor->getHeight() / 2;
    // Pixels a tenth of the width in from either side stay transparent: the band covers only the
    // middle.
    EXPECT_EQ (image.getPixelAt (w / 10, y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (w - 1 - w / 10, y).getAlpha(), 0);
    const auto band = image.getPixelAt (w / 2, y); // the knob's editing background 0x96131415
    EXPECT_EQ (band.getAlpha(), 0x96);
    // A tolerance of 1 allows for rounding when the translucent colour is blended.
    EXPECT_NEAR (band.getRed(), 0x13, 1);
    EXPECT_NEAR (band.getBlue(), 0x15, 1);
    EXPECT_EQ (editor->getJustificationType().getFlags(), juce::Justification::centred);
    knob.valueLabel.hideEditor (true);
}
