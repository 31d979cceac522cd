#include "products/compressor/NembraCompressorAudioProcessorEditor.h"

#include <CompressorArt.h>
#include <NembraCompressorInfo.h>

namespace
{
using Editor = NembraCompressorAudioProcessorEditor;

const ProductEditor::Identity compressorEditorIdentity {
    NembraCompressorInfo::version,
    { CompressorArt::background_png, CompressorArt::background_pngSize },
    false,
};

ProductEditor::PeakSources peaksOf (nembra::compressor::CompressorEngine& engine)
{
    return { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR };
}

struct KnobSetup
{
    LabelKnob Editor::*knob;
    const char* parameterID;
    const char* tooltip;
};

// In the order the controls are added, which is also their stacking order.
constexpr KnobSetup knobSetups[] = {
    { &Editor::ratioKnob, "Ratio",
      "Sets the compression ratio. Lower values give softer compression. Higher values tend towards limiting" },
    { &Editor::chokeKnob, "Choke", "Sets the choke level" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
    { &Editor::attackKnob, "Attack", "Sets the attack time" },
    { &Editor::releaseKnob, "Release", "Sets the release time" },
    { &Editor::thresholdKnob, "Threshold", "Sets the threshold level. Compression will take place above this level" },
    { &Editor::outKnob, "Out", "Sets the global output level" },
};

struct KnobPlace
{
    LabelKnob Editor::*knob;
    int x, y, w, h;
    float fontHeight, sizeAdjust;
};

// In the order the layout applies them.
constexpr KnobPlace knobPlaces[] = {
    { &Editor::ratioKnob, 460, 100, 280, 314, 46.0f, -60.0f },
    { &Editor::chokeKnob, 100, 304, 160, 188, 34.0f, 0.0f },
    { &Editor::mixKnob, 940, 304, 160, 188, 34.0f, 0.0f },
    { &Editor::attackKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::releaseKnob, 180, 134, 160, 182, 34.0f, 20.0f },
    { &Editor::thresholdKnob, 840, 114, 200, 202, 34.0f, 60.0f },
    { &Editor::outKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
};

struct Place
{
    int x, y, w, h;
};

constexpr Place bypassTogglePlace { 1156, 520, 18, 18 };
constexpr Place catEyeSquarePlace { 456, 436, 288, 18 };
} // namespace

NembraCompressorAudioProcessorEditor::NembraCompressorAudioProcessorEditor (NembraCompressorAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, compressorEditorIdentity, peaksOf (processorToUse.engine)),
      compressorProcessor (processorToUse)
{
    for (const auto& setup : knobSetups)
        addKnob (this->*setup.knob, setup.parameterID, setup.tooltip);
    addToggle (bypassToggle, "Bypass", "red");

    completeConstruction();

    // Where a product's lamp goes: after the four meters, before the preset box.
    addAndMakeVisible (catEyeSquare);
    catEyeSquare.toBehind (&presetBox);
}

NembraCompressorAudioProcessorEditor::~NembraCompressorAudioProcessorEditor() = default;

void NembraCompressorAudioProcessorEditor::productTimerTick()
{
    const float gainReduction = compressorProcessor.engine.gainReductionDb.load (std::memory_order_relaxed);
    catEyeSquare.amount = CatEyeSquare::amountForGainReduction (gainReduction);
    catEyeSquare.repaint();
}

void NembraCompressorAudioProcessorEditor::layoutProduct()
{
    // The display's numbers are truncated, the controls' rounded.
    const auto s = getScale();
    catEyeSquare.setBounds ((int) (catEyeSquarePlace.x * s), (int) (catEyeSquarePlace.y * s),
                            (int) (catEyeSquarePlace.w * s), (int) (catEyeSquarePlace.h * s));

    for (const auto& place : knobPlaces)
    {
        auto& knob = this->*place.knob;
        knob.fontHeight = (float) (place.fontHeight * s);
        knob.sizeAdjust = (float) (place.sizeAdjust * s);
        knob.setBounds (scaledBounds (place.x, place.y, place.w, place.h));
    }

    bypassToggle.setBounds (scaledBounds (bypassTogglePlace.x, bypassTogglePlace.y, bypassTogglePlace.w, bypassTogglePlace.h));
}
