#include "products/spindra/NembraSpindraAudioProcessorEditor.h"

#include "framework/editor/ImageResizer.h"

#include <NembraSpindraInfo.h>
#include <SpindraArt.h>

#include <cmath>

namespace
{
using Editor = NembraSpindraAudioProcessorEditor;

const ProductEditor::Identity spindraEditorIdentity {
    NembraSpindraInfo::version,
    { SpindraArt::background_png, SpindraArt::background_pngSize },
    true,
};

ProductEditor::PeakSources peaksOf (SpindraEngine& engine)
{
    return { &engine.inputPeakL, &engine.inputPeakR, &engine.outputPeakL, &engine.outputPeakR };
}

struct KnobSetup
{
    LabelKnob Editor::*knob;
    const char* parameterID;
    const char* tooltip;
};

// In the order they are set up (and stacked).
constexpr KnobSetup knobSetups[] = {
    { &Editor::depthKnob, "Depth", "Sets the modulation depth of the delay time" },
    { &Editor::rateKnob, "Rate", "Sets the speed of the LFO" },
    { &Editor::modeKnob, "Mode", "Sets the mode of the plugin" },
    { &Editor::stereoKnob, "Stereo", "Controls the width of the stereo field" },
    { &Editor::mixKnob, "Mix", "Allows you to mix between a dry and a wet signal" },
};

struct Place
{
    juce::Component& (*component) (Editor&);
    int x, y, w, h;
};

struct KnobPlace
{
    LabelKnob Editor::*knob;
    int x, y, w, h;
    float fontHeight, sizeAdjust;
};

// In the order the layout applies them: the lamp and the mode buttons, then the knobs, then the toggle.
constexpr Place lampAndButtonPlaces[] = {
    { [] (Editor& e) -> juce::Component& { return e.lamp; }, 251, 322, 18, 18 },
    { [] (Editor& e) -> juce::Component& { return e.modeDownButton; }, 416, 368, 80, 80 },
    { [] (Editor& e) -> juce::Component& { return e.modeUpButton; }, 704, 368, 80, 80 },
};

constexpr KnobPlace knobPlaces[] = {
    { &Editor::modeKnob, 460, 100, 280, 314, 46.0f, -60.0f },
    { &Editor::depthKnob, 30, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::rateKnob, 190, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::stereoKnob, 870, 144, 140, 172, 34.0f, 0.0f },
    { &Editor::mixKnob, 1030, 144, 140, 172, 34.0f, 0.0f },
};

constexpr Place togglePlace { [] (Editor& e) -> juce::Component& { return e.bypassToggle; }, 1156, 520, 18, 18 };
constexpr int modeButtonPictureSide = 80; // base units; the embedded pictures are 160 x 160

juce::Image decode (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

void showPictures (juce::ImageButton& button, const Editor::ButtonPictures& pictures)
{
    button.setImages (false, true, true,
                      pictures.scaledNormal, 1.0f, juce::Colours::transparentBlack,
                      juce::Image(), 1.0f, juce::Colours::transparentBlack,
                      pictures.scaledPressed, 1.0f, juce::Colours::transparentBlack, 0.0f);
}
} // namespace

NembraSpindraAudioProcessorEditor::NembraSpindraAudioProcessorEditor (NembraSpindraAudioProcessor& processorToUse)
    : ProductEditor (processorToUse, spindraEditorIdentity, peaksOf (processorToUse.engine)),
      spindraProcessor (processorToUse)
{
    for (const auto& setup : knobSetups)
    {
        auto& knob = this->*setup.knob;
        if (&knob == &modeKnob)
        {
            knob.slider.setTooltip (setup.tooltip);
            attachKnob (knob, setup.parameterID);
            knob.slider.setRotaryParameters (modeRotaryStart, modeRotaryEnd, true);
            addAndMakeVisible (knob);
        }
        else
        {
            addKnob (knob, setup.parameterID, setup.tooltip);
        }
    }

    addToggle (bypassToggle, "Bypass", "red");

    modeUpButton.button.setButtonText ("mode");
    addModeButton (modeUpButton, "ModeUp", modeUpPictures);
    addModeButton (modeDownButton, "ModeDown", modeDownPictures);

    completeConstruction();
}

NembraSpindraAudioProcessorEditor::~NembraSpindraAudioProcessorEditor() = default;

void NembraSpindraAudioProcessorEditor::addModeButton (QuibbButtonGate& button, const juce::String& parameterID,
                                                       ButtonPictures& pictures)
{
    button.button.setClickingTogglesState (true);
    const bool up = &button == &modeUpButton;
    pictures.normal = up ? decode (SpindraArt::mode_up_png, SpindraArt::mode_up_pngSize)
                         : decode (SpindraArt::mode_down_png, SpindraArt::mode_down_pngSize);
    pictures.pressed = up ? decode (SpindraArt::mode_up_pressed_png, SpindraArt::mode_up_pressed_pngSize)
                          : decode (SpindraArt::mode_down_pressed_png, SpindraArt::mode_down_pressed_pngSize);
    showPictures (button.button, pictures);
    button.attachToParameter (processor.parameters, parameterID);
    bindMidiLearn (button, parameterID);
    addAndMakeVisible (button);
}

void NembraSpindraAudioProcessorEditor::rescaleModeButtonPictures()
{
    const int side = juce::roundToInt (modeButtonPictureSide * getScale());
    for (auto [button, pictures] : { std::pair (&modeDownButton, &modeDownPictures), std::pair (&modeUpButton, &modeUpPictures) })
    {
        pictures->scaledNormal = resizeImage (pictures->normal, side, side);
        pictures->scaledPressed = resizeImage (pictures->pressed, side, side);
        showPictures (button->button, *pictures);
    }
}

void NembraSpindraAudioProcessorEditor::layoutProduct()
{
    rescaleModeButtonPictures();

    for (const auto& place : lampAndButtonPlaces)
        place.component (*this).setBounds (scaledBounds (place.x, place.y, place.w, place.h));

    const auto s = getScale();
    for (const auto& place : knobPlaces)
    {
        auto& knob = this->*place.knob;
        knob.fontHeight = (float) (place.fontHeight * s);
        knob.sizeAdjust = (float) (place.sizeAdjust * s);
        knob.setBounds (scaledBounds (place.x, place.y, place.w, place.h));
    }

    togglePlace.component (*this).setBounds (scaledBounds (togglePlace.x, togglePlace.y, togglePlace.w, togglePlace.h));
}

void NembraSpindraAudioProcessorEditor::productTimerTick()
{
    // The mean of the two LFOs' first taps: faint (23) while they stand still, full at their peaks
    // and beyond (Depth above 100 % takes the value past 1).
    const float lfo = spindraProcessor.engine.params.lfoDisplay.load();
    if (! std::isfinite (lfo))
        return;
    lamp.brightness = (juce::uint8) (int) juce::jlimit (23.0f, 255.0f, lfo * 255.0f);
    lamp.repaint();
}
