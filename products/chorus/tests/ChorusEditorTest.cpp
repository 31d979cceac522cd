// The chorus editor in process: its layout against the base table at the smallest, the default and
// the largest size, the stereo-mode captions' font, the controls' bindings, the LFO lamp and the
// meters when the effect is switched off.
#include "products/chorus/NembraChorusAudioProcessor.h"
#include "products/chorus/NembraChorusAudioProcessorEditor.h"

#include "framework/controls/ControlAssets.h"
#include "framework/editor/tests/ProductTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using Editor = NembraChorusAudioProcessorEditor;

// Each test gets a new processor with an editor open on it, set up with blockSize; the tests reach
// both through processor and editor, and reopen() later gives a second editor on the same
// processor.
struct ChorusEditorTest : product_tests::EditorFixture<NembraChorusAudioProcessor, Editor>
{
    void SetUp() override { openOnANewProcessor (blockSize); }

    // Blocks of a loud sine through the processor, as the host's audio thread runs them.
    juce::AudioBuffer<float> run (int samples)
    {
        // Processing works in place, so audio is refilled from input before every block: input
        // keeps the dry samples and, after the loop, the two hold one block's before and after.
        juce::AudioBuffer<float> audio (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;
        // Whole blocks only: the loop runs while done < samples, so run (4410) processes 18
        // blocks, 4608 samples.
        for (int done = 0; done < samples; done += blockSize)
        {
            // The phase comes from the running count done + i, so the sine carries on across
            // blocks: 0.03 rad per sample at 0.8, with the right side one radian ahead so the
            // sides differ.
            for (int i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    input.setSample (channel, i, 0.8f * std::sin (0.03f * (float) (done + i) + (float) channel));
            audio.makeCopyOf (input);
            // The MIDI buffer stays empty; only audio goes in.
            processor->processBlock (audio, midi);
        }
        // The last block's output beside its input.
        juce::AudioBuffer<float> both (4, blockSize);
        // Channels 0 and 1 hold the last input, 2 and 3 the matching output; the bypass test
        // compares channel c against c + 2.
        for (int channel = 0; channel < 2; ++channel)
        {
            both.copyFrom (channel, 0, input, channel, 0, blockSize);
            both.copyFrom (channel + 2, 0, audio, channel, 0, blockSize);
        }
        return both;
    }

    // One block length for SetUp and run, and for the blocks built in the toggle test.
    static constexpr int blockSize = 256;
};

// At each width every control must land on its rectangle from the base table scaled by width /
// 1200, rounded as the case comments show.
TEST_F (ChorusEditorTest, LayoutFollowsTheBaseTableAtEverySize)
{
    struct Case
    {
        int width;
        juce::Component* component;
        juce::Rectangle<int> expected;
    };
    auto* time = &editor->timeKnob;
    auto* rate = &editor->rateKnob;
    auto* depth = &editor->depthKnob;
    auto* feedback = &editor->feedbackKnob;
    auto* mix = &editor->mixKnob;
    auto* bypass = &editor->bypassToggle;
    auto* stereo = &editor->stereoToggle;
    auto* stereoLabel = &editor->stereoLabel;
    auto* modeLabel = &editor->modeLabel;
    auto* lamp = &editor->lamp;
    const Case cases[] = {
        // scale 0.4: 36.4 and 128.8 round to 36 and 129, 7.2 to 7
        { 480, lamp, { 36, 129, 7, 7 } },
        { 480, time, { 184, 40, 112, 126 } },
        { 480, rate, { 12, 58, 56, 69 } },
        { 480, depth, { 76, 58, 56, 69 } },
        { 480, feedback, { 336, 46, 80, 81 } },
        { 480, mix, { 412, 58, 56, 69 } },
        { 480, bypass, { 462, 208, 7, 7 } },
        { 480, stereo, { 436, 144, 7, 7 } },
        { 480, stereoLabel, { 408, 155, 64, 12 } },
        { 480, modeLabel, { 408, 166, 64, 12 } },
        // scale 0.5: halves round to even (45.5 to 46, 545.5 to 546, 180.5 to 180, 509.5 to 510)
        { 600, lamp, { 46, 161, 9, 9 } },
        { 600, time, { 230, 50, 140, 157 } },
        { 600, feedback, { 420, 57, 100, 101 } },
        { 600, stereo, { 546, 180, 9, 9 } },
        { 600, stereoLabel, { 510, 194, 80, 15 } },
        { 600, modeLabel, { 510, 207, 80, 15 } },
        // scale 1: the base table itself
        { 1200, lamp, { 91, 322, 18, 18 } },
        { 1200, time, { 460, 100, 280, 314 } },
        { 1200, rate, { 30, 144, 140, 172 } },
        { 1200, depth, { 190, 144, 140, 172 } },
        { 1200, feedback, { 840, 114, 200, 202 } },
        { 1200, mix, { 1030, 144, 140, 172 } },
        { 1200, bypass, { 1156, 520, 18, 18 } },
        { 1200, stereo, { 1091, 361, 18, 18 } },
        { 1200, stereoLabel, { 1019, 388, 160, 30 } },
        { 1200, modeLabel, { 1019, 414, 160, 30 } },
    };
    for (const auto& c : cases)
    {
        // The height keeps the 1200:620 shape: 480 gives 248, 600 gives 310, 1200 gives 620, all
        // exact in integer division.
        editor->setSize (c.width, c.width * 620 / 1200);
        // Both name and component ID are printed, so a failing case shows which component it was.
        EXPECT_EQ (c.component->getBounds(), c.expected)
            << c.width << ": " << c.component->getName() << c.component->getComponentID();
    }
}

// fontHeight and sizeAdjust reach the knobs scaled, and their own layout follows: the time knob's
// label is narrowed (-60), the feedback knob's slider shrunk (+60).
TEST_F (ChorusEditorTest, KnobsTakeTheirScaledFontHeightAndSizeAdjust)
{
    struct Case
    {
        int width;
        // A pointer to member lets one table cover several knobs; it is applied to the editor
        // below.
        LabelKnob Editor::*knob;
        float fontHeight, sizeAdjust;
        juce::Rectangle<int> slider, label;
    };
    // Font height and size adjust scale with width: at 480 (scale 0.4) 46 becomes 18.4, 34 becomes
    // 13.6 and -60 becomes -24.
    const Case cases[] = {
        { 1200, &Editor::timeKnob, 46.0f, -60.0f, { 0, 0, 280, 280 }, { 30, 268, 220, 46 } },
        { 1200, &Editor::feedbackKnob, 34.0f, 60.0f, { 30, 30, 140, 140 }, { 0, 168, 200, 34 } },
        { 1200, &Editor::rateKnob, 34.0f, 0.0f, { 0, 0, 140, 140 }, { 0, 138, 140, 34 } },
        { 480, &Editor::timeKnob, 18.4f, -24.0f, { 0, 0, 112, 112 }, { 12, 108, 88, 18 } },
        { 480, &Editor::feedbackKnob, 13.6f, 24.0f, { 12, 12, 56, 56 }, { 0, 68, 80, 13 } },
        { 480, &Editor::mixKnob, 13.6f, 0.0f, { 0, 0, 56, 56 }, { 0, 56, 56, 13 } },
    };
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.width * 620 / 1200);
        const auto& knob = (*editor).*c.knob;
        SCOPED_TRACE (juce::String (c.width) + " " + knob.getComponentID());
        EXPECT_NEAR (knob.fontHeight, c.fontHeight, 1.0e-4f);
        EXPECT_NEAR (knob.sizeAdjust, c.sizeAdjust, 1.0e-4f);
        // Bounds are relative to the knob. Time at 1200 is 280 x 314: its 280-wide slider fills
        // the top and its label is 280 - 60 = 220 wide, centred at x 30; the feedback knob's
        // 200-wide face holds a 140 slider inset by 30.
        EXPECT_EQ (knob.slider.getBounds(), c.slider);
        EXPECT_EQ (knob.valueLabel.getBounds(), c.label);
    }
}

// Both captions must use the caption font at every size, with the editor's kerning of 0.3.
TEST_F (ChorusEditorTest, StereoModeCaptionsUseTheCaptionFontWithTheChorusKerning)
{
    EXPECT_FLOAT_EQ (editor->captionKerning, 0.3f);
    for (const int width : { 480, 600, 1200 })
    {
        editor->setSize (width, width * 620 / 1200);
        const double scale = width / 1200.0;
        for (auto* label : { &editor->stereoLabel, &editor->modeLabel })
        {
            SCOPED_TRACE (juce::String (width) + " " + label->getText());
            const auto font = label->getFont();
            // The base height 34 scales with the width: 13.6 at 480, 17 at 600.
            EXPECT_NEAR (font.getHeight(), 34.0 * scale, 1.0e-3);
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.3f);
            EXPECT_FLOAT_EQ (font.getHorizontalScale(), 0.86f);
            EXPECT_EQ (font.getTypefaceName(), juce::String (embeddedFontFamily));
            EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
        }
    }
    EXPECT_EQ (editor->stereoLabel.getText(), "STEREO");
    EXPECT_EQ (editor->modeLabel.getText(), "MODE");
}

TEST_F (ChorusEditorTest, ControlsAreBoundToTheirParametersSlotsAndTooltipsInStackingOrder)
{
    struct Case
    {
        juce::Component* control;
        const char* parameterID;
        const char* name;       // the knob's caption, the toggle's component name
        int midiSlot;           // -1 for the captions
        juce::String tooltip;
        const char* buttonText; // toggles: the look-and-feel's style word
    };
    // The table lists the editor's child order: rate and depth are stacked before time, although
    // the MIDI slots run time 0, rate 1, depth 2, then feedback 3, mix 4, stereo 5, bypass 6.
    const Case cases[] = {
        { &editor->rateKnob, "Rate", "Rate", 1, "Sets the modulation rate", nullptr },
        { &editor->depthKnob, "Depth", "Depth", 2, "Sets the modulation depth", nullptr },
        { &editor->timeKnob, "Time", "Time", 0, "Sets the delay time", nullptr },
        { &editor->feedbackKnob, "Feedback", "Feedback", 3, "Sets the feedback for a flanging effect", nullptr },
        { &editor->mixKnob, "Mix", "Mix", 4, "Allows you to mix between a dry and a wet signal", nullptr },
        { &editor->stereoToggle, "Stereo", "Stereo", 5, {}, "white" },
        { &editor->stereoLabel, "", "", -1, {}, nullptr },
        { &editor->modeLabel, "", "", -1, {}, nullptr },
        { &editor->bypassToggle, "Bypass", "Effect", 6, {}, "red" },
    };
    // Starts below any index, so the first control may sit at index 0; each later control must
    // come strictly after the one before.
    int lastIndex = -1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameterID);
        const int index = editor->getIndexOfChildComponent (c.control);
        EXPECT_GT (index, lastIndex) << "added out of order";
        lastIndex = index;
        EXPECT_TRUE (c.control->isVisible());

        // The control's dynamic type picks the checks; the two captions fall through to the last
        // branch, which requires them to be plain labels.
        if (auto* knob = dynamic_cast<LabelKnob*> (c.control))
        {
            EXPECT_EQ (knob->getComponentID(), c.parameterID);
            EXPECT_EQ (knob->name, c.name);
            EXPECT_EQ (knob->slider.getTooltip(), c.tooltip);
            EXPECT_EQ (knob->midiIndex, c.midiSlot);
            EXPECT_EQ (knob->midiMap, &processor->midiMap);
        }
        else if (auto* toggle = dynamic_cast<QuibbToggle*> (c.control))
        {
            EXPECT_EQ (toggle->getComponentID(), c.parameterID);
            EXPECT_EQ (toggle->getName(), c.name);
            EXPECT_EQ (toggle->button.getButtonText(), c.buttonText);
            EXPECT_TRUE (toggle->button.getClickingTogglesState());
            EXPECT_EQ (toggle->button.getTooltip(), juce::String());
            EXPECT_EQ (toggle->midiIndex, c.midiSlot);
            EXPECT_EQ (toggle->midiMap, &processor->midiMap);
        }
        else
        {
            auto* label = dynamic_cast<juce::Label*> (c.control);
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getTooltip(), juce::String());
        }
    }
    EXPECT_EQ (editor->versionLabel.getText(), "Nembra Chorus 1.1.1");
}

// The toggles drive the engine through their parameters, and learn a controller through their menu.
TEST_F (ChorusEditorTest, TogglesSwitchTheEngineAndLearnAControllerThroughTheirMenu)
{
    // A new processor starts in stereo with the effect on; both are asserted so the clicks below
    // have something to change.
    ASSERT_TRUE (processor->engine.params.stereo.load());
    // The click changes the parameter later, so eventually polls until the engine shows the new
    // value or gives up.
    editor->stereoToggle.button.triggerClick(); // delivered through the message loop
    EXPECT_TRUE (nembra_test::eventually ([this] (nembra_test::Look& look)
                                          { look.that (! processor->engine.params.stereo.load()) << "the engine is still stereo"; }));

    ASSERT_FALSE (processor->engine.params.bypassed.load());
    editor->bypassToggle.button.triggerClick();
    EXPECT_TRUE (nembra_test::eventually ([this] (nembra_test::Look& look)
                                          { look.that (processor->engine.params.bypassed.load()) << "the effect is still on"; }));

    auto& toggle = editor->bypassToggle;
    ASSERT_TRUE (toggle.offersMidiLearnMenu());
    // With no controller assigned, the menu must hold exactly one item.
    const auto menu = toggle.createMidiLearnMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Start MIDI Learn...");
    EXPECT_FALSE (items.next()) << "an unassigned slot offers nothing else";
    // Choosing that item arms slot 6, the bypass toggle's midiIndex, so the map marks it as
    // learning.
    toggle.midiLearnMenuFinished (MidiLearnControl::startLearnItem);
    EXPECT_EQ (processor->midiMap.get (6), MidiLearnMap::learning);

    // Silent audio: the block is there only to carry the controller message through the processor.
    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    juce::MidiBuffer midi;
    // Controller 33 on MIDI channel 9 at value 127; once the block has run, the armed slot holds
    // 33 and slot 5 stays unassigned.
    midi.addEvent (juce::MidiMessage::controllerEvent (9, 33, 127), 0);
    processor->processBlock (audio, midi);
    EXPECT_EQ (processor->midiMap.get (6), 33);
    EXPECT_EQ (processor->midiMap.get (5), MidiLearnMap::unassigned) << "only the armed slot learns";
}

// The cases fit brightness = 255 * lfoDisplay, truncated and held between 23 and 255: 0.5 gives
// 127, 0.1 gives 25, 0.05 (12.75) rises to 23, 1.5 is cut to 255 and NaN gives 23.
TEST_F (ChorusEditorTest, LampFollowsTheLfoAboveAFloorOf23)
{
    EXPECT_EQ ((int) editor->lamp.brightness, 0) << "black before the first tick";

    struct Case
    {
        float lfoDisplay;
        int brightness;
    };
    const Case cases[] = {
        { 0.0f, 23 },          { 1.0f, 255 },   { 0.5f, 127 },  // 127.5 truncated
        { 0.05f, 23 },         { 23.0f / 255.0f, 23 },           // the floor
        { 0.1f, 25 },          { 0.999f, 254 },                  // 25.5 and 254.7 truncated
        { 1.5f, 255 },         { -0.2f, 23 },
        { std::numeric_limits<float>::quiet_NaN(), 23 },         // no number: the floor
    };
    for (const auto& c : cases)
    {
        // The tick is called directly, so nothing waits on the editor's timer.
        processor->engine.params.lfoDisplay.store (c.lfoDisplay);
        editor->timerCallback();
        EXPECT_EQ ((int) editor->lamp.brightness, c.brightness) << "lfoDisplay " << c.lfoDisplay;
    }

    // A new editor starts black again, whatever the LFO shows, until its first tick.
    processor->engine.params.lfoDisplay.store (1.0f);
    // The new editor sits on the same processor, yet its lamp shows 0 whatever lfoDisplay holds.
    reopen();
    EXPECT_EQ ((int) editor->lamp.brightness, 0);
}

TEST_F (ChorusEditorTest, WithTheEffectOffTheMetersFallToZeroWhileTheLampHolds)
{
    // Rate is set fast enough that the lamp ends well above its floor of 23 after run (4410).
    setPlain ("Rate", 2.5f); // a quarter cycle in 0.1 s: the lamp well above its floor
    run (4410);
    editor->timerCallback();
    for (auto* meter : product_tests::meters (*editor))
        EXPECT_GT (meter->level, 0.1f);
    const int lit = editor->lamp.brightness;
    ASSERT_GT (lit, 23);

    // The "Bypass" parameter is the Effect switch: 0 turns the effect off and 1 turns it back on.
    setPlain ("Bypass", 0.0f);
    // The level falls by a fifth a tick; the held peak drops to the level every 50 ticks.
    for (int tick = 0; tick < 101; ++tick)
    {
        // Seven blocks (1792 samples) per tick; after 101 ticks a level falling by a fifth each
        // tick is down to 0.8^101, about 1.6e-10, and the held peak has dropped twice.
        const auto last = run (blockSize * 7); // about 40 ms of audio per tick
        editor->timerCallback();
        // Only the first tick after switching off is checked sample for sample: the output must
        // equal the input from that block on.
        if (tick != 0)
            continue;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (last.getSample (channel + 2, i), last.getSample (channel, i)) << "the audio passes untouched";
    }
    for (auto* meter : product_tests::meters (*editor))
    {
        EXPECT_LT (meter->level, 1.0e-6f);
        EXPECT_LT (meter->peak, 1.0e-6f) << "the held peak has gone too";
    }
    // While off the engine leaves lfoDisplay alone, so the lamp keeps the brightness it had.
    EXPECT_EQ ((int) editor->lamp.brightness, lit);

    // Switched on again, the LFO runs on and the lamp moves with it.
    setPlain ("Bypass", 1.0f);
    // Nine blocks, 2304 samples, move the LFO far enough for the lamp to change.
    run (2205);
    editor->timerCallback();
    EXPECT_NE ((int) editor->lamp.brightness, lit);
    EXPECT_GT (editor->outputMeterL.level, 0.1f);
}
// The knobs lie partly over the meters' rectangles (the time knob in the middle of the ring, the
// depth and feedback knobs at their edges): the controls are stacked above them, so a click on a
// control reaches it.
TEST_F (ChorusEditorTest, EveryControlGetsTheClicksOverItsWholeFace)
{
    // The editor is made visible because getComponentAt finds nothing in a component that is not
    // visible.
    editor->setVisible (true);
    for (const int width : { 480, 600, 1200 })
    {
        editor->setSize (width, width * 620 / 1200);
        // s maps base coordinates to the current width; at 480 the time knob's centre (600, 240)
        // becomes (240, 96).
        const double s = width / 1200.0;
        struct Probe
        {
            const char* what;
            double x, y;                 // base coordinates
            const juce::Component* owner; // the control, or one of its children, must be hit
        };
        const Probe probes[] = {
            { "time knob centre", 600, 240, &editor->timeKnob },
            { "time knob near the input meter", 480, 240, &editor->timeKnob },
            { "time knob near the output meter", 720, 240, &editor->timeKnob },
            { "depth knob's right edge", 325, 214, &editor->depthKnob },
            { "feedback knob's left edge", 875, 214, &editor->feedbackKnob },
            { "rate knob", 100, 214, &editor->rateKnob },
            { "mix knob", 1100, 214, &editor->mixKnob },
            { "stereo toggle", 1100, 370, &editor->stereoToggle },
            { "effect toggle", 1165, 529, &editor->bypassToggle },
        };
        for (const auto& probe : probes)
        {
            const juce::Point<int> at (juce::roundToInt (probe.x * s), juce::roundToInt (probe.y * s));
            const auto* hit = editor->getComponentAt (at);
            // A hit on a child of the control, such as a knob's slider or label, counts as
            // reaching the control.
            EXPECT_TRUE (hit == probe.owner || (hit != nullptr && probe.owner->isParentOf (hit)))
                << probe.what << " at " << width << ": " << (hit != nullptr ? typeid (*hit).name() : "nothing");
        }
    }
}
} // namespace
