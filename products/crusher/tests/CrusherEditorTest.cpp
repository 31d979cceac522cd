// The crusher editor in process: its controls and their parameters, slots and tooltips, the
// layout at the smallest and largest scale, and the timer's meter feed.
#include "framework/editor/tests/ProductTestSupport.h"
#include "products/crusher/NembraCrusherAudioProcessor.h"
#include "products/crusher/NembraCrusherAudioProcessorEditor.h"

namespace
{
// SetUp opens a new processor and editor for each test, so no parameter, MIDI map or meter state
// carries over from an earlier test.
struct CrusherEditorTest : product_tests::EditorFixture<NembraCrusherAudioProcessor, NembraCrusherAudioProcessorEditor>
{
    void SetUp() override { openOnANewProcessor (512); }

    // Fills both channels with a full-scale alternating square at the given amplitudes. Each
    // channel's peak then equals its amplitude exactly, which the meter test reads back as 0.6 and
    // 0.3.
    void processNoise (float amplitudeLeft, float amplitudeRight)
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
            block.setSample (0, i, sign * amplitudeLeft);
            block.setSample (1, i, sign * amplitudeRight);
        }
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
    }
};

// A knob is both the component and its MIDI-learn control, so the same object fills both
// references. slot is the MIDI-learn index the control must use.
struct Control
{
    juce::Component& component;
    MidiLearnControl& midi;
    const char* parameterID;
    int slot;
};

// Slots 0 to 7 follow the order Bias to Bypass. ULaw has no control here, so its slot 8 is not
// listed.
std::vector<Control> controlsOf (NembraCrusherAudioProcessorEditor& e)
{
    return { { e.biasKnob, e.biasKnob, "Bias", 0 },
             { e.bitsKnob, e.bitsKnob, "Bits", 1 },
             { e.ditherKnob, e.ditherKnob, "Dither", 2 },
             { e.inputFilterKnob, e.inputFilterKnob, "InputFilter", 3 },
             { e.outputFilterKnob, e.outputFilterKnob, "OutputFilter", 4 },
             { e.rateKnob, e.rateKnob, "Rate", 5 },
             { e.mixKnob, e.mixKnob, "Mix", 6 },
             { e.bypassToggle, e.bypassToggle, "Bypass", 7 } };
}
} // namespace

//==============================================================================
TEST_F (CrusherEditorTest, KnobsCarryTheirParametersNamesAndTooltips)
{
    struct Case
    {
        LabelKnob& knob;
        const char* parameterID;
        const char* name;
        const char* tooltip;
    };
    // Idle, each knob's value label shows its name in upper case, which is why Bias's name is
    // already "BIAS".
    const Case cases[] = {
        { editor->bitsKnob, "Bits", "Bits", "Sets the number of bits the input signal is degraded to" },
        { editor->mixKnob, "Mix", "Mix", "Allows you to mix between a dry and a wet signal" },
        { editor->biasKnob, "Bias", "BIAS", "Adds a DC component to the threshold" },
        { editor->ditherKnob, "Dither", "Dither", "Adds noise to reduce harmonic distortions" },
        { editor->rateKnob, "Rate", "Sample Rate", "Sets the frequency with which the signal is resampled" },
        { editor->inputFilterKnob, "InputFilter", "Filter In", "Shifts the cut off point of the input filter" },
        { editor->outputFilterKnob, "OutputFilter", "Filter Out", "Shifts the cut off point of the output filter" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameterID);
        EXPECT_EQ (c.knob.getComponentID(), c.parameterID);
        EXPECT_EQ (c.knob.name, c.name);
        EXPECT_EQ (c.knob.valueLabel.getText(), juce::String (c.name).toUpperCase());
        EXPECT_EQ (c.knob.slider.getTooltip(), c.tooltip);
        EXPECT_TRUE (c.knob.isVisible());
    }

    // The knob moves its parameter.
    editor->rateKnob.slider.setValue (8000.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor->engine.params.rate.load(), 8000.0f, 0.01f);
}

TEST_F (CrusherEditorTest, EffectIsARedToggleWithoutTooltipAndULawHasNoControl)
{
    auto& toggle = editor->bypassToggle;
    EXPECT_EQ (toggle.getComponentID(), "Bypass");
    EXPECT_EQ (toggle.button.getButtonText(), "red");
    EXPECT_TRUE (toggle.button.getTooltip().isEmpty());
    EXPECT_TRUE (toggle.button.getToggleState()) << "the effect is on by default";

    toggle.button.triggerClick(); // delivered through the message loop
    // The toggle reads on while the effect is on, so one click must set bypassed to true.
    // eventually keeps looking until the click, delivered later, has landed.
    EXPECT_TRUE (nembra_test::eventually ([this] (nembra_test::Look& look)
                                          { look.that (processor->engine.params.bypassed.load()) << "the effect is still on"; }));

    // ULaw has a parameter and a learn slot but no component, so no child may carry its ID.
    for (auto* child : editor->getChildren())
        EXPECT_NE (child->getComponentID(), "ULaw");
    EXPECT_FALSE (editor->lamp.isShowing()) << "the crusher has no lamp";
    EXPECT_EQ (editor->versionLabel.getText(), "Nembra Crusher 1.1.2");
}

TEST_F (CrusherEditorTest, ControlsStackInTheOrderTheyAreSetUp)
{
    // Later children lie on top: the output filter's label over the input filter's, where they meet.
    const juce::Component* order[] = { &editor->bitsKnob, &editor->mixKnob, &editor->biasKnob, &editor->ditherKnob,
                                       &editor->rateKnob, &editor->inputFilterKnob, &editor->outputFilterKnob,
                                       &editor->bypassToggle };
    // Checking each neighbouring pair of child indices proves the whole list is in strictly
    // increasing order.
    for (size_t i = 1; i < std::size (order); ++i)
        EXPECT_LT (editor->getIndexOfChildComponent (order[i - 1]), editor->getIndexOfChildComponent (order[i]))
            << order[i]->getComponentID();
}

TEST_F (CrusherEditorTest, EveryControlLearnsThroughItsMenuIntoItsOwnSlot)
{
    // Controls are learnt one after another on the same processor, so earlier slots keep what they
    // learnt.
    for (const auto& control : controlsOf (*editor))
    {
        SCOPED_TRACE (control.parameterID);
        EXPECT_EQ (control.midi.midiIndex, control.slot);
        EXPECT_EQ (control.midi.midiMap, &processor->midiMap);

        // Choosing the start item from the menu must put only this control's slot into learning.
        control.midi.midiLearnMenuFinished (MidiLearnControl::startLearnItem);
        EXPECT_EQ (processor->midiMap.get (control.slot), MidiLearnMap::learning);

        juce::MidiBuffer midi;
        // Controller number 30 + slot differs for each control, so a number captured into the
        // wrong slot would not match.
        midi.addEvent (juce::MidiMessage::controllerEvent (9, 30 + control.slot, 64), 0);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        processor->processBlock (block, midi);
        EXPECT_EQ (processor->midiMap.get (control.slot), 30 + control.slot);
        // Only later slots are checked for being unassigned, because earlier slots already hold
        // their own numbers.
        for (int slot = control.slot + 1; slot < processor->midiMap.size(); ++slot)
            EXPECT_EQ (processor->midiMap.get (slot), MidiLearnMap::unassigned) << "slot " << slot;
    }
}

//==============================================================================
TEST_F (CrusherEditorTest, LaysOutTheControlsAtTheSmallestAndLargestScale)
{
    struct Case
    {
        const juce::Component* component;
        juce::Rectangle<int> atSmallest; // scale 0.4, 480 x 248
        juce::Rectangle<int> atLargest;  // scale 1.0, 1200 x 620
    };
    // The smallest size is 0.4 times the largest, with 1200 x 620 becoming 480 x 248. Bounds scale
    // with it and round, for example Rate's 460, 100, 280 becoming 184, 40, 112, and the toggle's
    // 18 becoming 7.
    const Case cases[] = {
        { &editor->rateKnob, { 184, 40, 112, 126 }, { 460, 100, 280, 314 } },
        { &editor->biasKnob, { 12, 58, 56, 69 }, { 30, 144, 140, 172 } },
        { &editor->ditherKnob, { 76, 58, 56, 69 }, { 190, 144, 140, 172 } },
        { &editor->inputFilterKnob, { 340, 50, 72, 77 }, { 850, 124, 180, 192 } },
        { &editor->outputFilterKnob, { 400, 46, 80, 81 }, { 1000, 114, 200, 202 } },
        { &editor->bitsKnob, { 40, 122, 64, 75 }, { 100, 304, 160, 188 } },
        { &editor->mixKnob, { 376, 122, 64, 75 }, { 940, 304, 160, 188 } },
        { &editor->bypassToggle, { 462, 208, 7, 7 }, { 1156, 520, 18, 18 } },
        { &editor->presetBox, { 160, 6, 160, 16 }, { 400, 14, 400, 40 } },
    };

    editor->setSize (480, 248);
    // The scale follows from the size that was set; the layout cases only hold at exactly 0.4 and
    // 1.0.
    ASSERT_DOUBLE_EQ (editor->getScale(), 0.4);
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.atSmallest) << c.component->getComponentID() << " at 0.4";

    editor->setSize (1200, 620);
    ASSERT_DOUBLE_EQ (editor->getScale(), 1.0);
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.atLargest) << c.component->getComponentID() << " at 1.0";
}

TEST_F (CrusherEditorTest, KnobsTakeTheirFontKerningAndDialSizeFromTheScale)
{
    struct Case
    {
        const LabelKnob& knob;
        float fontHeight, kerning, sizeAdjust;
        juce::Rectangle<int> dialAtLargest;
    };
    // The filter knobs are wider but shrink their dials by sizeAdjust. 180 - 40 = 140 sits at
    // offset 20, and 200 - 60 = 140 sits at offset 30, matching the 140 of Bias and Dither.
    const Case cases[] = {
        { editor->rateKnob, 40.0f, 0.2f, 0.0f, { 0, 0, 280, 280 } },
        { editor->biasKnob, 34.0f, 0.2f, 0.0f, { 0, 0, 140, 140 } },
        { editor->ditherKnob, 34.0f, 0.2f, 0.0f, { 0, 0, 140, 140 } },
        // Shrunk by sizeAdjust and centred: the same dial size as Bias and Dither.
        // Their names without extra kerning: each whole on its own tab, a space between them.
        { editor->inputFilterKnob, 34.0f, 0.0f, 40.0f, { 20, 20, 140, 140 } },
        { editor->outputFilterKnob, 34.0f, 0.0f, 60.0f, { 30, 30, 140, 140 } },
        { editor->bitsKnob, 34.0f, 0.2f, 0.0f, { 0, 0, 160, 160 } },
        { editor->mixKnob, 34.0f, 0.2f, 0.0f, { 0, 0, 160, 160 } },
    };
    for (const double scale : { 0.4, 1.0 })
    {
        // 1200 and 620 times 0.4 round to the same 480 x 248 used by the layout test.
        editor->setSize (juce::roundToInt (1200 * scale), juce::roundToInt (620 * scale));
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.knob.getComponentID() + " at " + juce::String (scale));
            // Font height and sizeAdjust scale with the editor, while kerning stays the same at
            // every size.
            EXPECT_FLOAT_EQ (c.knob.fontHeight, (float) (c.fontHeight * scale));
            EXPECT_FLOAT_EQ (c.knob.sizeAdjust, (float) (c.sizeAdjust * scale));
            EXPECT_FLOAT_EQ (c.knob.kerning, c.kerning);
            // The name, in the mouse-away state, is drawn with that kerning and height.
            EXPECT_FLOAT_EQ (c.knob.valueLabel.getFont().getExtraKerningFactor(), c.kerning);
            EXPECT_FLOAT_EQ (c.knob.valueLabel.getFont().getHeight(), (float) (c.fontHeight * scale));
            // Dial bounds are integers and are compared exactly only at full scale, where no
            // rounding enters.
            if (scale == 1.0)
            {
                EXPECT_EQ (c.knob.slider.getBounds(), c.dialAtLargest);
            }
        }
    }
}

//==============================================================================
TEST_F (CrusherEditorTest, EachTickHandsTheFourPeaksToTheirMetersAndClearsThem)
{
    const auto feeds = product_tests::meterFeeds (*editor, processor->engine);
    for (const auto& f : feeds)
        f.peak.store (f.value);
    // Calling the timer callback directly runs one tick without waiting for the timer.
    editor->timerCallback();
    for (const auto& f : feeds)
    {
        EXPECT_FLOAT_EQ (f.meter.level, f.value);
        // Each tick must clear the peak it took, so the next tick shows only peaks raised since.
        EXPECT_EQ (f.peak.load(), 0.0f);
    }
}

TEST_F (CrusherEditorTest, WithTheEffectOffAllFourMetersFallToZero)
{
    const auto meters = product_tests::meters (*editor);

    processNoise (0.6f, 0.3f);
    editor->timerCallback();
    EXPECT_NEAR (editor->inputMeterL.level, 0.6f, 1.0e-6f);
    EXPECT_NEAR (editor->inputMeterR.level, 0.3f, 1.0e-6f);
    // Output meters get only lower bounds, since the effect alters the level the noise comes out
    // at.
    EXPECT_GT (editor->outputMeterL.level, 0.1f);
    EXPECT_GT (editor->outputMeterR.level, 0.05f);

    // Bypass at 0 turns the effect off, so the engine must stop raising peaks.
    setPlain ("Bypass", 0.0f);
    // Two seconds of loud input at 40 ms ticks: past the meters' fall and their peak hold.
    for (int tick = 0; tick < 60; ++tick)
    {
        // Three blocks per tick keep loud input arriving, so falling meters cannot come from
        // silence alone.
        for (int block = 0; block < 3; ++block)
            processNoise (0.9f, 0.9f);
        editor->timerCallback();
    }
    for (auto* meter : meters)
    {
        // Each of the four meters must have let both its level and its held peak fall to near
        // zero.
        EXPECT_LT (meter->level, 1.0e-5f);
        EXPECT_LT (meter->peak, 1.0e-5f);
    }
    // The engine's peaks must be exactly zero, not merely small, once it is bypassed.
    EXPECT_EQ (processor->engine.inputPeakL.load(), 0.0f) << "the bypassed engine raises no peak";
    EXPECT_EQ (processor->engine.outputPeakR.load(), 0.0f);
}
