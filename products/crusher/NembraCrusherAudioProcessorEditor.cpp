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

ProductEditor::PeakSources peaksOf (nembra::crusher::CrusherEngine& engine)
{
    return { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR };
}

using Editor = NembraCrusherAudioProcessorEditor;

struct KnobSetup
{
    LabelKnob Editor::*knob;
    const char* parameterID;
    const char* tooltip;
};

// In the order the knobs are set up, which is also their stacking order.
constexpr KnobSetup knobSetups[] = {
    { &Editor::bitsKnob, "Bits", "Sets the number of bits the input signal is degraded to" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
    { &Editor::biasKnob, "Bias", "Adds a DC component to the threshold" },
    { &Editor::ditherKnob, "Dither", "Adds noise to reduce harmonic distortions" },
    { &Editor::rateKnob, "Rate", "Sets the frequency with which the signal is resampled" },
    { &Editor::inputFilterKnob, "InputFilter", "Shifts the cut off point of the input filter" },
    { &Editor::outputFilterKnob, "OutputFilter", "Shifts the cut off point of the output filter" },
};

constexpr float defaultKerning = 0.2f;

struct KnobPlace
{
    LabelKnob Editor::*knob;
    int x, y, w, h;
    float fontHeight, kerning, sizeAdjust;
};

// In the order the layout applies them.
constexpr KnobPlace knobPlaces[] = {
    { &Editor::rateKnob, 460, 100, 280, 314, 40.0f, defaultKerning, 0.0f },
    { &Editor::biasKnob, 30, 144, 140, 172, 34.0f, defaultKerning, 0.0f },
    { &Editor::ditherKnob, 190, 144, 140, 172, 34.0f, defaultKerning, 0.0f },
    { &Editor::inputFilterKnob, 850, 124, 180, 192, 34.0f, 0.06f, 40.0f },
    { &Editor::outputFilterKnob, 1000, 114, 200, 202, 34.0f, 0.06f, 60.0f },
    { &Editor::bitsKnob, 100, 304, 160, 188, 34.0f, defaultKerning, 0.0f },
    { &Editor::mixKnob, 940, 304, 160, 188, 34.0f, defaultKerning, 0.0f },
};
} // namespace

NembraCrusherAudioProcessorEditor::NembraCrusherAudioProcessorEditor (NembraCrusherAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, crusherEditorIdentity, peaksOf (processorToUse.engine))
{
    for (const auto& setup : knobSetups)
        addKnob (this->*setup.knob, setup.parameterID, setup.tooltip);
    addToggle (bypassToggle, "Bypass", "red");

    completeConstruction();
}

NembraCrusherAudioProcessorEditor::~NembraCrusherAudioProcessorEditor() = default;

void NembraCrusherAudioProcessorEditor::layoutProduct()
{
    const auto s = getScale();
    for (const auto& place : knobPlaces)
    {
        auto& knob = this->*place.knob;
        knob.sizeAdjust = (float) (place.sizeAdjust * s);
        knob.kerning = place.kerning;
        knob.fontHeight = (float) (place.fontHeight * s);
        knob.setBounds (scaledBounds (place.x, place.y, place.w, place.h));
    }
    bypassToggle.setBounds (scaledBounds (1156, 520, 18, 18));
}
