#pragma once

#include "framework/controls/ComboBoxImproved.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/editor/ProductEditor.h"
#include "products/delay/NembraDelayAudioProcessor.h"

class NembraDelayAudioProcessorEditor : public ProductEditor
{
public:
    explicit NembraDelayAudioProcessorEditor (NembraDelayAudioProcessor& processorToUse);
    ~NembraDelayAudioProcessorEditor() override;

    // After the Sync button's attachment has taken the user's click (syncEnabled holds the new
    // state): convert the time to the grid, or back.
    void resyncTime();

    NembraDelayAudioProcessor& delayProcessor;

    LabelKnob toneKnob, feedbackKnob, timeKnob, spinKnob, mixKnob, pingPongKnob;
    ComboBoxImproved delayTypeBox;
    std::unique_ptr<AudioSafeComboBoxAttachment> delayTypeAttachment;
    juce::Label delayTypeCaption, syncCaption;
    QuibbToggle syncToggle;
    bool lastSyncShown = false;

private:
    void layoutProduct() override;
    void productTimerTick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraDelayAudioProcessorEditor)
};
