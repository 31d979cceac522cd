/*
 * Builds the Spindra editor on ProductEditor: it sets up the five knobs from one table, adds the
 * bypass toggle and two picture buttons bound to the ModeUp and ModeDown parameters, then lets the
 * base finish construction. On each layout it rescales the button pictures to the current size
 * before placing the lamp, the buttons and the knobs. On each timer tick it drives the lamp from
 * the engine's LFO display value. Both knob tables name their knob by member pointer, so their
 * orders are independent: one sets creation and stacking, the other only placement.
 */
#include "products/spindra/NembraSpindraAudioProcessorEditor.h"

#include <NembraSpindraInfo.h>
#include <SpindraArt.h>

namespace
{
using Editor = NembraSpindraAudioProcessorEditor;

const ProductEditor::Identity spindraEditorIdentity {
    NembraSpindraInfo::version,
    { SpindraArt::background_png, SpindraArt::background_pngSize },
    true,
};

// In the order they are set up (and stacked).
constexpr ProductEditor::KnobSetup<Editor> knobSetups[] = {
    { &Editor::depthKnob, "Depth", "Sets the modulation depth of the delay time" },
    { &Editor::rateKnob, "Rate", "Sets the speed of the LFO" },
    { &Editor::modeKnob, "Mode", "Sets the mode of the plugin" },
    { &Editor::stereoKnob, "Stereo", "Controls the width of the stereo field" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
};

// Matched by member pointer, so this order need not follow knobSetups; the mode knob gets the
// largest box.
constexpr ProductEditor::KnobPlace<Editor> knobPlaces[] = {
    { &Editor::modeKnob, 460, 100, 280, 314, 46.0f, -60.0f },
    { &Editor::depthKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::rateKnob, 190, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::stereoKnob, 870, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::mixKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
};

constexpr int modeButtonPictureSide = 80; // base units; the embedded pictures are 160 x 160

} // namespace

NembraSpindraAudioProcessorEditor::NembraSpindraAudioProcessorEditor (NembraSpindraAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, spindraEditorIdentity, processorToUse.engine),
      spindraProcessor (processorToUse)
{
    // The true keeps the mode knob stopping at both ends of its own sweep rather than wrapping
    // round from one end to the other.
    modeKnob.slider.setRotaryParameters (modeRotaryStart, modeRotaryEnd, true);
    addKnobs (knobSetups);
    addBypassToggle();

    modeUpButton.button.setButtonText ("mode");
    // Each button gets its own pair of embedded pictures, decoded once here and kept in the member
    // passed in, so rescaleModeButtonPictures can resize them on every layout.
    addModeButton (modeUpButton, "ModeUp", modeUpPictures, { SpindraArt::mode_up_png, SpindraArt::mode_up_pngSize },
                   { SpindraArt::mode_up_pressed_png, SpindraArt::mode_up_pressed_pngSize });
    addModeButton (modeDownButton, "ModeDown", modeDownPictures, { SpindraArt::mode_down_png, SpindraArt::mode_down_pngSize },
                   { SpindraArt::mode_down_pressed_png, SpindraArt::mode_down_pressed_pngSize });

    completeConstruction();
}

NembraSpindraAudioProcessorEditor::~NembraSpindraAudioProcessorEditor() = default;

void NembraSpindraAudioProcessorEditor::addModeButton (QuibbButtonGate& button, const juce::String& parameterID,
                                                       ButtonFaces& pictures, const EmbeddedImage& normal,
                                                       const EmbeddedImage& pressed)
{
    // The button holds its state between clicks, so the bound parameter sees a value held at 0 or
    // 1; modeUpMoved and modeDownMoved step Mode only on a rise past 0.5.
    button.button.setClickingTogglesState (true);
    pictures.normal = decodeImage (normal);
    pictures.pressed = decodeImage (pressed);
    pictures.showOn (button.button);
    addAndMakeVisible (button); // before it is bound: its attachment joins the editor's poller at once
    button.attachToParameter (processor.parameters, parameterID);
    // MIDI learn binds to the same parameter ID, so a learned controller goes through the same
    // press test as a click.
    bindMidiLearn (button, parameterID);
}

void NembraSpindraAudioProcessorEditor::rescaleModeButtonPictures()
{
    // scaled turns the 80 base units into pixels at the current size; both 160 x 160 pictures are
    // rescaled to that side and shown on their buttons again, so each button draws its resized
    // faces.
    const int side = scaled (modeButtonPictureSide);
    for (auto [button, pictures] : { std::pair (&modeDownButton, &modeDownPictures), std::pair (&modeUpButton, &modeUpPictures) })
    {
        pictures->rescale (side, side);
        pictures->showOn (button->button);
    }
}

void NembraSpindraAudioProcessorEditor::layoutProduct()
{
    // Rescaled first, so the buttons placed below already carry pictures of their new size.
    rescaleModeButtonPictures();

    // The lamp and the mode buttons, then the knobs.
    lamp.setBounds (scaledBounds (251, 322, 18, 18));
    // 80 x 80 base units, the same side as modeButtonPictureSide, so each picture fills its
    // button.
    modeDownButton.setBounds (scaledBounds (416, 368, 80, 80));
    modeUpButton.setBounds (scaledBounds (704, 368, 80, 80));

    placeKnobs (knobPlaces);
}

void NembraSpindraAudioProcessorEditor::productTimerTick()
{
    // The mean of the two LFOs' first taps: faint (23) while they stand still, full at their peaks
    // and beyond (Depth above 100 % takes the value past 1).
    showLampLevel (spindraProcessor.engine.params.lfoDisplay.load());
}
