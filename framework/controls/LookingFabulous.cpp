/*
 * Draws the editors' controls on top of JUCE's dark V4 look. Toggle buttons pick a lamp, a panel
 * or the base tick box from their text. Editors inside labels get a centred background band with
 * an outline drawn over that same band, while editors in alert windows keep a plain field. Labels
 * draw through layOutLabelText, so their glyph positions can also be measured outside painting,
 * and tooltips are sized and drawn through the same layoutTooltipText. One instance is handed out
 * through getSharedLookAndFeel, which keeps only a weak reference and builds a new look once every
 * holder has let go.
 */
#include "framework/controls/LookingFabulous.h"

#include "framework/controls/ControlAssets.h"

namespace
{
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 black = 0xff000000;
constexpr juce::uint32 red = 0xffff0000;
constexpr juce::uint32 unlitGrey = 0xff555555;
constexpr juce::uint32 transparent = 0x00000000;

// A filled ellipse inside a black ring whose stroke is a fifth of the width; the rectangle is
// inset by half a stroke on each side, so the ring stays inside the button. For a 20 x 20 button
// the stroke is 4 and the ellipse spans 2 to 18.
void drawLamp (juce::Graphics& g, juce::ToggleButton& button, juce::uint32 fill)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto e = w / 5.0f;
    const juce::Rectangle<float> r (e / 2.0f, e / 2.0f, w - e, h - e);

    g.setColour (juce::Colour (fill));
    g.fillEllipse (r);
    g.setColour (juce::Colour (black));
    g.drawEllipse (r, e);
}

// The same inset as drawLamp, with a stroke of an eighteenth of the width around a square: a
// 36-wide button gets a 2-pixel outline running from 1 to 35.
void drawPanel (juce::Graphics& g, juce::ToggleButton& button, juce::uint32 fill, juce::uint32 outline)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto e = w / 18.0f;
    const juce::Rectangle<float> r (e / 2.0f, e / 2.0f, w - e, h - e);

    g.setColour (juce::Colour (fill));
    g.fillRect (r);
    g.setColour (juce::Colour (outline));
    g.drawRect (r, e);
}

// True only when the editor's direct parent is an alert window; an editor nested deeper inside one
// counts as not in it.
bool isInAlertWindow (const juce::TextEditor& editor)
{
    return dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr;
}
} // namespace

// Colours set here become the defaults for every component using this look that has not set its
// own; the transparent combo box background and outline leave only its text showing.
LookingFabulous::LookingFabulous()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xdc353535));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffffffff));
    setColour (juce::Label::textColourId, juce::Colour (0xff000000));
}

//==============================================================================
void LookingFabulous::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The style is the exact button text; the text itself is never drawn in a special style.
    const auto text = button.getButtonText();
    const bool on = button.getToggleState();

    // The bypass lamp swaps the mapping, so it shows grey when its parameter is on; browse darkens
    // its panel when on; and expert fills and outlines with transparent colour, so nothing of the
    // button is visible.
    if (text == ToggleStyle::bypass)
        drawLamp (g, button, on ? unlitGrey : red);
    else if (text == ToggleStyle::red)
        drawLamp (g, button, on ? red : unlitGrey);
    else if (text == ToggleStyle::white)
        drawLamp (g, button, on ? white : unlitGrey);
    else if (text == ToggleStyle::browse)
        drawPanel (g, button, on ? black : 0xff141514, black);
    else if (text == ToggleStyle::expert)
        drawPanel (g, button, transparent, transparent);
    else
        LookingGood::drawToggleButton (g, button, highlighted, down);
}

//==============================================================================
void LookingFabulous::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // An editor in an alert window is drawn as a full-width field with a one-pixel line along its
    // bottom row, and none of the centring below is applied to it.
    if (isInAlertWindow (editor))
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRect (0, 0, width, height);
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawHorizontalLine (height - 1, 0.0f, (float) width);
        return;
    }

    // A centred band over the middle 60 % of the label being edited.
    const auto margin = juce::roundToInt (0.2f * (float) width);
    // For a 200-wide editor the margin is 40, leaving a 120-wide band from x 40 to 160.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (margin, 0, width - 2 * margin, height);

    // Only when they differ: each setter re-lays out and repaints the editor.
    if (editor.getJustificationType().getFlags() != juce::Justification::centred)
        editor.setJustification (juce::Justification::centred);

    // With zero indents the centred text uses the whole width, so it lands in the middle of the
    // band.
    if (editor.getLeftIndent() != 0 || editor.getTopIndent() != 0)
        editor.setIndents (0, 0);
}

void LookingFabulous::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Disabled editors and those in alert windows get no outline. The others get a rectangle on
    // exactly the band filled by fillTextEditorBackground, since both compute the margin the same
    // way.
    if (isInAlertWindow (editor) || ! editor.isEnabled())
        return;

    const auto margin = juce::roundToInt (0.2f * (float) width);
    const juce::Rectangle<int> band (margin, 0, width - 2 * margin, height);

    // The 2-pixel focused outline appears only while the editor can be typed into; a read-only
    // editor that has focus keeps the 1-pixel normal outline.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (band, 2);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRect (band, 1);
    }
}

//==============================================================================
void LookingFabulous::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // A one-pixel line near the vertical middle of the row, 5 pixels in from each side, in the
    // menu text colour at 30 % alpha. For a 9-high row removeFromTop takes round(4.0) = 4 rows, so
    // the line lands on row 4.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A colour given for the item wins over the menu's text colour.
    const auto textColour = textColourToUse == nullptr ? findColour (juce::PopupMenu::textColourId) : *textColourToUse;

    auto r = area.reduced (1);

    // Only active items show the highlight; inactive ones draw their text at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // Horizontal padding is a twentieth of the row's width, capped at 5 pixels.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();

    // 0.9 of the row, where the base look allows 1/1.3: the menus' large text.
    const auto maxFontHeight = (float) r.getHeight() - 0.1f * (float) r.getHeight();

    // The font only ever shrinks to fit: when the popup menu font already fits, its height is
    // kept.
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // A square icon column, as wide as the largest allowed font height, is reserved even with no
    // icon or tick, so all item texts line up. For a 20-high row the reduced height is 18,
    // maxFontHeight is 16.2 and the column is 16 wide.
    auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // After an icon a further half column of gap follows; an item with an icon shows no tick
        // even when ticked.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is scaled to fit the icon column narrowed by a fifth of its width on each side,
        // keeping its proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    // The submenu arrow is a chevron 0.6 of the menu font's ascent tall, stroked 2 pixels wide at
    // the right edge; its width is taken out of the text area.
    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // A 3-pixel gap is kept on the right of the single-line text; the shortcut then draws
    // right-justified into that same rectangle at 75 % of the font height.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void LookingFabulous::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& name)
{
    g.setFont (getPopupMenuFont());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The header starts 22 pixels in and sits at the bottom of the top 80 % of its area.
    g.drawFittedText (name, area.getX() + 22, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1, 0.0f);
}

void LookingFabulous::drawPopupMenuColumnSeparatorWithOptions (juce::Graphics& g, const juce::Rectangle<int>& bounds,
                                                               const juce::PopupMenu::Options&)
{
    // Columns are parted by 10 pixels of empty space; this fill is fully transparent.
    g.setColour (juce::Colour (transparent));
    g.fillRect (bounds);
}

int LookingFabulous::getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&)
{
    return 10;
}

//==============================================================================
void LookingFabulous::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    // Boxes inside a choice property row get square corners; any other box gets a corner radius of
    // 3.
    const auto corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the 1-pixel stroke on whole pixels; jmax keeps the size from going
    // negative for a box under one pixel wide.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), corner, 1.0f);

    const auto midY = (float) (height / 2);
    juce::Path arrow;
    arrow.startNewSubPath ((float) (width - 30) + 3.0f, midY - 2.0f);
    arrow.lineTo ((float) (width - 20), midY + 3.0f);
    arrow.lineTo ((float) (width - 13), midY - 2.0f);

    // A zero-width stroke: the box shows no arrow.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (0.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font LookingFabulous::getComboBoxFont (juce::ComboBox& box)
{
    // The text is 60 % of the box's height: a 30-high box uses 18-pixel text.
    return juce::Font (0.6f * (float) box.getHeight(), juce::Font::plain);
}

void LookingFabulous::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box with no room kept for an arrow; its justification is only set
    // when it differs, which saves a re-layout on every call.
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setFont (getComboBoxFont (box));

    if (label.getJustificationType().getFlags() != juce::Justification::centred)
        label.setJustificationType (juce::Justification::centred);
}

//==============================================================================
void LookingFabulous::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        // A disabled label draws its text and outline at half alpha.
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        layOutLabelText (label).draw (g);

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        // While editing, the editor child shows the text; an enabled label then takes its outline
        // colour without dimming.
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::GlyphArrangement LookingFabulous::layOutLabelText (juce::Label& label)
{
    const auto font = getLabelFont (label);

    // Captions in the embedded font sit lower and further in than the label's own border.
    const auto h = (float) label.getHeight();
    // For a 24-high caption in the embedded font, the text area starts 3 pixels down and 6 pixels
    // in, with no border at the bottom or right.
    const auto border = font.getTypefaceName() == embeddedFontFamily
                            ? juce::BorderSize<int> (juce::roundToInt (0.125f * h), juce::roundToInt (0.25f * h), 0, 0)
                            : getLabelBorderSize (label);
    const auto textArea = border.subtractedFrom (label.getLocalBounds());

    // As drawFittedText lays it out.
    juce::GlyphArrangement glyphs;
    // Empty text, or a border that leaves no area, gives no glyphs. The line limit is how many
    // font heights fit, at least one: a 30-high area with 14-pixel text allows 2 lines.
    if (label.getText().isNotEmpty() && ! textArea.isEmpty())
        glyphs.addFittedText (font, label.getText(), (float) textArea.getX(), (float) textArea.getY(),
                              (float) textArea.getWidth(), (float) textArea.getHeight(), label.getJustificationType(),
                              juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                              label.getMinimumHorizontalScale());
    return glyphs;
}

//==============================================================================
void LookingFabulous::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The knob image is scaled from its 280-pixel square into a square of side 2r centred on the
    // slider area.
    const auto cx = (float) x + 0.5f * (float) width;
    const auto cy = (float) y + 0.5f * (float) height;
    const auto r = width / 2; // integer half: odd widths lose half a pixel
    const auto rx = cx - (float) r;
    const auto ry = cy - (float) r;
    const auto d = 2 * r;

    g.drawImage (getKnobImage(), (int) rx, (int) ry, d, d, 0, 0, knobImageSize, knobImageSize);

    // For a 70-wide knob, m is 20, ir is 35 - 10 = 25 and k is 6.125; the angle moves linearly
    // from the start angle to the end angle as sliderPos goes from 0 to 1.
    const auto m = (float) width / 3.5f;
    const auto ir = (float) (width / 2) - m / 2.0f;
    const auto k = 0.245f * ir;
    const auto s = (float) slider.getWidth();
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The pointer: only the part of a white ring inside this rotated bar shows.
    juce::Path pointer;
    // The bar is an eighteenth of the slider's width across, centred on the vertical axis, and
    // reaches from ir - k to ir + 20 above the centre; it is then rotated by the angle and moved
    // onto the knob's centre.
    pointer.addRectangle (-s / 36.0f, -(ir + 20.0f), s / 18.0f, k + 20.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    // The clip stays reduced for the rest of this call, so only the ring drawn next is cut by it.
    g.reduceClipRegion (pointer);

    const auto inset = m / 2.0f + k / 2.0f + s / 100.0f;
    const auto ringSize = (float) d - m - k - s / 50.0f;
    g.setColour (juce::Colour (white));
    g.drawEllipse (rx + inset, ry + inset, ringSize, ringSize, k + s / 50.0f);
}

juce::Label* LookingFabulous::createSliderTextBox (juce::Slider& slider)
{
    // The colours are set on the returned label itself, so they override this look's defaults for
    // that one label; the slider owns the label it gets.
    auto* box = juce::LookAndFeel_V2::createSliderTextBox (slider);
    box->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    box->setColour (juce::Label::backgroundColourId, juce::Colour (0xffff0000));
    box->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffffffff));
    box->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff131415));
    box->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xffccd3d9));
    return box;
}

//==============================================================================
juce::Rectangle<int> LookingFabulous::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The text is laid out in black only to measure its size; drawTooltip lays it out again with
    // the real colour. Padding adds 30 across and 20 down.
    const auto layout = layoutTooltipText (tipText, juce::Colour (black));
    const auto w = (int) (layout.getWidth() + 30.0f);
    const auto h = (int) (layout.getHeight() + 20.0f);

    // The tip opens away from the pointer toward the area's centre, left of it when the pointer is
    // right of centre and above it when the pointer is below centre, and is then pushed back
    // inside the area. A pointer at x 900 in a 0 to 1000 area with a 200-wide tip gives x = 688.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookingFabulous::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Square corners; the colours are this look's own, not the tooltip window's.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    // The same text goes through the same layout, so its size matches what getTooltipBounds
    // measured for the window.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

//==============================================================================
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (18.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    // Lines wrap at 400 pixels; the very large height limit keeps the text from ever being cut off
    // vertically.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f, 10000000.0f);
    return layout;
}

std::shared_ptr<LookingFabulous> getSharedLookAndFeel()
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<LookingFabulous> instance;
    };
    static Holder holder;

    // The spin lock makes the lookup and the creation a single step.
    const juce::SpinLock::ScopedLockType scopedLock (holder.lock);

    // While any holder keeps the look alive it is shared; after the last shared_ptr is released
    // the weak reference expires and the next call builds a fresh look.
    if (auto existing = holder.instance.lock())
        return existing;

    // Not make_shared: the weak reference must not keep the instance's memory alive.
    std::shared_ptr<LookingFabulous> created (new LookingFabulous());
    holder.instance = created;
    return created;
}
