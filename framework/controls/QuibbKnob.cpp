/*
 * Implements the knob's label behaviour and the layout of its LabelKnob variant. A slider move and
 * a typed label value each recompute valueText through the slider's text conversion and then call
 * refreshLabel, which shows either the name or the value depending on hover. The knob listens to
 * both children, so pointer moves and exits over them also refresh the label. Until
 * attachToParameter succeeds, name and suffix are empty and valueText holds its initial string.
 */
#include "framework/controls/QuibbKnob.h"

#include "framework/controls/ControlAssets.h"

QuibbKnob::QuibbKnob() : MidiLearnControl (static_cast<juce::Component&> (*this))
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Listening to the slider and its nested children makes mouseMove, mouseExit and mouseDown run
    // here while the pointer is over the slider too, not only over the knob's bare area.
    slider.addMouseListener (this, true);
    addAndMakeVisible (slider);

    valueLabel.setJustificationType (juce::Justification::centred);
    // One click opens the editor (no double click is needed), and losing focus keeps the typed
    // text instead of discarding it.
    valueLabel.setEditable (true, false, false);
    valueLabel.addMouseListener (this, true);
    addAndMakeVisible (valueLabel);

    slider.onValueChange = [this] { sliderValueChanged(); };
    valueLabel.onTextChange = [this] { labelTextChanged(); };

    // A transparent outline while not editing; only the editing state gets a visible outline.
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (editingBackground));
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (editingOutline));
}

QuibbKnob::~QuibbKnob()
{
    attachment.reset(); // before the slider it is bound to
}

juce::Font QuibbKnob::nameFont() const
{
    auto font = getKnobFont();
    font.setHeight (fontHeight);
    font.setExtraKerningFactor (kerning);
    return font;
}

void QuibbKnob::refreshLabel()
{
    // Returning here keeps a hover change from overwriting text the user is typing.
    if (valueLabel.isBeingEdited())
        return;

    if (! isPointerOver())
    {
        valueLabel.setText (name.toUpperCase(), juce::dontSendNotification);
        valueLabel.setFont (nameFont());
        // Only this branch clears the background; the value branch keeps whatever background the
        // label already has.
        valueLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    }
    else
    {
        // The space stays also when the unit is empty.
        valueLabel.setText (valueText + " " + suffix, juce::dontSendNotification);
        // With the default fontHeight of 24, the value font is 0.7 * 24 = 16.8, bold.
        valueLabel.setFont (juce::Font (valueFontScale * fontHeight, juce::Font::bold));
    }
}

void QuibbKnob::mouseMove (const juce::MouseEvent&)
{
    refreshLabel();
}

void QuibbKnob::mouseExit (const juce::MouseEvent&)
{
    refreshLabel();
}

void QuibbKnob::mouseDown (const juce::MouseEvent& e)
{
    // When the MIDI-learn menu reports that it handled the event, the label text is left as it is.
    if (showMidiLearnMenuFor (e))
        return;

    // A click on the label then opens its editor on this bare value.
    if (e.mods.isLeftButtonDown())
        valueLabel.setText (valueText, juce::dontSendNotification);
}

void QuibbKnob::sliderValueChanged()
{
    // Cached so that refreshLabel can show the value on hover without converting again.
    valueText = slider.getTextFromValue (slider.getValue());
    refreshLabel();
}

void QuibbKnob::labelTextChanged()
{
    // The attachment routes both conversions through the parameter's own text functions.
    const auto value = slider.getValueFromText (valueLabel.getText());
    // A typed value reaches the host as one gesture, as a drag does (touch automation, undo).
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (value);
    else
        slider.setValue (value, juce::sendNotificationAsync);
    // Read back from the slider instead of kept as typed, so the label shows the text the slider
    // gives for the value it now holds.
    valueText = slider.getTextFromValue (slider.getValue());
    refreshLabel();
}

void QuibbKnob::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    // The old binding goes first, so an unknown ID leaves the knob unbound rather than tied to the
    // previous parameter.
    attachment.reset();

    // An unknown ID leaves name, suffix and label untouched, while the component ID below still
    // changes.
    if (auto* parameter = state.getParameter (parameterID))
    {
        attachment = std::make_unique<AudioSafeSliderAttachment> (*parameter, slider, state.undoManager);
        name = parameter->getName (64);
        suffix = parameter->getLabel();
        // Also when the new parameter's value equals the old one's, which sends no change.
        valueText = slider.getTextFromValue (slider.getValue());
        refreshLabel();
    }

    setComponentID (parameterID);
}

//==============================================================================
LabelKnob::LabelKnob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The true flag stops the rotary drag at the ends instead of wrapping around.
    slider.setRotaryParameters (rotaryStart, rotaryEnd, true);
}

LabelKnob::~LabelKnob() = default;

void LabelKnob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The label sits at the bottom, fontHeight tall after truncation; at 22.5 it is 22 pixels.
    const auto labelHeight = (int) fontHeight;

    // Setting the name font on every layout makes a changed fontHeight or kerning take effect at
    // the next resize.
    valueLabel.setFont (nameFont());

    if (sizeAdjust > 0.0f)
    {
        // Worked example: w = 140 and sizeAdjust = 24 give side 116 and offset 12, so a 116-pixel
        // square is centred horizontally with a 12-pixel top margin.
        const auto side = juce::roundToInt ((float) w - sizeAdjust);
        const auto offset = (int) ((float) (w - side) * 0.5f);
        slider.setBounds (offset, offset, side, side);
        valueLabel.setBounds (0, h - labelHeight, w, labelHeight);
    }
    else if (sizeAdjust < 0.0f)
    {
        // Worked example: w = 140 and sizeAdjust = -20 give labelWidth 120 and labelX 10, while
        // the slider keeps the full 140 square.
        const auto labelWidth = juce::roundToInt ((float) w + sizeAdjust);
        const auto labelX = (int) ((float) (w - labelWidth) * 0.5f);
        slider.setBounds (0, 0, w, w);
        valueLabel.setBounds (labelX, h - labelHeight, labelWidth, labelHeight);
    }
    else
    {
        // The slider square and the label overlap whenever the height is less than w plus the
        // label height.
        slider.setBounds (0, 0, w, w);
        valueLabel.setBounds (0, h - labelHeight, w, labelHeight);
    }
}
