/*
 * Declares the chorus editor. Its knobs, labels and toggle are public members so the tables in the
 * .cpp can name them through member pointers, while the layout and timer hooks stay private
 * overrides.
 */
#pragma once

#include "framework/controls/QuibbKnob.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/editor/ProductEditor.h"
#include "products/chorus/NembraChorusAudioProcessor.h"

class NembraChorusAudioProcessorEditor : public ProductEditor
{
public:
    explicit NembraChorusAudioProcessorEditor (NembraChorusAudioProcessor& processorToUse);
    ~NembraChorusAudioProcessorEditor() override;

    NembraChorusAudioProcessor& chorusProcessor;

    LabelKnob rateKnob, depthKnob, timeKnob, feedbackKnob, mixKnob;
    juce::Label stereoLabel, modeLabel; // the two lines of the Stereo switch's caption
    QuibbToggle stereoToggle;

private:
    void layoutProduct() override;
    void productTimerTick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraChorusAudioProcessorEditor)
};
