/*
 * Checks LookingFabulous by painting its controls and drawing methods into images: toggle styles
 * chosen by the exact button text, the combo box, popup menu rows and separators, tooltips, the
 * rotary knob with its image and pointer bar, the text editor band, caption-font labels, and how
 * long the shared instance lives. Most checks compare pixels with a picture drawn independently by
 * plain Graphics calls, by LookAndFeel_V4, or by the knob image alone. Each component is given the
 * look before painting and has it cleared before it is destroyed.
 */
#include "framework/controls/ControlAssets.h"
#include "framework/controls/LookingFabulous.h"
#include "framework/controls/tests/ControlsTestUtil.h"

#include <gtest/gtest.h>

using namespace controls_test;

namespace
{
// The button is local; its look is cleared before it goes out of scope.
juce::Image renderToggle (juce::LookAndFeel& laf, const juce::String& text, bool on, int w = 50, int h = 50)
{
    juce::ToggleButton button (text);
    button.setLookAndFeel (&laf);
    button.setSize (w, h);
    button.setToggleState (on, juce::dontSendNotification);
    auto image = renderComponent (button);
    button.setLookAndFeel (nullptr);
    return image;
}

// An exact ARGB match with no tolerance, so the checks pick pixels away from antialiased edges.
bool isColour (juce::Colour c, juce::uint32 argb) { return c.getARGB() == argb; }
} // namespace

TEST (LookingFabulousTest, EmbeddedFontIsTheCaptionFamily)
{
    const auto& font = getKnobFont();
    // Prints the family and style, so a run shows which face the embedded font gave.
    std::cout << "embedded font: family \"" << font.getTypefaceName() << "\", style \""
              << font.getTypefaceStyle() << "\"\n";
    EXPECT_EQ (font.getTypefaceName(), juce::String (embeddedFontFamily));
    EXPECT_EQ (font.getTypefaceStyle(), "Heavy");
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 0.86f);
}

TEST (LookingFabulousTest, ToggleStylesFollowTheExactButtonText)
{
    LookingFabulous laf;
    struct Case
    {
        const char* text;
        bool on;
        juce::uint32 centre; // 0: nothing drawn anywhere
        bool lamp;           // round lamp with a black ring, else a square panel
    };
    const Case cases[] = {
        { "bypass", false, 0xffff0000, true }, { "bypass", true, 0xff555555, true },
        { "red", true, 0xffff0000, true },     { "red", false, 0xff555555, true },
        { "white", true, 0xffffffff, true },   { "white", false, 0xff555555, true },
        { "browse", true, 0xff000000, false }, { "browse", false, 0xff141514, false },
        { "expert", true, 0, false },          { "expert", false, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.on ? " on" : " off"));
        const auto image = renderToggle (laf, c.text, c.on);

        // A zero centre marks "expert", which draws nothing on or off.
        if (c.centre == 0)
        {
            EXPECT_TRUE (isTransparent (image, image.getBounds()));
            continue;
        }

        // The middle of the 50 x 50 button.
        EXPECT_TRUE (isColour (image.getPixelAt (25, 25), c.centre));
        if (c.lamp)
        {
            // e = 10: ellipse (5, 5, 40, 40) with a 10-pixel ring over radii 15..25.
            EXPECT_TRUE (isColour (image.getPixelAt (25, 4), 0xff000000));
            EXPECT_TRUE (isColour (image.getPixelAt (25, 9), 0xff000000));
            EXPECT_TRUE (isColour (image.getPixelAt (25, 11), c.centre));
            EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
        }
        else
        {
            // e = 50 / 18: rect (1.39, 1.39, 47.2, 47.2) framed 2.78 wide on its inside.
            EXPECT_EQ (image.getPixelAt (0, 25).getAlpha(), 0);
            EXPECT_TRUE (isColour (image.getPixelAt (2, 25), 0xff000000));
            EXPECT_TRUE (isColour (image.getPixelAt (25, 46), 0xff000000));
            EXPECT_TRUE (isColour (image.getPixelAt (5, 5), c.centre));
        }
    }
}

TEST (LookingFabulousTest, OtherButtonTextsGetTheTickBoxWithTheirText)
{
    LookingFabulous laf;
    juce::LookAndFeel_V4 base;

    // These differ from the styled texts only in case, or not at all, so the style is picked by
    // exact, case-sensitive text.
    for (const char* text : { "Bypass", "White", "RED", "Stereo" })
        for (bool on : { false, true })
        {
            SCOPED_TRACE (juce::String (text) + (on ? " on" : " off"));
            const auto ours = renderToggle (laf, text, on, 120, 30);
            EXPECT_TRUE (samePixels (ours, renderToggle (base, text, on, 120, 30)));
            // x 30..120 is where the text goes, right of the tick box.
            EXPECT_FALSE (isTransparent (ours, { 30, 0, 90, 30 })); // the text is drawn
        }
}

TEST (LookingFabulousTest, ComboBoxShowsOnlyItsText)
{
    LookingFabulous laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (240, 40);
    box.addItem ("Preset", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    const auto image = renderComponent (box);
    box.setLookAndFeel (nullptr);

    // No background, outline or arrow (which sits at x 213..227 round the middle row).
    EXPECT_TRUE (isTransparent (image, { 0, 0, 240, 2 }));
    EXPECT_TRUE (isTransparent (image, { 0, 38, 240, 2 }));
    EXPECT_TRUE (isTransparent (image, { 0, 0, 2, 40 }));
    // The right 60 pixels cover the arrow's place.
    EXPECT_TRUE (isTransparent (image, { 180, 0, 60, 40 }));

    // The text, white, centred in a font of 0.6 of the box's height.
    juce::Rectangle<int> ink;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
                EXPECT_GT (image.getPixelAt (x, y).getBrightness(), 0.8f);
            }
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 120, 3);
    EXPECT_NEAR (ink.getCentreY(), 20, 3);
    // 0.6 of the box's 40-pixel height.
    EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight(), 24.0f);
}

TEST (LookingFabulousTest, PopupMenuRowsAllowFontsUpToNineTenthsOfTheRow)
{
    // A look whose menu font is too big for any row: the row's limit decides the height.
    struct HugeMenuFont : LookingFabulous
    {
        juce::Font getPopupMenuFont() override { return juce::Font (40.0f); }
    } laf;

    const juce::String text ("HHHH");
    // A 22-pixel row drawn with the look's 40-pixel menu font.
    const auto item = render (400, 22, [&] (juce::Graphics& g)
                              { laf.drawPopupMenuItem (g, { 0, 0, 400, 22 }, false, true, false, false, false, text, {}, nullptr, nullptr); });
    // The same text drawn at a given height in a 40-high image, tall enough not to cut the glyphs.
    const auto inkAt = [&] (float height)
    {
        return inkOf (render (400, 40, [&] (juce::Graphics& g)
                              {
                                  g.setColour (juce::Colours::white);
                                  g.setFont (juce::Font (height));
                                  g.drawFittedText (text, { 0, 0, 400, 40 }, juce::Justification::centredLeft, 1);
                              }));
    };

    // Row 22 -> 20 after the 1-pixel inset -> fonts up to 18 (the base look stops at 20 / 1.3).
    EXPECT_NEAR (inkOf (item) / inkAt (18.0f), 1.0, 0.04);
    // 20 / 1.3 is about 15.4; (18 / 15.4) squared is about 1.37, well above 1.2.
    EXPECT_GT (inkOf (item) / inkAt (20.0f / 1.3f), 1.2);
}

TEST (LookingFabulousTest, ColumnSeparatorIsATenPixelInvisibleGap)
{
    LookingFabulous laf;
    // Empty options.
    EXPECT_EQ (laf.getPopupMenuColumnSeparatorWidthWithOptions ({}), 10);
    const auto image = render (10, 100, [&] (juce::Graphics& g)
                               { laf.drawPopupMenuColumnSeparatorWithOptions (g, { 0, 0, 10, 100 }, {}); });
    EXPECT_TRUE (isTransparent (image, image.getBounds()));
}

TEST (LookingFabulousTest, TooltipBoundsSitAwayFromTheParentCentreAndInsideIt)
{
    LookingFabulous laf;
    const juce::String tip ("Feedback of the delay line");
    const auto layout = layoutTooltipText (tip, juce::Colours::black);
    // The tooltip is the text layout plus 30 across and 20 down.
    const auto w = (int) (layout.getWidth() + 30.0f);
    const auto h = (int) (layout.getHeight() + 20.0f);
    const juce::Rectangle<int> parent (0, 0, 1200, 800);

    struct Case
    {
        juce::Point<int> point;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { { 900, 600 }, { 900 - w - 12, 600 - h - 6 } }, // right of and below the centre: up and left
        { { 300, 200 }, { 324, 206 } },                  // left and above: down and right
        { { 600, 400 }, { 624, 406 } },                  // exactly on the centre counts as left and above
        { { 1190, 790 }, { 1190 - w - 12, 790 - h - 6 } },
        { { 1190, 10 }, { 1190 - w - 12, 16 } },
        { { 10, 790 }, { 34, 790 - h - 6 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.point.toString());
        // The expected box is clamped into the parent before comparing.
        const auto expected = juce::Rectangle<int> (c.expected.x, c.expected.y, w, h).constrainedWithin (parent);
        EXPECT_EQ (laf.getTooltipBounds (tip, c.point, parent), expected);
    }

    // Clamped into a small parent area.
    const juce::Rectangle<int> small (100, 100, 200, 100);
    const auto bounds = laf.getTooltipBounds (tip, { 120, 110 }, small);
    // The box fits in the small area unless it is wider than the area itself.
    EXPECT_TRUE (small.contains (bounds) || bounds.getWidth() > small.getWidth());
    // Its right edge is the point plus 24 plus w, unless that passes the area's right at 300.
    EXPECT_EQ (bounds.getRight(), juce::jmin (small.getRight(), 120 + 24 + w));
}

TEST (LookingFabulousTest, TooltipTextIsBoldEighteenBalancedWithinFourHundred)
{
    const auto shortLayout = layoutTooltipText ("Mix", juce::Colours::red);
    ASSERT_EQ (shortLayout.getNumLines(), 1);
    // The first run of the one line carries the font and colour.
    const auto& run = *shortLayout.getLine (0).runs.getFirst();
    EXPECT_FLOAT_EQ (run.font.getHeight(), 18.0f);
    EXPECT_TRUE (run.font.isBold());
    EXPECT_EQ (run.colour, juce::Colours::red);

    const juce::String longTip ("Sets how much of the delayed signal is fed back into the line, "
                                "from a single echo up to a long, slowly decaying tail of repeats");
    const auto layout = layoutTooltipText (longTip, juce::Colours::white);
    EXPECT_GT (layout.getNumLines(), 1);
    // The long text wraps into lines no wider than 400.
    EXPECT_LE (layout.getWidth(), 400.0f);
    // Balanced: the last line is not a short remainder.
    const auto& lines = layout;
    const auto lastWidth = lines.getLine (lines.getNumLines() - 1).getLineBoundsX().getLength();
    // The last line is at least 0.6 of the first line's width.
    EXPECT_GT (lastWidth, 0.6f * lines.getLine (0).getLineBoundsX().getLength());
}

TEST (LookingFabulousTest, TooltipIsSquareWithTheLooksColours)
{
    LookingFabulous laf;
    laf.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xff00ff00));
    const auto image = render (120, 40, [&] (juce::Graphics& g) { laf.drawTooltip (g, "Tip", 120, 40); });
    // Square: the very corner pixels are the outline's colour, with no rounding leaving them
    // clear.
    EXPECT_EQ (image.getPixelAt (0, 0), laf.findColour (juce::TooltipWindow::outlineColourId));
    EXPECT_EQ (image.getPixelAt (119, 39), laf.findColour (juce::TooltipWindow::outlineColourId));
    // Three pixels in is inside the outline.
    EXPECT_EQ (image.getPixelAt (3, 3), laf.findColour (juce::TooltipWindow::backgroundColourId));
}

//==============================================================================
namespace
{
juce::Image renderKnob (LookingFabulous& laf, int size, float angle)
{
    juce::Slider slider;
    slider.setSize (size, size);
    return render (size, size, [&] (juce::Graphics& g)
                   { laf.drawRotarySlider (g, 0, 0, size, size, 0.0f, angle, angle + 1.0f, slider); });
}

juce::Image renderKnobImageOnly (int canvas, int side)
{
    return render (canvas, canvas, [&] (juce::Graphics& g)
                   { g.drawImage (getKnobImage(), 0, 0, side, side, 0, 0, knobImageSize, knobImageSize); });
}

bool isWhite (juce::Colour c) { return c.getARGB() == 0xffffffff; }
} // namespace

TEST (LookingFabulousTest, KnobPointerBarGeometryAt140Pixels)
{
    // m = 40, ir = 50, k = 12.25: a bar 140 / 18 = 7.78 wide from 37.75 to 50 pixels out.
    LookingFabulous laf;
    // The whole 140-pixel knob image, for comparing pixels away from the bar.
    const auto reference = renderKnobImageOnly (140, 140);

    // Three angles on the axes, and 2 radians, which is on none.
    for (const auto angle : { 0.0f, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi, 2.0f })
    {
        SCOPED_TRACE (angle);
        const auto image = renderKnob (laf, 140, angle);
        // The pixel holding the point `along` out from the centre towards the pointer, `across` to its side.
        const auto at = [&] (float along, float across)
        {
            // Angles turn clockwise from straight up: `along` runs (sin, -cos) in screen
            // coordinates, `across` runs (cos, sin) at right angles to it.
            const auto x = 70.0f + along * std::sin (angle) + across * std::cos (angle);
            const auto y = 70.0f - along * std::cos (angle) + across * std::sin (angle);
            // floor gives the pixel containing the point.
            return juce::Point<int> ((int) std::floor (x), (int) std::floor (y));
        };
        const bool axisAligned = angle != 2.0f;

        // Pixels wholly inside the bar (|across| < 3.89, 37.75 < along < 50) are white.
        for (float along = 39.5f; along <= 48.5f; along += 1.0f)
            for (float across = axisAligned ? -2.5f : -1.5f; across <= (axisAligned ? 2.5f : 1.5f); across += 1.0f)
            {
                const auto p = at (along, across);
                EXPECT_TRUE (isWhite (image.getPixelAt (p.x, p.y))) << "along " << along << " across " << across;
            }

        // Pixels wholly outside it show the knob image untouched.
        for (const auto p : { at (35.5f, 0.0f), at (52.5f, 0.0f), at (44.0f, 5.5f), at (44.0f, -5.5f), at (20.0f, 0.0f),
                              at (-44.0f, 0.0f) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y), reference.getPixelAt (p.x, p.y)) << p.toString();
    }
}

TEST (LookingFabulousTest, OddKnobWidthDrawsTheImageAtTheIntegerHalf)
{
    // 101 wide: r = 50, the image covers (0, 0, 100, 100); away from the pointer nothing else differs.
    LookingFabulous laf;
    const auto image = renderKnob (laf, 101, 0.0f);
    // The image at 100, the integer half of 101 times two, and at the full 101 for contrast.
    const auto reference = renderKnobImageOnly (101, 100);
    const auto wider = renderKnobImageOnly (101, 101);

    int differences = 0, differencesFromWider = 0;
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
        {
            // Skips the pointer: columns within 5 of the centre 50.5, in the top half.
            if (std::abs ((float) x + 0.5f - 50.5f) < 5.0f && y < 50) // the pointer, straight up
                continue;
            differences += image.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;
            differencesFromWider += image.getPixelAt (x, y) != wider.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (differences, 0);
    // More than 100 pixels differ from the 101-wide picture, so a match with the 100-wide one is
    // not by chance.
    EXPECT_GT (differencesFromWider, 100);
}

TEST (LookingFabulousTest, SliderTextBoxColours)
{
    LookingFabulous laf;
    juce::Slider slider;
    // The new label is owned here and deleted when the test ends.
    std::unique_ptr<juce::Label> box (laf.createSliderTextBox (slider));
    struct Case { int id; juce::uint32 argb; };
    for (const auto& c : { Case { juce::Label::outlineColourId, 0x00000000 }, Case { juce::Label::backgroundColourId, 0xffff0000 },
                           Case { juce::Label::textWhenEditingColourId, 0xffffffff },
                           Case { juce::Label::backgroundWhenEditingColourId, 0xff131415 },
                           Case { juce::Label::outlineWhenEditingColourId, 0xffccd3d9 } })
        EXPECT_EQ (box->findColour (c.id).getARGB(), c.argb) << c.id;
}

//==============================================================================
TEST (LookingFabulousTest, CaptionFontLabelsGetTheCaptionTextArea)
{
    // Only the exact caption font gets the caption's text area; a lower-case family, the family
    // with " Heavy" added, and the default font get the label's ordinary border.
    LookingFabulous laf;
    const juce::String text ("FEEDBACK");

    struct Case
    {
        juce::Font font;
        bool captionArea;
    };
    auto caption = getKnobFont();
    caption.setHeight (24.0f);
    const Case cases[] = {
        { caption, true },
        { juce::Font (juce::String (embeddedFontFamily).toLowerCase(), 24.0f, juce::Font::plain), false },
        { juce::Font (juce::String (embeddedFontFamily) + " Heavy", 24.0f, juce::Font::plain), false },
        { juce::Font (24.0f), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.font.getTypefaceName());
        juce::Label label;
        label.setLookAndFeel (&laf);
        label.setSize (200, 32);
        label.setFont (c.font);
        label.setJustificationType (juce::Justification::topLeft);
        label.setText (text, juce::dontSendNotification);
        const auto image = renderComponent (label);

        // Height 32: top round(4), left round(8), nothing at the bottom and right.
        const auto area = c.captionArea ? juce::Rectangle<int> (8, 4, 192, 28)
                                        : label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto expected = render (200, 32, [&] (juce::Graphics& g)
                                      {
                                          g.setColour (juce::Colours::black);
                                          g.setFont (c.font);
                                          g.drawFittedText (text, area, juce::Justification::topLeft,
                                                            juce::jmax (1, (int) ((float) area.getHeight() / c.font.getHeight())),
                                                            label.getMinimumHorizontalScale());
                                      });
        EXPECT_TRUE (samePixels (image, expected));
        label.setLookAndFeel (nullptr);
    }
}

TEST (LookingFabulousTest, TextEditorIsACentredBandOverTheMiddleSixtyPercent)
{
    LookingFabulous laf;
    juce::TextEditor editor;
    editor.setLookAndFeel (&laf);
    editor.setSize (100, 30);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff203040));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00ff00));
    editor.setIndents (4, 6);

    const auto image = render (100, 30, [&] (juce::Graphics& g)
                               {
                                   laf.fillTextEditorBackground (g, 100, 30, editor);
                                   laf.drawTextEditorOutline (g, 100, 30, editor);
                               });
    // x 10 and x 90 lie outside the middle 60 percent, x 20..80.
    EXPECT_EQ (image.getPixelAt (10, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (90, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 15).getARGB(), 0xff203040);
    // x 20 and x 79 are the band's 1-pixel outline, x 21 its background.
    EXPECT_EQ (image.getPixelAt (20, 15).getARGB(), 0xff00ff00); // 1-pixel outline, unfocused
    EXPECT_EQ (image.getPixelAt (79, 15).getARGB(), 0xff00ff00);
    EXPECT_EQ (image.getPixelAt (21, 15).getARGB(), 0xff203040);
    EXPECT_EQ (editor.getJustificationType().getFlags(), juce::Justification::centred);
    // The look clears the indents set above to 0.
    EXPECT_EQ (editor.getLeftIndent(), 0);
    EXPECT_EQ (editor.getTopIndent(), 0);
    editor.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (LookingFabulousTest, SharedInstanceLivesAsLongAsAnyHolder)
{
    auto first = getSharedLookAndFeel();
    auto second = getSharedLookAndFeel();
    ASSERT_NE (first, nullptr);
    // Both calls give the same instance.
    EXPECT_EQ (first.get(), second.get());

    // A weak reference notices when the look is deleted.
    juce::WeakReference<juce::LookAndFeel> watch (first.get());
    first.reset();
    EXPECT_NE (watch.get(), nullptr); // the second holder keeps it
    EXPECT_EQ (getSharedLookAndFeel().get(), second.get());

    second.reset();
    EXPECT_EQ (watch.get(), nullptr); // released with the last holder

    auto third = getSharedLookAndFeel();
    ASSERT_NE (third, nullptr);
    // The function keeps no strong reference of its own: this holder is the only one.
    EXPECT_EQ (third.use_count(), 1);
    juce::WeakReference<juce::LookAndFeel> watchThird (third.get());
    third.reset();
    // Releasing the sole holder deletes the new instance as well.
    EXPECT_EQ (watchThird.get(), nullptr);
}
