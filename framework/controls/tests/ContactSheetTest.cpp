/*
 * Renders every control in its states onto one 1240 by 760 canvas and writes the result as
 * controls.png for a person to inspect; the only automated checks are that the file was written
 * and is larger than 10000 bytes. Sheet builds all controls in its constructor and sets their
 * states directly (hover flag, toggle state, meter levels, brightness) instead of through real
 * mouse input. It paints captions, and draws a popup menu and a tooltip through the look-and-feel
 * over its children. The test sets the shared look-and-feel before rendering and clears it before
 * the sheet is destroyed.
 */
#include "framework/controls/ComboBoxImproved.h"
#include "framework/controls/LookingFabulous.h"
#include "framework/controls/PresetBrowser.h"
#include "framework/controls/QuibbButton.h"
#include "framework/controls/QuibbKnob.h"
#include "framework/controls/QuibbToggle.h"
#include "framework/controls/VUMeterCircle.h"
#include "framework/controls/tests/ControlsTestUtil.h"

#include <NembraAssets.h>

#include <gtest/gtest.h>

using namespace controls_test;

namespace
{
// Every control in its states, laid out on one canvas for a person to look at.
class Sheet : public juce::Component
{
public:
    Sheet()
    {
        setSize (1240, 760);

        // Each knob its own parameters, so that every one keeps its own value.
        const char* knobParams[] = { "feedback", "time", "mix", "gain" };
        // The eight knobs cycle through the four parameter IDs, but each knob has its own host, so
        // no two share a value.
        for (int i = 0; i < 8; ++i)
        {
            auto& host = *hosts.add (new ParameterHost());
            auto& knob = *knobs.add (new HoverKnob());
            // Attached before the value is set, so the slider's range and text come from the
            // parameter.
            knob.attachToParameter (host.state, knobParams[i % 4]);
            knob.fontHeight = 22.0f;
            // Knob 7 is 140 wide, so a sizeAdjust of 24 shrinks its slider to a 116 square offset
            // by 12.
            knob.sizeAdjust = i == 7 ? 24.0f : 0.0f;
            addAndMakeVisible (knob);
            knob.setBounds (20 + i * 150, 40, 140, 170);
            // Knob i is placed at i/7 of its range: knob 0 at the minimum, knob 7 at the maximum,
            // knob 3 at about 43 %. The synchronous notification updates valueText before
            // refreshLabel runs.
            knob.slider.setValue (knob.slider.getMinimum() + (knob.slider.getMaximum() - knob.slider.getMinimum()) * (i / 7.0),
                                  juce::sendNotificationSync);
            // Knobs 1, 3 and 7 are the ones the caption calls "over"; the others show the name.
            knob.hovered = i == 1 || i == 3 || i == 7;
            knob.refreshLabel();
            if (i == 4 || i == 5)
                knob.mouseDown (mouseEvent (knob, juce::ModifierKeys::leftButtonModifier, &knob.valueLabel));
            if (i == 5)
                knob.valueLabel.showEditor();
        }

        // The lower-case texts pick the drawn styles; "Bypass" and "Stereo" differ in case, so
        // they fall through to the tick box with that text.
        const char* styles[] = { "bypass", "red", "white", "browse", "expert", "Bypass", "Stereo" };
        int x = 20;
        for (auto* style : styles)
            for (bool on : { false, true })
            {
                auto& toggle = *toggles.add (new QuibbToggle());
                toggle.button.setButtonText (style);
                toggle.button.setToggleState (on, juce::dontSendNotification);
                addAndMakeVisible (toggle);
                const auto tickBox = juce::String (style) == "Bypass" || juce::String (style) == "Stereo";
                // Tick boxes are 110 by 30 on a 120 step, the others 50 by 50 on a 62 step: 10 *
                // 62 + 4 * 120 = 1100, so the row ends at x = 1120, inside the 1240 canvas.
                toggle.setBounds (x, 270, tickBox ? 110 : 50, tickBox ? 30 : 50);
                x += tickBox ? 120 : 62;
            }

        // The browser panel is added first, so the preset box, which lies inside its bounds, is
        // drawn on top of it.
        addAndMakeVisible (browser);
        browser.setBounds (20, 380, 400, 90);
        addAndMakeVisible (presetBox);
        presetBox.addItem ("Warm Tape Echo", 1);
        presetBox.setSelectedId (1, juce::dontSendNotification);
        presetBox.setBounds (40, 400, 360, 40);
        addAndMakeVisible (emptyBox);
        // Nothing is selected in this box, so it shows the nothing-selected text.
        emptyBox.setTextWhenNothingSelected ("(no preset)");
        emptyBox.setBounds (20, 480, 400, 30);

        // The 1.9 level lies above full scale, to show how the column saturates.
        const float levels[] = { 0.02f, 0.25f, 1.0f, 1.9f };
        for (int i = 0; i < 4; ++i)
        {
            auto& meter = *meters.add (new VUMeterCircle());
            addAndMakeVisible (meter);
            const bool left = i % 2 == 0;
            meter.setBounds (480 + i * 170, 380, 150, 125);
            meter.arcDiameter = 240.0f;
            // The even meters get negative angles, which makes paint put the arc centre at their
            // right edge.
            meter.arcStartAngle = left ? -1.975f : 1.975f;
            meter.arcEndAngle = left ? -2.6f : 2.6f;
            meter.arcCentreY = 62.0f;
            meter.setLevel (levels[i] * 1.2f);
            // Two updates leave a peak above the bar: for a level L, the first sets level and peak
            // to 1.2L, and the fall of the second gives 1.2L - 0.2 * 0.2L = 1.16L. For 0.25 that
            // is 0.29, under a held peak of 0.3.
            meter.setLevel (levels[i]);
        }

        for (int i = 0; i < 3; ++i)
        {
            auto& bulb = *bulbs.add (new Bulb());
            // The brightness values are 0, 127 and 254 + 1 = 255.
            bulb.brightness = (juce::uint8) (i * 127 + (i == 2 ? 1 : 0));
            addAndMakeVisible (bulb);
            bulb.setBounds (480 + i * 50, 540, 30, 30);
        }

        // Loads each face from the embedded PNG data through the image cache.
        const auto face = [] (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); };
        for (bool on : { false, true })
        {
            auto& gate = *gates.add (new QuibbButtonGate());
            gate.button.setClickingTogglesState (true);
            gate.button.setImages (false, true, true,
                                   face (NembraAssets::next_normal_png, NembraAssets::next_normal_pngSize), 1.0f, {}, {}, 1.0f, {},
                                   face (NembraAssets::next_down_png, NembraAssets::next_down_pngSize), 1.0f, {}, 0.0f);
            gate.button.setToggleState (on, juce::dontSendNotification);
            addAndMakeVisible (gate);
            // The two gates sit 80 pixels apart: the first up, the second held on.
            gate.setBounds (700 + (on ? 80 : 0), 540, 68, 52);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff8c8c94));
        g.setColour (juce::Colours::white);
        g.setFont (16.0f);
        g.drawText ("LabelKnob 0..100 % of range: away, over, away, over, after a left click, editing, away, over with sizeAdjust 24", 20, 10, 900, 20, juce::Justification::left);
        g.drawText ("QuibbToggle off/on: bypass, red, white, browse, expert, Bypass (tick box), Stereo (tick box)", 20, 240, 900, 20, juce::Justification::left);
        g.drawText ("PresetBrowser + ComboBoxImproved; empty box", 20, 350, 400, 20, juce::Justification::left);
        g.drawText ("VUMeterCircle L/R at 0.02, 0.25, 1.0, 1.9; Bulb 0, 127, 255", 480, 350, 700, 20, juce::Justification::left);
        g.drawText ("QuibbButtonGate up, held", 700, 520, 300, 20, juce::Justification::left);
        g.drawText ("Popup menu items, section header, tooltip", 20, 530, 400, 20, juce::Justification::left);
    }

    // Drawn over the children, so the menu and tooltip stay visible even where a control lies
    // beneath them.
    void paintOverChildren (juce::Graphics& g) override
    {
        auto& laf = getLookAndFeel();
        {
            // A menu as the look draws it.
            const juce::Rectangle<int> menu (20, 560, 300, 180);
            // drawPopupMenuItem draws only the items, so the menu background is filled here first.
            g.setColour (laf.findColour (juce::PopupMenu::backgroundColourId));
            g.fillRect (menu);
            juce::Graphics::ScopedSaveState save (g);
            // Moving the origin lets every row rectangle below be given relative to the menu's
            // corner.
            g.setOrigin (menu.getPosition());
            laf.drawPopupMenuSectionHeader (g, { 0, 0, 300, 26 }, "User Presets");
            // In order, the rows are: a ticked item, a highlighted item with a shortcut, an
            // inactive item, an item with a sub-menu arrow, a 10-pixel separator and a plain item.
            laf.drawPopupMenuItem (g, { 0, 26, 300, 24 }, false, true, false, true, false, "Warm Tape Echo", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 50, 300, 24 }, false, true, true, false, false, "Highlighted", "Ctrl+S", nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 74, 300, 24 }, false, false, false, false, false, "Inactive", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 98, 300, 24 }, false, true, false, false, true, "Factory Presets", {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 122, 300, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 132, 300, 24 }, false, true, false, false, false, "Save as..", {}, nullptr, nullptr);
        }
        {
            const juce::String tip ("Feedback: how much of the echo returns into the line");
            // The 2000-pixel area is large enough not to constrain the tooltip, and only the size
            // of the returned bounds is used.
            const auto size = laf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 2000, 2000 });
            juce::Graphics::ScopedSaveState save (g);
            // Clipping to the tooltip's size keeps the drawing from spilling past its box.
            g.reduceClipRegion (340, 580, size.getWidth(), size.getHeight());
            g.setOrigin ({ 340, 580 });
            laf.drawTooltip (g, tip, size.getWidth(), size.getHeight());
        }
    }

    // Declared before the knobs, so the hosts are destroyed after them and every knob's attachment
    // goes while its parameter still exists.
    juce::OwnedArray<ParameterHost> hosts;
    juce::OwnedArray<HoverKnob> knobs;
    juce::OwnedArray<QuibbToggle> toggles;
    PresetBrowser browser;
    ComboBoxImproved presetBox, emptyBox;
    juce::OwnedArray<VUMeterCircle> meters;
    juce::OwnedArray<Bulb> bulbs;
    juce::OwnedArray<QuibbButtonGate> gates;
};
} // namespace

TEST (ContactSheet, RendersEveryControlInItsStates)
{
    auto laf = getSharedLookAndFeel();
    auto sheet = std::make_unique<Sheet>();
    sheet->setLookAndFeel (laf.get());
    const auto image = renderComponent (*sheet);
    // Cleared before the sheet goes, so no component keeps a reference to the shared
    // look-and-feel.
    sheet->setLookAndFeel (nullptr);
    sheet.reset();

    // The folder comes from the environment variable if it is set, else from the system temporary
    // folder.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("NEMBRA_ARTEFACTS_DIR",
                                                                   juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
    const auto file = juce::File (folder).getChildFile ("controls.png");
    // Deleted first, because a FileOutputStream writes at the end of an existing file; otherwise
    // the size check below could pass on an older image.
    file.deleteFile();
    {
        // The scope closes the stream, so the file is complete before its size is read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
    std::cout << "contact sheet: " << file.getFullPathName() << "\n";
    // Any real render of this canvas is well above 10000 bytes, so a smaller file means the image
    // came out empty or was not written.
    EXPECT_GT (file.getSize(), 10000);
}
