/*
 * Builds the delay editor on the shared product editor: knobs from a setup table, a delay-type box
 * attached to TapeMode, a Sync toggle, captions and a bypass toggle, then places them from a table
 * of positions. A click on Sync makes the processor convert between milliseconds and the tempo
 * grid. The timer tick drives the lamp from the engine's LFO and re-attaches the time knob to
 * SyncTIME or Time whenever syncEnabled changes, so one knob serves both parameters.
 */
#include "products/delay/NembraDelayAudioProcessorEditor.h"

#include <DelayArt.h>
#include <NembraDelayInfo.h>

namespace
{
const ProductEditor::Identity delayEditorIdentity {
    NembraDelayInfo::version,
    { DelayArt::background_png, DelayArt::background_pngSize },
    true,
};

using Editor = NembraDelayAudioProcessorEditor;

// In the order the knobs are added, which is also their stacking order.
constexpr ProductEditor::KnobSetup<Editor> knobSetups[] = {
    { &Editor::toneKnob, "Tone", "Determines whether the focus of the feedback will lie more in the high or in the low" },
    { &Editor::feedbackKnob, "Feedback", "Controls the amount of repetitions" },
    { &Editor::timeKnob, "Time", "Sets the delay time" },
    { &Editor::spinKnob, "Spin", "Adds movement to the delay." },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
    { &Editor::pingPongKnob, "PingPong", "Allows you to fade between 'ping pong' and 'pong ping'" },
};

// In the order the layout applies them.
constexpr ProductEditor::KnobPlace<Editor> knobPlaces[] = {
    { &Editor::timeKnob, 460, 100, 280, 314, 46.0f, 0.0f },
    { &Editor::toneKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::feedbackKnob, 170, 124, 180, 192, 34.0f, 40.0f },
    { &Editor::spinKnob, 870, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::mixKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::pingPongKnob, 920, 284, 200, 208, 34.0f, 40.0f },
};
} // namespace

NembraDelayAudioProcessorEditor::NembraDelayAudioProcessorEditor (NembraDelayAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, delayEditorIdentity, processorToUse.engine),
      delayProcessor (processorToUse)
{
    addKnobs (knobSetups);

    addAndMakeVisible (delayTypeBox);
    // Item ids start at 1 because a JUCE combo box reserves id 0 for no selection; type i gets id
    // i + 1.
    for (size_t i = 0; i < delayTypes.size(); ++i)
        delayTypeBox.addItem (delayTypes[i].name, (int) i + 1);
    // Without a TapeMode parameter the box stays unattached and changes nothing.
    if (auto* tapeMode = processor.parameters.getParameter ("TapeMode"))
        delayTypeAttachment = std::make_unique<AudioSafeComboBoxAttachment> (*tapeMode, delayTypeBox);

    addToggle (syncToggle, "Sync", "white", "When sync is on Time will get BPM synced (SyncTime)");
    // The user's clicks only: a Sync moved by a state, a preset, the host or a learnt controller
    // converts nothing (the attachment shows it without a click).
    syncToggle.button.onClick = [this] { resyncTime(); };

    addCaption (delayTypeCaption, "DELAY TYPE");
    addCaption (syncCaption, "SYNC");

    addBypassToggle();

    completeConstruction();
}

// Members are destroyed in reverse declaration order, so delayTypeAttachment goes before
// delayTypeBox; keep it declared after the box.
NembraDelayAudioProcessorEditor::~NembraDelayAudioProcessorEditor() = default;

void NembraDelayAudioProcessorEditor::resyncTime()
{
    // The attachment has already stored the new state: with sync now on, the grid follows the
    // time, otherwise the time follows the grid.
    if (delayProcessor.syncEnabled.load (std::memory_order_relaxed))
        delayProcessor.timeToSync();
    else
        delayProcessor.syncToTime();
}

void NembraDelayAudioProcessorEditor::productTimerTick()
{
    const float lfo = delayProcessor.engine.lfoValue.load (std::memory_order_relaxed);
    // lfo 0 gives a level of 0.25.
    showLampLevel ((lfo + 0.5f) * 0.5f);

    const bool syncOn = delayProcessor.syncEnabled.load (std::memory_order_relaxed);
    // lastSyncShown starts false, matching the time knob's first attachment to Time, so the knob
    // is re-attached only on a change, including the first tick with Sync on.
    if (syncOn != lastSyncShown)
    {
        attachKnob (timeKnob, syncOn ? "SyncTIME" : "Time");
        lastSyncShown = syncOn;
    }
}

void NembraDelayAudioProcessorEditor::layoutProduct()
{
    placeKnobs (knobPlaces);

    syncToggle.setBounds (scaledBounds (591, 431, 18, 18));
    placeCaption (syncCaption, 620, 425, 100, 30);
    delayTypeBox.setBounds (truncatedBounds (80, 346, 200, 40));
    placeCaption (delayTypeCaption, 60, 390, 240, 30);
    lamp.setBounds (scaledBounds (931, 322, 18, 18));
}
