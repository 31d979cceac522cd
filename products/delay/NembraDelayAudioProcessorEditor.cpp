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

ProductEditor::PeakSources peaksOf (DelayEngine& engine)
{
    return { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR };
}

struct KnobPlace
{
    LabelKnob NembraDelayAudioProcessorEditor::*knob;
    int x, y, w, h;
    float fontHeight, sizeAdjust;
};

// In the order the layout applies them.
constexpr KnobPlace knobPlaces[] = {
    { &NembraDelayAudioProcessorEditor::timeKnob, 460, 100, 280, 314, 46.0f, 0.0f },
    { &NembraDelayAudioProcessorEditor::toneKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &NembraDelayAudioProcessorEditor::feedbackKnob, 170, 124, 180, 192, 34.0f, 40.0f },
    { &NembraDelayAudioProcessorEditor::spinKnob, 870, 144, 140, 172, 34.0f, 0.0f },
    { &NembraDelayAudioProcessorEditor::mixKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
    { &NembraDelayAudioProcessorEditor::pingPongKnob, 920, 284, 200, 208, 34.0f, 40.0f },
};
} // namespace

NembraDelayAudioProcessorEditor::NembraDelayAudioProcessorEditor (NembraDelayAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, delayEditorIdentity, peaksOf (processorToUse.engine)),
      delayProcessor (processorToUse)
{
    struct KnobSetup { LabelKnob& knob; const char* id; const char* tooltip; };
    const KnobSetup knobs[] = {
        { toneKnob, "Tone", "Determines whether the focus of the feedback will lie more in the high or in the low" },
        { feedbackKnob, "Feedback", "Controls the amount of repetitions" },
        { timeKnob, "Time", "Sets the delay time" },
        { spinKnob, "Spin", "Adds movement to the delay." },
        { mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
        { pingPongKnob, "PingPong", "Allows you to fade between 'ping pong' and 'pong ping'" },
    };
    for (const auto& setup : knobs)
        addKnob (setup.knob, setup.id, setup.tooltip);

    addAndMakeVisible (delayTypeBox);
    for (size_t i = 0; i < delayTypes.size(); ++i)
        delayTypeBox.addItem (delayTypes[i].name, (int) i + 1);
    if (auto* tapeMode = processor.parameters.getParameter ("TapeMode"))
        delayTypeAttachment = std::make_unique<AudioSafeComboBoxAttachment> (*tapeMode, delayTypeBox);

    addToggle (syncToggle, "Sync", "white", "When sync is on Time will get BPM synced (SyncTime)");
    syncToggle.button.onClick = [this] { resyncTime(); };

    delayTypeCaption.setText ("DELAY TYPE", juce::dontSendNotification);
    delayTypeCaption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (delayTypeCaption);
    syncCaption.setText ("SYNC", juce::dontSendNotification);
    syncCaption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (syncCaption);

    addToggle (bypassToggle, "Bypass", "red");

    completeConstruction();
}

NembraDelayAudioProcessorEditor::~NembraDelayAudioProcessorEditor() = default;

void NembraDelayAudioProcessorEditor::resyncTime()
{
    if (delayProcessor.syncEnabled.load (std::memory_order_relaxed))
        delayProcessor.timeToSync();
    else
        delayProcessor.syncToTime();
}

void NembraDelayAudioProcessorEditor::productTimerTick()
{
    const float lfo = delayProcessor.engine.lfoValue.load (std::memory_order_relaxed);
    lamp.brightness = (uint8_t) (int) juce::jlimit (23.0f, 255.0f, (lfo + 0.5f) * 0.5f * 255.0f);
    lamp.repaint();

    const bool syncOn = delayProcessor.syncEnabled.load (std::memory_order_relaxed);
    if (syncOn != lastSyncShown)
    {
        attachKnob (timeKnob, syncOn ? "SyncTIME" : "Time");
        lastSyncShown = syncOn;
    }
}

void NembraDelayAudioProcessorEditor::layoutProduct()
{
    const auto s = getScale();
    for (const auto& place : knobPlaces)
        placeKnob (this->*place.knob, place.x, place.y, place.w, place.h, place.fontHeight, place.sizeAdjust);

    bypassToggle.setBounds (scaledBounds (1156, 520, 18, 18));
    syncToggle.setBounds (scaledBounds (591, 431, 18, 18));
    syncCaption.setFont (captionFont());
    syncCaption.setBounds (scaledBounds (620, 425, 100, 30));
    delayTypeBox.setBounds ((int) (80 * s), (int) (346 * s), (int) (200 * s), (int) (40 * s));
    delayTypeCaption.setFont (captionFont());
    delayTypeCaption.setBounds (scaledBounds (60, 390, 240, 30));
    lamp.setBounds (scaledBounds (931, 322, 18, 18));
}
