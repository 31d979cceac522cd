#pragma once

#include "framework/controls/QuibbKnob.h"
#include "framework/editor/ProductEditor.h"
#include "products/crusher/NembraCrusherAudioProcessor.h"

// Seven knobs and the Effect toggle; ULaw has no control of its own. No lamp and no display:
// the timer only feeds the meters.
class NembraCrusherAudioProcessorEditor : public ProductEditor
{
public:
    explicit NembraCrusherAudioProcessorEditor (NembraCrusherAudioProcessor& processorToUse);
    ~NembraCrusherAudioProcessorEditor() override;

    LabelKnob biasKnob, ditherKnob, rateKnob, inputFilterKnob, outputFilterKnob, bitsKnob, mixKnob;

private:
    void layoutProduct() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraCrusherAudioProcessorEditor)
};
