/*
 * Builds the compressor's editor on the shared product editor. Two tables bind each knob member by
 * pointer, one to its parameter and hint text, the other to its place. The constructor adds the
 * knobs and the bypass toggle, finishes the base construction, then slots in the gain-reduction
 * display. Each timer tick reads the engine's gain reduction, maps it onto the display and
 * repaints it. The layout places the display, then the knobs.
 */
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

// In the order the controls are added, which is also their stacking order.
constexpr ProductEditor::KnobSetup<Editor> knobSetups[] = {
    { &Editor::ratioKnob, "Ratio",
      "Sets the compression ratio. Lower values give softer compression. Higher values tend towards limiting" },
    { &Editor::chokeKnob, "Choke", "Sets the choke level" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
    { &Editor::attackKnob, "Attack", "Sets the attack time" },
    { &Editor::releaseKnob, "Release", "Sets the release time" },
    { &Editor::thresholdKnob, "Threshold", "Sets the threshold level. Compression will take place above this level" },
    { &Editor::outKnob, "Out", "Sets the global output level" },
};

// In the order the layout applies them.
constexpr ProductEditor::KnobPlace<Editor> knobPlaces[] = {
    { &Editor::ratioKnob, 460, 100, 280, 314, 46.0f, -60.0f },
    { &Editor::chokeKnob, 100, 304, 160, 188, 34.0f, 0.0f },
    { &Editor::mixKnob, 940, 304, 160, 188, 34.0f, 0.0f },
    { &Editor::attackKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::releaseKnob, 180, 134, 160, 182, 34.0f, 20.0f },
    { &Editor::thresholdKnob, 840, 114, 200, 202, 34.0f, 60.0f },
    { &Editor::outKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
};
} // namespace

NembraCompressorAudioProcessorEditor::NembraCompressorAudioProcessorEditor (NembraCompressorAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, compressorEditorIdentity, processorToUse.engine),
      compressorProcessor (processorToUse)
{
    addKnobs (knobSetups);
    addBypassToggle();

    completeConstruction();

    // Where a product's lamp goes: after the four meters, before the preset box.
    addAndMakeVisible (catEyeSquare);
    // The display is added after completeConstruction, so it sits on top of the child list;
    // toBehind then moves it just under the preset box, which keeps drawing over it where they
    // overlap.
    catEyeSquare.toBehind (&presetBox);
}

NembraCompressorAudioProcessorEditor::~NembraCompressorAudioProcessorEditor() = default;

void NembraCompressorAudioProcessorEditor::productTimerTick()
{
    // A relaxed load is enough here, because only this one value is read. The audio thread
    // exchanges it once per processed block, and it stays 0 while the engine is bypassed.
    const float gainReduction = compressorProcessor.engine.gainReductionDb.load (std::memory_order_relaxed);
    catEyeSquare.amount = CatEyeSquare::amountForGainReduction (gainReduction);
    // Repaints on every tick, even when the amount has not changed.
    catEyeSquare.repaint();
}

void NembraCompressorAudioProcessorEditor::layoutProduct()
{
    // The display's numbers are truncated, the controls' rounded.
    catEyeSquare.setBounds (truncatedBounds (456, 436, 288, 18));
    // The knobs are placed after the display, in the table's order.
    placeKnobs (knobPlaces);
}
