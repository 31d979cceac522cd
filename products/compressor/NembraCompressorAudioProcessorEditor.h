/*
 * Declares the compressor's editor: seven label knobs and the gain-reduction display as public
 * members, reached through member pointers in the editor's tables, plus the typed processor
 * reference the timer tick reads the engine through.
 */
#pragma once

#include "framework/controls/QuibbKnob.h"
#include "framework/editor/ProductEditor.h"
#include "products/compressor/CatEyeSquare.h"
#include "products/compressor/NembraCompressorAudioProcessor.h"

class NembraCompressorAudioProcessorEditor : public ProductEditor
{
public:
    explicit NembraCompressorAudioProcessorEditor (NembraCompressorAudioProcessor& processorToUse);
    ~NembraCompressorAudioProcessorEditor() override;

    NembraCompressorAudioProcessor& compressorProcessor;

    LabelKnob attackKnob, releaseKnob, ratioKnob, thresholdKnob, outKnob, chokeKnob, mixKnob;
    CatEyeSquare catEyeSquare;

private:
    void layoutProduct() override;
    void productTimerTick() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraCompressorAudioProcessorEditor)
};
