#pragma once

#include "framework/controls/QuibbButton.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/editor/ProductEditor.h"
#include "products/spindra/NembraSpindraAudioProcessor.h"

class NembraSpindraAudioProcessorEditor : public ProductEditor
{
public:
    explicit NembraSpindraAudioProcessorEditor (NembraSpindraAudioProcessor& processorToUse);
    ~NembraSpindraAudioProcessorEditor() override;

    // The mode knob's own sweep, symmetric about the top: 257.22 to 462.78 degrees.
    static constexpr float modeRotaryStart = 4.489336f;
    static constexpr float modeRotaryEnd = 8.077035f;

    NembraSpindraAudioProcessor& spindraProcessor;

    LabelKnob rateKnob, depthKnob, modeKnob, stereoKnob, mixKnob;
    QuibbButtonGate modeUpButton, modeDownButton;

    // Each mode-button picture as embedded (160 x 160) and as shown at the current size.
    ButtonFaces modeDownPictures, modeUpPictures;

private:
    void addModeButton (QuibbButtonGate& button, const juce::String& parameterID, ButtonFaces& pictures,
                        const EmbeddedImage& normal, const EmbeddedImage& pressed);
    void rescaleModeButtonPictures();
    void layoutProduct() override;
    void productTimerTick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraSpindraAudioProcessorEditor)
};
