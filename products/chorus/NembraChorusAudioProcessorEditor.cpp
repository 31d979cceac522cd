#include "products/chorus/NembraChorusAudioProcessorEditor.h"

#include <ChorusArt.h>
#include <NembraChorusInfo.h>

#include <cmath>

namespace
{
const ProductEditor::Identity chorusEditorIdentity {
    NembraChorusInfo::version,
    { ChorusArt::background_png, ChorusArt::background_pngSize },
    true,
    0.3f,
};

ProductEditor::PeakSources peaksOf (ChorusEngine& engine)
{
    return { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR };
}

using Editor = NembraChorusAudioProcessorEditor;

struct KnobPlace
{
    LabelKnob Editor::*knob;
    int x, y, w, h;
    float fontHeight, sizeAdjust;
};

// In the order the layout applies them.
constexpr KnobPlace knobPlaces[] = {
    { &Editor::timeKnob, 460, 100, 280, 314, 46.0f, -60.0f },
    { &Editor::rateKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::depthKnob, 190, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::feedbackKnob, 840, 114, 200, 202, 34.0f, 60.0f },
    { &Editor::mixKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
};

struct TogglePlace
{
    QuibbToggle Editor::*toggle;
    int x, y, w, h;
};

constexpr TogglePlace togglePlaces[] = {
    { &Editor::bypassToggle, 1156, 520, 18, 18 },
    { &Editor::stereoToggle, 1091, 361, 18, 18 },
};

struct CaptionPlace
{
    juce::Label Editor::*label;
    const char* text;
    int x, y, w, h;
};

constexpr CaptionPlace captionPlaces[] = {
    { &Editor::stereoLabel, "STEREO", 1019, 388, 160, 30 },
    { &Editor::modeLabel, "MODE", 1019, 414, 160, 30 },
};

struct KnobSetup
{
    LabelKnob Editor::*knob;
    const char* parameterID;
    const char* tooltip;
};

// In the order they are added (later ones lie on top).
constexpr KnobSetup knobSetups[] = {
    { &Editor::rateKnob, "Rate", "Sets the modulation rate" },
    { &Editor::depthKnob, "Depth", "Sets the modulation depth" },
    { &Editor::timeKnob, "Time", "Sets the delay time" },
    { &Editor::feedbackKnob, "Feedback", "Sets the feedback for a flanging effect" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
};

constexpr int lampX = 91, lampY = 322, lampSize = 18;
} // namespace

NembraChorusAudioProcessorEditor::NembraChorusAudioProcessorEditor (NembraChorusAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, chorusEditorIdentity, peaksOf (processorToUse.engine)),
      chorusProcessor (processorToUse)
{
    for (const auto& setup : knobSetups)
        addKnob (this->*setup.knob, setup.parameterID, setup.tooltip);

    addToggle (stereoToggle, "Stereo", "white");
    for (const auto& caption : captionPlaces)
    {
        auto& label = this->*caption.label;
        label.setText (caption.text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }
    addToggle (bypassToggle, "Bypass", "red");

    completeConstruction();
}

NembraChorusAudioProcessorEditor::~NembraChorusAudioProcessorEditor() = default;

juce::uint8 NembraChorusAudioProcessorEditor::lampBrightness (float lfoDisplay) noexcept
{
    const float grey = lfoDisplay * 255.0f;
    if (! (grey >= 23.0f)) // below the floor, or no number at all
        return 23;
    return (juce::uint8) (int) std::min (grey, 255.0f);
}

void NembraChorusAudioProcessorEditor::productTimerTick()
{
    lamp.brightness = lampBrightness (chorusProcessor.engine.params.lfoDisplay.load (std::memory_order_relaxed));
    lamp.repaint();
}

void NembraChorusAudioProcessorEditor::layoutProduct()
{
    lamp.setBounds (scaledBounds (lampX, lampY, lampSize, lampSize));

    for (const auto& place : knobPlaces)
        placeKnob (this->*place.knob, place.x, place.y, place.w, place.h, place.fontHeight, place.sizeAdjust);

    for (const auto& place : togglePlaces)
        (this->*place.toggle).setBounds (scaledBounds (place.x, place.y, place.w, place.h));

    for (const auto& caption : captionPlaces)
    {
        auto& label = this->*caption.label;
        label.setFont (captionFont());
        label.setBounds (scaledBounds (caption.x, caption.y, caption.w, caption.h));
    }
}
