#pragma once

#include "framework/controls/ComboBoxImproved.h"
#include "framework/controls/LookingFabulous.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/controls/VUMeterCircle.h"
#include "framework/presets/PresetManager.h"
#include "framework/presets/PresetMenu.h"
#include "framework/processor/ProductProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// What every product editor shares: sizing on the 1200 x 620 base canvas with the "Scale"
// setting, resize limits at a fixed aspect ratio, the shared look-and-feel, tooltips with the
// "Show Tooltips" setting, the right-click GUI-size menu, the 40 ms meter feed, the preset area
// with its previous/next buttons, the version label, the caption font and the background.
//
// A product editor derives from it, builds its own controls in its constructor, then calls
// completeConstruction(); it lays out its controls in layoutProduct() and adds its timer work in
// productTimerTick(). Its one ParameterPoller serves the audio-safe attachments of every control
// inside it, however they were attached.
class ProductEditor : public juce::AudioProcessorEditor,
                      public ParameterPoller::Host,
                      private juce::Timer
{
public:
    // Keys of the product's settings file.
    struct SettingsKey
    {
        static constexpr const char* scale = "Scale";
        static constexpr const char* showTooltips = "Show Tooltips";
    };

    static constexpr int baseWidth = 1200;
    static constexpr int baseHeight = 620;
    static constexpr int tooltipsOnDelayMs = 700;
    static constexpr int tooltipsOffDelayMs = 2147483647;

    struct EmbeddedImage
    {
        const void* data = nullptr;
        int size = 0;
    };

    struct Identity
    {
        const char* version; // the product's <Target>Info::version; the name is the processor's
        EmbeddedImage background; // 1200 x 620
        bool hasLamp;
        float captionKerning = 0.2f; // of the captions (variant 0); variant > 0 always has 0.16
    };

    struct PeakSources
    {
        std::atomic<float>* inputPeakL;
        std::atomic<float>* inputPeakR;
        std::atomic<float>* outputPeakL;
        std::atomic<float>* outputPeakR;
    };

    ProductEditor (ProductProcessor& processorToUse, const Identity& identityToUse, PeakSources peaks);
    ~ProductEditor() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    ParameterPoller& getParameterPoller() override { return parameterPoller; }

    void showGuiSizeMenu();
    // The menu showGuiSizeMenu shows, built without showing it.
    juce::PopupMenu createGuiSizeMenu() const;
    static void guiSizeMenuFinished (int result, juce::Component::SafePointer<ProductEditor> editor);
    void updateVersionLabel();

    // One 40 ms tick: the meters take the engine's peaks, then the product's own work.
    void timerCallback() override;

    // The caption font: the embedded heavy face at horizontal scale 0.88 (variant > 0) or 0.86,
    // height 14; sets captionKerning to 0.16 or the product's caption kerning (0.2 unless the
    // product says otherwise). Callers apply height and kerning.
    juce::Font loadEmbeddedFont (int variant);
    juce::Font captionFont (int variant = 0);

    double getScale() const noexcept { return scale; }
    // What the tooltip window was last given (it keeps its delay to itself).
    int getTooltipDelayMs() const noexcept { return tooltipDelayMs; }
    int scaled (double baseValue) const;
    juce::Rectangle<int> scaledBounds (int x, int y, int w, int h) const;
    // A knob at its base rectangle: its label's font height and size adjustment scaled first, as
    // its own layout reads them when the bounds change.
    void placeKnob (LabelKnob& knob, int x, int y, int w, int h, float fontHeight, float sizeAdjust) const;

    ProductProcessor& processor;
    juce::TooltipWindow tooltipWindow;
    std::shared_ptr<LookingFabulous> lookAndFeel;

protected:
    void completeConstruction();

    // The product controls' set-up, in the order the products list them: tooltip on the control,
    // bound to its parameter, given its MIDI-learn slot and the processor's map, made visible.
    // A toggle's style is its button text ("red", "white", ...); it flips on click.
    void addKnob (LabelKnob& knob, const juce::String& parameterID, const juce::String& tooltip);
    void addToggle (QuibbToggle& toggle, const juce::String& parameterID, const juce::String& style,
                    const juce::String& tooltip = {});
    // Binds (or re-binds) a knob to a parameter with that parameter's MIDI-learn slot.
    void attachKnob (LabelKnob& knob, const juce::String& parameterID);
    void bindMidiLearn (MidiLearnControl& control, const juce::String& parameterID);

    virtual void layoutProduct() {}
    virtual void productTimerTick() {}

    juce::PropertiesFile* getSettings() const { return processor.appProperties.getUserSettings(); }
    void setTooltipsShown (bool shown);

private:
    bool tooltipsStored() const;
    void rescaleButtonImages();
    // The window colour under the background picture scaled to the pixels the context paints.
    const juce::Image& scaledBackgroundFor (juce::Graphics& g);
    void applyButtonImages();
    void placeMeter (VUMeterCircle& meter, int x, float diameter, float startAngle, float endAngle);

public:
    const Identity identity;
    const PeakSources peakSources;

    std::unique_ptr<PresetManager> presetManager;
    ComboBoxImproved presetBox;
    std::unique_ptr<PresetManager::ComboBoxAttachment> presetBoxAttachment;
    juce::ImageButton nextButton, previousButton;
    // The 34 x 26 faces of each button, and their copies at the current scale.
    struct ButtonFaces
    {
        juce::Image normal, down, scaledNormal, scaledDown;
    };
    ButtonFaces nextFaces, previousFaces;
    Bulb lamp;
    VUMeterCircle inputMeterL, inputMeterR, outputMeterL, outputMeterR;
    juce::Label versionLabel;
    float captionKerning = 0.2f;

private:
    double scale = 0.5;
    int tooltipDelayMs = tooltipsOffDelayMs;
    ParameterPoller parameterPoller;
    // Made at the first paint after a change of size (or of the window colour), then only drawn.
    juce::Image scaledBackground;
    juce::Colour scaledBackgroundFill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductEditor)
};
