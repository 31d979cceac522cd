/*
 * Builds the chorus editor on ProductEditor. The constructor adds the five knobs, the Stereo
 * toggle with its two caption lines and the bypass toggle, and calls completeConstruction last.
 * layoutProduct places every control from fixed design coordinates through scaledBounds.
 * productTimerTick drives the lamp from the engine's LFO value.
 */
#include "products/chorus/NembraChorusAudioProcessorEditor.h"

#include <ChorusArt.h>
#include <NembraChorusInfo.h>

namespace
{
const ProductEditor::Identity chorusEditorIdentity {
    NembraChorusInfo::version,
    { ChorusArt::background_png, ChorusArt::background_pngSize },
    true,
    0.3f,
};

using Editor = NembraChorusAudioProcessorEditor;

// In the order the layout applies them.
constexpr ProductEditor::KnobPlace<Editor> knobPlaces[] = {
    { &Editor::timeKnob, 460, 100, 280, 314, 46.0f, -60.0f },
    { &Editor::rateKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::depthKnob, 190, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::feedbackKnob, 840, 114, 200, 202, 34.0f, 60.0f },
    { &Editor::mixKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
};

// Holds the caption's label as a pointer to a member, so one table gives both the constructor the
// text and the layout the bounds, and the two cannot fall out of step.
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

// In the order they are added (later ones lie on top).
constexpr ProductEditor::KnobSetup<Editor> knobSetups[] = {
    { &Editor::rateKnob, "Rate", "Sets the modulation rate" },
    { &Editor::depthKnob, "Depth", "Sets the modulation depth" },
    { &Editor::timeKnob, "Time", "Sets the delay time" },
    { &Editor::feedbackKnob, "Feedback", "Sets the feedback for a flanging effect" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
};

// The lamp's square in design coordinates, scaled like everything else in layoutProduct.
constexpr int lampX = 91, lampY = 322, lampSize = 18;
} // namespace

NembraChorusAudioProcessorEditor::NembraChorusAudioProcessorEditor (NembraChorusAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, chorusEditorIdentity, processorToUse.engine),
      chorusProcessor (processorToUse)
{
    addKnobs (knobSetups);

    addToggle (stereoToggle, "Stereo", "white");
    for (const auto& caption : captionPlaces)
        addCaption (this->*caption.label, caption.text);
    addBypassToggle();

    completeConstruction();
}

NembraChorusAudioProcessorEditor::~NembraChorusAudioProcessorEditor() = default;

void NembraChorusAudioProcessorEditor::productTimerTick()
{
    // The audio thread stores (tri + 1) * 0.5 here on every sample, so the value runs from 0 to 1.
    // A relaxed load is enough because only the latest value is shown.
    showLampLevel (chorusProcessor.engine.params.lfoDisplay.load (std::memory_order_relaxed));
}

void NembraChorusAudioProcessorEditor::layoutProduct()
{
    lamp.setBounds (scaledBounds (lampX, lampY, lampSize, lampSize));
    placeKnobs (knobPlaces);
    // The box spans x 1091 to 1109, centred at 1100. That is over the captions' centre of 1019 +
    // 160 / 2 = 1099, which sits just below it.
    stereoToggle.setBounds (scaledBounds (1091, 361, 18, 18));
    for (const auto& caption : captionPlaces)
        placeCaption (this->*caption.label, caption.x, caption.y, caption.w, caption.h);
}
