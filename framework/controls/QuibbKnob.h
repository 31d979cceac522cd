#pragma once

#include "framework/controls/AudioSafeAttachments.h"
#include "framework/controls/MidiLearnMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A rotary slider bound to one parameter with one label under it: the parameter name in capitals
// while the mouse is away, value and unit while it is over the knob, the bare value after a left
// click, and a single click on the label types a new value. Right click: the MIDI-learn menu.
// LabelKnob adds the layout; products use that.
class QuibbKnob : public juce::Component,
                  public MidiLearnControl
{
public:
    QuibbKnob();
    ~QuibbKnob() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // Brings the label's text and font up to date with the hover state; idle while it is edited.
    virtual void refreshLabel();

    // Rebinds the knob; the ID must name a parameter of the state. May be called again at any time.
    void attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

    juce::Slider slider;
    juce::Label valueLabel;
    juce::String name;
    juce::String valueText { "0.00" };
    juce::String suffix;
    std::unique_ptr<AudioSafeSliderAttachment> attachment;
    static constexpr float defaultKerning = 0.2f;

    float fontHeight = 24.0f; // of the name; the value font is 0.7 of it
    float kerning = defaultKerning;

    static constexpr juce::uint32 editingBackground = 0x96131415;
    static constexpr juce::uint32 editingOutline = 0x50131415;
    static constexpr float valueFontScale = 0.7f;

protected:
    juce::Font nameFont() const;

    // Whether the mouse is over the knob or one of its children (a dragging mouse counts, a
    // touch that does not drag does not).
    virtual bool isPointerOver() const { return isMouseOver (true); }

private:
    void sliderValueChanged();
    void labelTextChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuibbKnob)
};

class LabelKnob : public QuibbKnob
{
public:
    LabelKnob();
    ~LabelKnob() override;

    void resized() override;

    // Pixels by which the layout shrinks the slider (positive) or the label (negative).
    float sizeAdjust = 0.0f;

    // +-0.836 pi around straight up, a sweep of about 301 degrees.
    static constexpr float rotaryStart = 1.164f * juce::MathConstants<float>::pi;
    static constexpr float rotaryEnd = 2.836f * juce::MathConstants<float>::pi;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelKnob)
};
