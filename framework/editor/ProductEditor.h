#pragma once

#include "framework/controls/ComboBoxImproved.h"
#include "framework/controls/LookingFabulous.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/controls/VUMeterCircle.h"
#include "framework/dsp/MeterPeak.h"
#include "framework/presets/PresetManager.h"
#include "framework/presets/PresetMenu.h"
#include "framework/processor/ProductProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The editors' tooltip window. Switched off, it finds no tip for any control, so none can show:
// JUCE shows a tip once its 32-bit millisecond counter since boot passes the moment the mouse
// settled plus the delay, and with the largest delay (what "off" is) that sum wraps round for half
// of every 49.7 days of uptime, from 24.86 days on, when every tip would show at once.
class ProductTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    // On: tips after the delay. Off: never; a tip showing goes.
    void setTipsShown (bool shown, int delayMs);
    bool areTipsShown() const noexcept { return tipsShown; }

    juce::String getTipFor (juce::Component& component) override;

private:
    bool tipsShown = false;
};

// What every product editor shares: sizing on the 1200 x 620 base canvas with the "Scale"
// setting, resize limits at a fixed aspect ratio, the shared look-and-feel, tooltips with the
// "Show Tooltips" setting, the right-click GUI-size menu, the 40 ms meter feed, the preset area
// with its previous/next buttons, the version label, the caption font and the background; the
// Effect toggle, and the set-up and layout of a product's knobs, captions and lamp.
//
// A product editor derives from it, builds its own controls in its constructor (its knobs from a
// table of KnobSetup rows), then calls completeConstruction(); it lays out its controls in
// layoutProduct() (its knobs from a table of KnobPlace rows) and adds its timer work in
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
    static constexpr int minimumWidth = 480;
    static constexpr int minimumHeight = 248;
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

    // A picture button's faces as embedded, and the copies at the current size that it shows.
    struct ButtonFaces
    {
        juce::Image normal, pressed, scaledNormal, scaledPressed;

        void rescale (int w, int h);
        void showOn (juce::ImageButton& button) const;
    };

    // An embedded picture, or no image where there is none.
    static juce::Image decodeImage (const EmbeddedImage& image);

    // The rows of a product's knob tables. A setup names the knob's parameter and tooltip; a
    // place its base rectangle, the height of its name, its size adjustment and its kerning.
    template <typename Editor>
    struct KnobSetup
    {
        LabelKnob Editor::*knob;
        const char* parameterID;
        const char* tooltip;
    };

    template <typename Editor>
    struct KnobPlace
    {
        LabelKnob Editor::*knob;
        int x, y, w, h;
        float fontHeight, sizeAdjust;
        float kerning = QuibbKnob::defaultKerning;
    };

    // The peaks are the four every product's engine publishes.
    ProductEditor (ProductProcessor& processorToUse, const Identity& identityToUse, nembra::dsp::MeterPeaks& peaks);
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
    // Each number scaled and truncated, where a product's own component (not a knob or a toggle)
    // is placed so.
    juce::Rectangle<int> truncatedBounds (int x, int y, int w, int h) const;
    // A knob at its base rectangle: its label's font height and size adjustment scaled, and its
    // kerning, first, as its own layout reads them when the bounds change.
    void placeKnob (LabelKnob& knob, int x, int y, int w, int h, float fontHeight, float sizeAdjust,
                    float kerning = QuibbKnob::defaultKerning) const;

    ProductProcessor& processor;
    ProductTooltipWindow tooltipWindow;
    std::shared_ptr<LookingFabulous> lookAndFeel;

protected:
    void completeConstruction();

    // The product controls' set-up, in the order the products list them: made visible inside the
    // editor first (so that its attachment finds the editor's poller and never runs one of its own),
    // tooltip on the control, bound to its parameter, given its MIDI-learn slot and the processor's map.
    // A toggle's style is its button text ("red", "white", ...); it flips on click.
    void addKnob (LabelKnob& knob, const juce::String& parameterID, const juce::String& tooltip);
    void addToggle (QuibbToggle& toggle, const juce::String& parameterID, const juce::String& style,
                    const juce::String& tooltip = {});
    // Binds (or re-binds) a knob to a parameter with that parameter's MIDI-learn slot.
    void attachKnob (LabelKnob& knob, const juce::String& parameterID);
    void bindMidiLearn (MidiLearnControl& control, const juce::String& parameterID);

    // A table's knobs, in its order.
    template <typename Editor, size_t numKnobs>
    void addKnobs (const KnobSetup<Editor> (&setups)[numKnobs])
    {
        auto& editor = static_cast<Editor&> (*this);
        for (const auto& setup : setups)
            addKnob (editor.*setup.knob, setup.parameterID, setup.tooltip);
    }

    template <typename Editor, size_t numKnobs>
    void placeKnobs (const KnobPlace<Editor> (&places)[numKnobs])
    {
        auto& editor = static_cast<Editor&> (*this);
        for (const auto& place : places)
            placeKnob (editor.*place.knob, place.x, place.y, place.w, place.h, place.fontHeight, place.sizeAdjust,
                       place.kerning);
    }

    // A caption of the product's own, centred, in the caption font once placed.
    void addCaption (juce::Label& caption, const juce::String& text);
    void placeCaption (juce::Label& caption, int x, int y, int w, int h);

    // Every product's Effect switch: the red toggle of "Bypass", added where the product's
    // stacking order has it; the layout places it in the bottom right corner.
    void addBypassToggle();

    // The lamp at a level where 1 is full (Bulb::brightnessForLevel).
    void showLampLevel (float level);

    virtual void layoutProduct() {}
    virtual void productTimerTick() {}

    SharedSettingsFile* getSettings() const { return processor.appProperties.getUserSettings(); }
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
    nembra::dsp::MeterPeaks& meterPeaks;

    std::unique_ptr<PresetManager> presetManager;
    ComboBoxImproved presetBox;
    std::unique_ptr<PresetManager::ComboBoxAttachment> presetBoxAttachment;
    juce::ImageButton nextButton, previousButton;
    // The 34 x 26 faces of each button, and their copies at the current scale.
    ButtonFaces nextFaces, previousFaces;
    Bulb lamp;
    VUMeterCircle inputMeterL, inputMeterR, outputMeterL, outputMeterR;
    juce::Label versionLabel;
    float captionKerning = 0.2f;

private:
    double scale = 0.5;
    // What closing stores: the scale of the last size within the resize limits.
    double chosenScale = 0.5;
    // The scale it opened at: closing stores chosenScale only when it differs.
    double openedScale = 0.5;
    int tooltipDelayMs = tooltipsOffDelayMs;
    ParameterPoller parameterPoller;
    // Made at the first paint after a change of size (or of the window colour), then only drawn.
    juce::Image scaledBackground;
    juce::Colour scaledBackgroundFill;

public:
    // After the poller: its attachment leaves the poller before the poller goes.
    QuibbToggle bypassToggle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductEditor)
};
