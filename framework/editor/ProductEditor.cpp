#include "framework/editor/ProductEditor.h"

#include "framework/controls/ControlAssets.h"
#include "framework/editor/ImageResizer.h"

#include <NembraAssets.h>

#include <cmath>
#include <initializer_list>

namespace
{
// The base value scaled and rounded to the nearest integer, halves to even.
int roundHalfEven (double value)
{
    return (int) std::nearbyint (value);
}
} // namespace

ProductEditor::ProductEditor (ProductProcessor& processorToUse, const Identity& identityToUse,
                              nembra::dsp::MeterPeaks& peaks)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      tooltipWindow (this),
      lookAndFeel (getSharedLookAndFeel()),
      identity (identityToUse),
      meterPeaks (peaks)
{
    presetManager = std::make_unique<PresetManager> (processor);
    presetBoxAttachment = std::make_unique<PresetManager::ComboBoxAttachment> (*presetManager, presetBox);
    nextFaces.normal = decodeImage ({ NembraAssets::next_normal_png, NembraAssets::next_normal_pngSize });
    nextFaces.pressed = decodeImage ({ NembraAssets::next_down_png, NembraAssets::next_down_pngSize });
    previousFaces.normal = decodeImage ({ NembraAssets::previous_normal_png, NembraAssets::previous_normal_pngSize });
    previousFaces.pressed = decodeImage ({ NembraAssets::previous_down_png, NembraAssets::previous_down_pngSize });
}

ProductEditor::~ProductEditor()
{
    stopTimer();

    // Only a size chosen while this editor was open is this editor's to store: another instance's
    // user may have chosen one since it opened. An unset or unusable "Scale" is filled in, unless
    // another instance has stored one meanwhile.
    if (auto* settings = getSettings())
    {
        if (chosenScale != openedScale)
            settings->setValue (SettingsKey::scale, chosenScale);
        else if (settings->getDoubleValue (SettingsKey::scale, 0.0) != chosenScale)
            settings->setValueUnlessChangedElsewhere (SettingsKey::scale, chosenScale);
    }

    // The last editor of this plug-in file lets the shared look-and-feel go: stop it being the
    // default first, so nothing is left drawing with it.
    if (lookAndFeel.use_count() == 1 && &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void ProductEditor::completeConstruction()
{
    auto* settings = getSettings();
    // What another instance's user chose since this instance read the file.
    if (settings != nullptr)
        settings->readAgain ({ SettingsKey::scale, SettingsKey::showTooltips });

    scale = settings != nullptr ? settings->getDoubleValue (SettingsKey::scale, 0.0) : 0.0;
    if (scale <= 0.0)
        scale = 0.5;
    chosenScale = scale;
    setSize ((int) (baseWidth * scale), (int) (baseHeight * scale));

    setResizeLimits (minimumWidth, minimumHeight, baseWidth, baseHeight);
    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    setResizable (true, true);
    // The limits have had their say on a stored size beyond them.
    openedScale = chosenScale;

    // Beneath the product's controls, which were added first: a knob lying over a meter's
    // rectangle (the time knob in the middle of the ring) must still get its clicks.
    int stackIndex = 0;
    for (auto* child : std::initializer_list<juce::Component*> { &inputMeterL, &inputMeterR, &outputMeterL, &outputMeterR })
        addAndMakeVisible (child, stackIndex++);
    if (identity.hasLamp)
        addAndMakeVisible (lamp, stackIndex++);
    addAndMakeVisible (presetBox, stackIndex++);
    addAndMakeVisible (nextButton, stackIndex++);
    addAndMakeVisible (previousButton, stackIndex++);
    presetBox.setEditableText (false);

    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    // Children laid out before this moment took their fonts from the previous default; let them
    // pick up the shared look now rather than at the first resize.
    sendLookAndFeelChange();

    setTooltipsShown (tooltipsStored());

    applyButtonImages();
    nextButton.onClick = [this] { presetManager->loadNextPreset(); };
    previousButton.onClick = [this] { presetManager->loadPreviousPreset(); };

    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    versionLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (versionLabel);
    updateVersionLabel();

    startTimer (40);
}

bool ProductEditor::tooltipsStored() const
{
    auto* settings = getSettings();
    return settings != nullptr && settings->getBoolValue (SettingsKey::showTooltips, false);
}

void ProductEditor::setTooltipsShown (bool shown)
{
    tooltipDelayMs = shown ? tooltipsOnDelayMs : tooltipsOffDelayMs;
    tooltipWindow.setTipsShown (shown, tooltipDelayMs);
}

//==============================================================================
void ProductTooltipWindow::setTipsShown (bool shown, int delayMs)
{
    tipsShown = shown;
    setMillisecondsBeforeTipAppears (delayMs);
    if (! shown)
        hideTip();
}

juce::String ProductTooltipWindow::getTipFor (juce::Component& component)
{
    return tipsShown ? juce::TooltipWindow::getTipFor (component) : juce::String();
}

void ProductEditor::updateVersionLabel()
{
    versionLabel.setText (processor.getName() + " " + identity.version, juce::dontSendNotification);
}

void ProductEditor::bindMidiLearn (MidiLearnControl& control, const juce::String& parameterID)
{
    control.midiMap = &processor.midiMap;
    control.midiIndex = processor.getMidiLearnIndex (parameterID);
}

void ProductEditor::attachKnob (LabelKnob& knob, const juce::String& parameterID)
{
    knob.attachToParameter (processor.parameters, parameterID);
    bindMidiLearn (knob, parameterID);
}

void ProductEditor::addKnob (LabelKnob& knob, const juce::String& parameterID, const juce::String& tooltip)
{
    addAndMakeVisible (knob);
    knob.slider.setTooltip (tooltip);
    attachKnob (knob, parameterID);
}

void ProductEditor::addToggle (QuibbToggle& toggle, const juce::String& parameterID, const juce::String& style,
                               const juce::String& tooltip)
{
    addAndMakeVisible (toggle);
    toggle.button.setClickingTogglesState (true);
    toggle.button.setButtonText (style);
    if (tooltip.isNotEmpty())
        toggle.button.setTooltip (tooltip);
    toggle.attachToParameter (processor.parameters, parameterID);
    bindMidiLearn (toggle, parameterID);
}

//==============================================================================
int ProductEditor::scaled (double baseValue) const
{
    return roundHalfEven (baseValue * scale);
}

juce::Rectangle<int> ProductEditor::scaledBounds (int x, int y, int w, int h) const
{
    return { scaled (x), scaled (y), scaled (w), scaled (h) };
}

juce::Rectangle<int> ProductEditor::truncatedBounds (int x, int y, int w, int h) const
{
    return { (int) (x * scale), (int) (y * scale), (int) (w * scale), (int) (h * scale) };
}

void ProductEditor::placeKnob (LabelKnob& knob, int x, int y, int w, int h, float fontHeight, float sizeAdjust,
                               float kerning) const
{
    knob.fontHeight = (float) (fontHeight * scale);
    knob.sizeAdjust = (float) (sizeAdjust * scale);
    knob.kerning = kerning;
    knob.setBounds (scaledBounds (x, y, w, h));
}

void ProductEditor::addCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (caption);
}

void ProductEditor::placeCaption (juce::Label& caption, int x, int y, int w, int h)
{
    caption.setFont (captionFont());
    caption.setBounds (scaledBounds (x, y, w, h));
}

void ProductEditor::addBypassToggle()
{
    addToggle (bypassToggle, "Bypass", "red");
}

void ProductEditor::showLampLevel (float level)
{
    lamp.brightness = Bulb::brightnessForLevel (level);
    lamp.repaint();
}

juce::Image ProductEditor::decodeImage (const EmbeddedImage& image)
{
    if (image.data == nullptr || image.size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (image.data, image.size);
}

void ProductEditor::ButtonFaces::rescale (int w, int h)
{
    scaledNormal = resizeImage (normal, w, h);
    scaledPressed = resizeImage (pressed, w, h);
}

void ProductEditor::ButtonFaces::showOn (juce::ImageButton& button) const
{
    button.setImages (false, true, true,
                      scaledNormal, 1.0f, juce::Colours::transparentBlack,
                      juce::Image(), 1.0f, juce::Colours::transparentBlack,
                      scaledPressed, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

void ProductEditor::rescaleButtonImages()
{
    const int w = scaled (34), h = scaled (26);
    for (auto* faces : { &nextFaces, &previousFaces })
        faces->rescale (w, h);
}

void ProductEditor::applyButtonImages()
{
    nextFaces.showOn (nextButton);
    previousFaces.showOn (previousButton);
}

void ProductEditor::placeMeter (VUMeterCircle& meter, int x, float diameter, float startAngle, float endAngle)
{
    meter.arcDiameter = diameter * (float) scale;
    meter.arcStartAngle = startAngle;
    meter.arcEndAngle = endAngle;
    meter.arcCentreY = 168.0f * (float) scale;
    meter.setBounds (scaledBounds (x, 80, 300, 266));
}

void ProductEditor::resized()
{
    scale = getWidth() / (double) baseWidth;
    // Sizes the window system gives the editor on its own (1 x 1 while the host takes the window
    // down, its geometry of the moment when JUCE's XEmbed handshake ends late) can lie outside the
    // limits: laid out, but not kept as the size to open at next time.
    if (getWidth() >= minimumWidth && getWidth() <= baseWidth && getHeight() >= minimumHeight && getHeight() <= baseHeight)
        chosenScale = scale;
    rescaleButtonImages();
    applyButtonImages();

    placeMeter (inputMeterL, 300, 476.0f, -1.975f, -1.94f);
    placeMeter (inputMeterR, 300, 432.0f, -1.939f, -1.924f);
    placeMeter (outputMeterL, 600, 432.0f, 1.939f, 1.924f);
    placeMeter (outputMeterR, 600, 476.0f, 1.975f, 1.94f);
    presetBox.setBounds (scaledBounds (400, 14, 400, 40));
    previousButton.setBounds (scaledBounds (851, 7, 54, 60));
    nextButton.setBounds (scaledBounds (917, 7, 54, 60));
    versionLabel.setBounds (scaledBounds (180, 572, 840, 40));
    versionLabel.setFont (juce::Font ((float) (22.0 * scale), juce::Font::plain));
    bypassToggle.setBounds (scaledBounds (1156, 520, 18, 18));

    layoutProduct();
}

const juce::Image& ProductEditor::scaledBackgroundFor (juce::Graphics& g)
{
    const auto fill = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // On a scaled display the context paints more pixels than the editor has: scale the picture
    // to those, so that it is no blurrier than when it was drawn from its full size every time.
    const auto pixelScale = (double) g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::jmax (1, juce::roundToInt (getWidth() * pixelScale));
    const int h = juce::jmax (1, juce::roundToInt (getHeight() * pixelScale));

    if (scaledBackground.getWidth() == w && scaledBackground.getHeight() == h && scaledBackgroundFill == fill)
        return scaledBackground;

    // The window colour with the picture drawn over it from its full size by the graphics
    // context, as a paint did before: the same resampling, so the same pixels.
    scaledBackground = juce::Image (fill.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
    scaledBackgroundFill = fill;
    juce::Graphics scaling (scaledBackground);
    scaling.fillAll (fill);
    const auto background = decodeImage (identity.background);
    if (background.isValid())
        scaling.drawImage (background, 0, 0, w, h, 0, 0, background.getWidth(), background.getHeight());
    return scaledBackground;
}

void ProductEditor::paint (juce::Graphics& g)
{
    // Scaled once per size: the meters repaint the editor 25 times a second.
    const auto& background = scaledBackgroundFor (g);
    g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(), background.getHeight());

    // The dark band behind the meters: a ring segment over the top, its ends rounded off by
    // quadratic curves.
    const float w = (float) getWidth();
    const float s = (float) scale;
    const float cx = w / 2.0f, cy = 248.0f * s;
    const float ri = 196.0f * s, ro = 239.0f * s, rm = ro - (ro - ri) / 2.0f;
    const float a1 = 1.98f, a2 = 1.9265f, a3 = 1.927f;
    auto at = [cx, cy] (float angle, float radius)
    { return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle)); };

    juce::Path band;
    band.addCentredArc (cx, cy, ri, ri, 0.0f, a3, -a3, true);
    band.quadraticTo (at (-a2, rm), at (-a1, ro));
    band.addCentredArc (cx, cy, ro, ro, 0.0f, -a1, a1, false);
    band.quadraticTo (at (a2, rm), at (a3, ri));

    g.reduceClipRegion (juce::Rectangle<float> (w / 4.0f, w / 21.0f, w / 2.0f, w / 2.0f).toNearestInt());
    if (! g.isClipEmpty() && ! band.isEmpty())
    {
        g.setColour (juce::Colour (0xff1b0e15));
        g.fillPath (band);
    }
}

void ProductEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showGuiSizeMenu();
}

//==============================================================================
void ProductEditor::showGuiSizeMenu()
{
    createGuiSizeMenu().showMenuAsync (juce::PopupMenu::Options(),
                                       [safe = juce::Component::SafePointer<ProductEditor> (this)] (int result)
                                       { guiSizeMenuFinished (result, safe); });
}

juce::PopupMenu ProductEditor::createGuiSizeMenu() const
{
    const int currentPercent = juce::roundToInt (scale * 200.0);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Set GUI size:");
    for (int percent = 80; percent <= 200; percent += 20)
        menu.addItem (percent, juce::String (percent) + "% ", true, percent == currentPercent);
    menu.addSeparator();
    menu.addItem (1, "Show Tooltips", true, tooltipsStored());
    return menu;
}

void ProductEditor::guiSizeMenuFinished (int result, juce::Component::SafePointer<ProductEditor> editor)
{
    if (editor == nullptr || result == 0)
        return;

    if (result == 1)
    {
        const bool shown = editor->tooltipsStored();
        if (auto* settings = editor->getSettings())
            settings->setValue (SettingsKey::showTooltips, ! shown);
        editor->setTooltipsShown (! shown);
        return;
    }

    const double s = result * 0.5 * 0.01;
    editor->setBounds (editor->getX(), editor->getY(), juce::roundToInt (baseWidth * s), juce::roundToInt (baseHeight * s));
}

//==============================================================================
void ProductEditor::timerCallback()
{
    inputMeterL.setLevel (meterPeaks.inputPeakL.exchange (0.0f, std::memory_order_relaxed));
    inputMeterR.setLevel (meterPeaks.inputPeakR.exchange (0.0f, std::memory_order_relaxed));
    outputMeterL.setLevel (meterPeaks.outputPeakL.exchange (0.0f, std::memory_order_relaxed));
    outputMeterR.setLevel (meterPeaks.outputPeakR.exchange (0.0f, std::memory_order_relaxed));
    productTimerTick();
}

//==============================================================================
juce::Font ProductEditor::loadEmbeddedFont (int variant)
{
    captionKerning = variant > 0 ? 0.16f : identity.captionKerning;
    juce::Font font (getEmbeddedTypeface());
    font.setHeight (14.0f);
    font.setExtraKerningFactor (0.0f);
    font.setHorizontalScale (variant > 0 ? 0.88f : 0.86f);
    return font;
}

juce::Font ProductEditor::captionFont (int variant)
{
    auto font = loadEmbeddedFont (variant);
    font.setHeight ((float) (34.0 * scale));
    font.setExtraKerningFactor (captionKerning);
    return font;
}
