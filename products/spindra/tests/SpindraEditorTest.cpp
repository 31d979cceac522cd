// The Spindra editor in process: layout at the smallest and the largest size, the mode buttons'
// pictures and presses, the mode knob's sweep, the lamp and the buttons' MIDI-learn menu.
#include "framework/controls/tests/ControlsTestUtil.h"
#include "framework/editor/tests/ProductTestSupport.h"
#include "products/spindra/NembraSpindraAudioProcessor.h"
#include "products/spindra/NembraSpindraAudioProcessorEditor.h"

namespace
{
// Before each test a new processor gets a new editor. The tests read and drive the editor's
// members directly, and they read and set parameters through setPlain and plain, so nothing
// depends on a host or a message loop.
struct SpindraEditorTest : product_tests::EditorFixture<NembraSpindraAudioProcessor, NembraSpindraAudioProcessorEditor>
{
    // Each test starts from a freshly opened editor, so a size, a mode or a learn state left by
    // one test does not carry into the next.
    void SetUp() override { openOnANewProcessor (256); }

    // Alpha near a corner of a mode button: the round picture leaves it clear, the pressed square not.
    static int cornerAlpha (juce::Component& button)
    {
        // The snapshot includes child components at scale 1. The pixel one twelfth in from the top
        // left of an 80-pixel button is (6, 6). The round picture leaves it clear (alpha 0), and
        // the pressed square covers it (255).
        const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (button.getWidth() / 12, button.getHeight() / 12).getAlpha();
    }
};
} // namespace

TEST_F (SpindraEditorTest, LayoutAtTheSmallestAndTheLargestSize)
{
    // The editor opens 600 wide, between the two sizes checked below.
    EXPECT_EQ (editor->getWidth(), 600);

    struct Case
    {
        const juce::Component* component;
        juce::Rectangle<int> at04, at10;
    };
    // The 1.0 column is the base layout. The 0.4 column is that layout times 0.4, rounded to the
    // nearest pixel: the mode knob's 460, 100, 280, 314 becomes 184, 40, 112, 126, because 314 ×
    // 0.4 = 125.6.
    const Case cases[] = {
        { &editor->lamp, { 100, 129, 7, 7 }, { 251, 322, 18, 18 } },
        { &editor->modeDownButton, { 166, 147, 32, 32 }, { 416, 368, 80, 80 } },
        { &editor->modeUpButton, { 282, 147, 32, 32 }, { 704, 368, 80, 80 } },
        { &editor->modeKnob, { 184, 40, 112, 126 }, { 460, 100, 280, 314 } },
        { &editor->depthKnob, { 12, 58, 56, 69 }, { 30, 144, 140, 172 } },
        { &editor->rateKnob, { 76, 58, 56, 69 }, { 190, 144, 140, 172 } },
        { &editor->stereoKnob, { 348, 58, 56, 69 }, { 870, 144, 140, 172 } },
        { &editor->mixKnob, { 412, 58, 56, 69 }, { 1030, 144, 140, 172 } },
        { &editor->bypassToggle, { 462, 208, 7, 7 }, { 1156, 520, 18, 18 } },
    };

    struct Size { int width; double scale; int pictureSide; };
    // The source pictures are 160 square. The buttons show them at 80 at scale 1.0 and at 32 at
    // scale 0.4.
    for (const auto size : { Size { 480, 0.4, 32 }, Size { 1200, 1.0, 80 } })
    {
        SCOPED_TRACE (size.width);
        // The height keeps the 1200 : 620 ratio, so a width of 480 gives 248. The scale then reads
        // as the width over 1200.
        editor->setSize (size.width, juce::roundToInt (size.width * 620.0 / 1200.0));
        // This is an assert because the scale chooses which column of the bounds table is
        // compared. A wrong scale would make every later failure misleading.
        ASSERT_DOUBLE_EQ (editor->getScale(), size.scale);
        for (const auto& c : cases)
            EXPECT_EQ (c.component->getBounds(), size.scale < 1.0 ? c.at04 : c.at10) << c.component->getName();

        const auto s = (float) size.scale;
        // The mode knob's font and its negative size adjustment both scale. The four small knobs
        // scale their font but keep a size adjustment of 0.
        EXPECT_FLOAT_EQ (editor->modeKnob.fontHeight, 46.0f * s);
        EXPECT_FLOAT_EQ (editor->modeKnob.sizeAdjust, -60.0f * s);
        for (auto* knob : { &editor->depthKnob, &editor->rateKnob, &editor->stereoKnob, &editor->mixKnob })
        {
            EXPECT_FLOAT_EQ (knob->fontHeight, 34.0f * s);
            EXPECT_FLOAT_EQ (knob->sizeAdjust, 0.0f);
        }
        // The dial fills the mode knob's width; its caption is 220 base units, centred.
        EXPECT_EQ (editor->modeKnob.slider.getWidth(), juce::roundToInt (280 * s));
        // The caption is 220 × 0.4 = 88 at the small size. The one-pixel tolerance allows for
        // rounding in the centred layout.
        EXPECT_NEAR (editor->modeKnob.valueLabel.getWidth(), 220 * s, 1.0);

        // Every picture rescaled for this size, and the buttons showing those copies.
        for (auto* pictures : { &editor->modeUpPictures, &editor->modeDownPictures })
        {
            // The 160-square originals stay untouched, and a fresh pair of scaled copies is made
            // for each size.
            EXPECT_EQ (pictures->normal.getBounds(), juce::Rectangle<int> (0, 0, 160, 160));
            EXPECT_EQ (pictures->scaledNormal.getBounds(), juce::Rectangle<int> (0, 0, size.pictureSide, size.pictureSide));
            EXPECT_EQ (pictures->scaledPressed.getBounds(), juce::Rectangle<int> (0, 0, size.pictureSide, size.pictureSide));
        }
        // Each button must show the current scaled copies, not the originals or copies from an
        // earlier size.
        EXPECT_EQ (editor->modeUpButton.button.getNormalImage(), editor->modeUpPictures.scaledNormal);
        EXPECT_EQ (editor->modeUpButton.button.getDownImage(), editor->modeUpPictures.scaledPressed);
        EXPECT_EQ (editor->modeDownButton.button.getNormalImage(), editor->modeDownPictures.scaledNormal);
        EXPECT_EQ (editor->modeDownButton.button.getDownImage(), editor->modeDownPictures.scaledPressed);
    }
}

// Names and tooltips are read once, when the table is built. Each control must carry a component
// ID, a shown name, a tooltip, a MIDI-learn slot and the processor's own midiMap.
TEST_F (SpindraEditorTest, ControlsCarryTheirParametersTooltipsAndSlots)
{
    struct Case
    {
        const juce::Component* control;
        const MidiLearnControl* learn;
        const char* id;
        juce::String shownName; // a knob's caption; a button's component name
        const char* name;
        juce::String tooltip;
        const char* expectedTooltip;
        int slot;
    };
    auto& e = *editor;
    // The slots run 0 to 7 in table order, so ModeDown holds slot 7, the slot the learn test below
    // checks. Bypass shows the name "Effect", and the three buttons have empty tooltips.
    const Case cases[] = {
        { &e.depthKnob, &e.depthKnob, "Depth", e.depthKnob.name, "Depth", e.depthKnob.slider.getTooltip(),
          "Sets the modulation depth of the delay time", 0 },
        { &e.rateKnob, &e.rateKnob, "Rate", e.rateKnob.name, "Rate", e.rateKnob.slider.getTooltip(),
          "Sets the speed of the LFO", 1 },
        { &e.modeKnob, &e.modeKnob, "Mode", e.modeKnob.name, "Mode", e.modeKnob.slider.getTooltip(),
          "Sets the mode of the plugin", 2 },
        { &e.mixKnob, &e.mixKnob, "Mix", e.mixKnob.name, "Mix", e.mixKnob.slider.getTooltip(),
          "Allows you to mix between a dry and a wet signal", 3 },
        { &e.stereoKnob, &e.stereoKnob, "Stereo", e.stereoKnob.name, "Stereo", e.stereoKnob.slider.getTooltip(),
          "Controls the width of the stereo field", 4 },
        { &e.bypassToggle, &e.bypassToggle, "Bypass", e.bypassToggle.getName(), "Effect",
          e.bypassToggle.button.getTooltip(), "", 5 },
        { &e.modeUpButton, &e.modeUpButton, "ModeUp", e.modeUpButton.getName(), "ModeUp",
          e.modeUpButton.button.getTooltip(), "", 6 },
        { &e.modeDownButton, &e.modeDownButton, "ModeDown", e.modeDownButton.getName(), "ModeDown",
          e.modeDownButton.button.getTooltip(), "", 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.control->getComponentID(), c.id);
        EXPECT_EQ (c.shownName, c.name);
        EXPECT_EQ (c.tooltip, c.expectedTooltip);
        EXPECT_EQ (c.learn->midiIndex, c.slot);
        EXPECT_EQ (c.learn->midiMap, &processor->midiMap);
    }
    EXPECT_EQ (editor->bypassToggle.button.getButtonText(), "red");
    EXPECT_EQ (editor->modeUpButton.button.getButtonText(), "mode");
    // Both mode buttons toggle on click. The press test below shows their parameter reading 1
    // while held and 0 after release.
    EXPECT_TRUE (editor->modeUpButton.button.getClickingTogglesState());
    EXPECT_TRUE (editor->modeDownButton.button.getClickingTogglesState());
}

TEST_F (SpindraEditorTest, TheModeKnobSweeps205DegreesSymmetricAboutTheTop)
{
    const auto rotary = editor->modeKnob.slider.getRotaryParameters();
    EXPECT_TRUE (rotary.stopAtEnd);
    const double sweep = juce::radiansToDegrees (rotary.endAngleRadians - rotary.startAngleRadians);
    // The knob sweeps 205.56 degrees, so the four modes sit 68.52 degrees apart: −102.78 + 68.52 =
    // −34.26.
    EXPECT_NEAR (sweep, 205.56, 0.01);

    // Where each mode points, in degrees from twelve o'clock (clockwise positive).
    const double expected[] = { -102.78, -34.26, 34.26, 102.78 };
    for (int m = 0; m < 4; ++m)
    {
        // Going through valueToProportionOfLength means the slider's own range and skew decide
        // where each mode value falls on the arc.
        const double proportion = editor->modeKnob.slider.valueToProportionOfLength (m);
        const double angle = rotary.startAngleRadians + proportion * (rotary.endAngleRadians - rotary.startAngleRadians);
        // The slider's angles lie one full turn above the signed table values, so 360 is taken
        // off: mode 0 at 257.22 degrees reads as −102.78.
        EXPECT_NEAR (juce::radiansToDegrees (angle) - 360.0, expected[m], 0.01) << m;
    }
    // The other knobs keep the kit's sweep.
    EXPECT_FLOAT_EQ (editor->depthKnob.slider.getRotaryParameters().startAngleRadians, LabelKnob::rotaryStart);
}

TEST_F (SpindraEditorTest, AModeButtonShowsItsPressedPictureWhileHeldAndStepsOncePerPress)
{
    // At full size the button is 80 pixels, which fixes the pixel cornerAlpha samples.
    editor->setSize (1200, 620);
    auto& up = editor->modeUpButton;

    struct Case { float modeBefore; float modeAfter; };
    // At TREMOLO, the last mode, a press changes nothing. From CHORUS a press steps to ENSEMBLE.
    for (const auto c : { Case { 3.0f, 3.0f }, Case { 1.0f, 2.0f } }) // at TREMOLO nothing changes
    {
        SCOPED_TRACE (c.modeBefore);
        setPlain ("Mode", c.modeBefore);
        EXPECT_EQ (cornerAlpha (up), 0) << "the round picture";
        // The mode steps on the press itself, not on the release. ModeUp reads 1 for as long as
        // the button is held.
        controls_test::pressDown (up);
        EXPECT_EQ (plain ("ModeUp"), 1.0f);
        EXPECT_EQ (plain ("Mode"), c.modeAfter);
        EXPECT_EQ (cornerAlpha (up), 255) << "the pressed square while held";
        // Releasing far outside the button still clears ModeUp and does not step the mode a second
        // time.
        controls_test::release (up, { -40.0f, 500.0f }); // released far off the button
        EXPECT_EQ (plain ("ModeUp"), 0.0f);
        EXPECT_EQ (plain ("Mode"), c.modeAfter);
        EXPECT_EQ (cornerAlpha (up), 0) << "the round picture again";
    }

    // The loop leaves the mode at 2. One press and release on ModeDown brings it to 1, which shows
    // a single step per press in this direction too.
    controls_test::pressDown (editor->modeDownButton);
    controls_test::release (editor->modeDownButton, { 5.0f, 5.0f });
    EXPECT_EQ (plain ("Mode"), 1.0f);
}

TEST_F (SpindraEditorTest, TheLampFollowsTheLfoBetweenAFaintGlowAndFull)
{
    struct Case { float lfo; int brightness; };
    // Brightness is 255 times the LFO value, truncated, with a floor of 23 and a cap of 255. For
    // example, 0.1 gives 25 and 0.5 gives 127, while 0.0902 and anything negative stay at the
    // floor, and 1.4 is held at 255.
    const Case cases[] = {
        { 0.0f, 23 }, { 0.05f, 23 }, { 0.0902f, 23 }, { 0.1f, 25 }, { 0.5f, 127 },
        { 0.999f, 254 }, { 1.0f, 255 }, { 1.4f, 255 }, { -0.3f, 23 },
    };
    for (const auto& c : cases)
    {
        processor->engine.params.lfoDisplay.store (c.lfo);
        // Calling timerCallback directly updates the lamp from lfoDisplay without waiting for a
        // timer tick.
        editor->timerCallback();
        EXPECT_EQ ((int) editor->lamp.brightness, c.brightness) << c.lfo;
    }

    // The real engine at Depth 200 %: its LFO display passes 1 at the peaks, and the lamp holds 255.
    setPlain ("Depth", 200.0f);
    setPlain ("Rate", 200.0f);
    setPlain ("Mode", 2.0f);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    float highest = 0.0f;
    int fullAtPeaks = 0, peaks = 0;
    // The loop runs 400 blocks of 256 silent samples. The lamp is read after each block.
    for (int block = 0; block < 400; ++block)
    {
        audio.clear();
        processor->processBlock (audio, midi);
        const float lfo = processor->engine.params.lfoDisplay.load();
        highest = std::max (highest, lfo);
        editor->timerCallback();
        // Only blocks whose display value passes 1 are counted, and each of them must show full
        // brightness.
        if (lfo > 1.0f)
        {
            ++peaks;
            fullAtPeaks += editor->lamp.brightness == 255 ? 1 : 0;
        }
    }
    EXPECT_GT (highest, 1.0f);
    EXPECT_GT (peaks, 0);
    EXPECT_EQ (fullAtPeaks, peaks);
}

TEST_F (SpindraEditorTest, AModeButtonLearnsAControllerFromItsMenu)
{
    auto& down = editor->modeDownButton;
    const auto texts = [&]
    {
        juce::StringArray items;
        const auto menu = down.createMidiLearnMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text);
        return items;
    };
    // An unassigned slot offers only the start item.
    EXPECT_EQ (texts(), juce::StringArray ("Start MIDI Learn..."));

    // Starting a learn marks slot 7 as learning, and the menu then offers to stop.
    down.midiLearnMenuFinished (MidiLearnControl::startLearnItem);
    EXPECT_EQ (processor->midiMap.get (7), MidiLearnMap::learning);
    EXPECT_EQ (texts(), juce::StringArray ("Stop MIDI Learn..."));

    setPlain ("Mode", 2.0f);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    juce::MidiBuffer midi;
    // The learning slot takes the number of the next controller event the processor handles, here
    // 67.
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 67, 0), 0);
    processor->processBlock (audio, midi);
    EXPECT_EQ (processor->midiMap.get (7), 67);
    // An assigned slot offers detach, shows its controller number and allows learning again.
    EXPECT_EQ (texts(), juce::StringArray ({ "Detach from MIDI Automation...", "Midi Controller: 67", "Start MIDI Learn..." }));
    EXPECT_EQ (processor->midiMap.get (6), MidiLearnMap::unassigned) << "the other button keeps its slot";

    // Detaching returns the slot to unassigned.
    down.midiLearnMenuFinished (MidiLearnControl::detachItem);
    EXPECT_EQ (processor->midiMap.get (7), MidiLearnMap::unassigned);
}
