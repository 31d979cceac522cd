#include "products/crusher/NembraCrusherAudioProcessorEditor.h"

#include <CrusherArt.h>
#include <NembraCrusherInfo.h>

namespace
{
const ProductEditor::Identity crusherEditorIdentity {
    NembraCrusherInfo::version,
    { CrusherArt::background_png, CrusherArt::background_pngSize },
    false,
};

using Editor = NembraCrusherAudioProcessorEditor;

// In the order the knobs are set up, which is also their stacking order.
constexpr ProductEditor::KnobSetup<Editor> knobSetups[] = {
    { &Editor::bitsKnob, "Bits", "Sets the number of bits the input signal is degraded to" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
    { &Editor::biasKnob, "Bias", "Adds a DC component to the threshold" },
    { &Editor::ditherKnob, "Dither", "Adds noise to reduce harmonic distortions" },
    { &Editor::rateKnob, "Rate", "Sets the frequency with which the signal is resampled" },
    { &Editor::inputFilterKnob, "InputFilter", "Shifts the cut off point of the input filter" },
    { &Editor::outputFilterKnob, "OutputFilter", "Shifts the cut off point of the output filter" },
};

// In the order the layout applies them. The two filters sit 30 px into each other: their names
// are set without extra kerning, so that each stands whole on its own tab with a space between.
constexpr float filterKerning = 0.0f;
constexpr ProductEditor::KnobPlace<Editor> knobPlaces[] = {
    { &Editor::rateKnob, 460, 100, 280, 314, 40.0f, 0.0f },
    { &Editor::biasKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::ditherKnob, 190, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::inputFilterKnob, 850, 124, 180, 192, 34.0f, 40.0f, filterKerning },
    { &Editor::outputFilterKnob, 1000, 114, 200, 202, 34.0f, 60.0f, filterKerning },
    { &Editor::bitsKnob, 100, 304, 160, 188, 34.0f, 0.0f },
    { &Editor::mixKnob, 940, 304, 160, 188, 34.0f, 0.0f },
};
} // namespace

NembraCrusherAudioProcessorEditor::NembraCrusherAudioProcessorEditor (NembraCrusherAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, crusherEditorIdentity, processorToUse.engine)
{
    addKnobs (knobSetups);
    addBypassToggle();

    completeConstruction();
}

NembraCrusherAudioProcessorEditor::~NembraCrusherAudioProcessorEditor() = default;

void NembraCrusherAudioProcessorEditor::layoutProduct()
{
    placeKnobs (knobPlaces);
}
