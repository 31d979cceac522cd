// The compressor editor in process: its layout against the base table at several scales, the
// controls' parameters, tooltips and MIDI-learn slots, the timer's gain-reduction display and
// meters, and the display's own painting.
#include "framework/editor/tests/ProductTestSupport.h"
#include "products/compressor/NembraCompressorAudioProcessor.h"
#include "products/compressor/NembraCompressorAudioProcessorEditor.h"

#include <cmath>
#include <limits>

namespace
{
struct CompressorEditorTest
    : product_tests::EditorFixture<NembraCompressorAudioProcessor, NembraCompressorAudioProcessorEditor>
{
    void SetUp() override { openOnANewProcessor (512); }

    void processNoise (float peak, int blocks = 4)
    {
        juce::Random random (7);
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audio.setSample (channel, i, peak * (2.0f * random.nextFloat() - 1.0f));
            processor->processBlock (audio, midi);
        }
    }
};

struct Place
{
    const char* what;
    const juce::Component* component;
    juce::Rectangle<int> bounds;
};

void expectPlaces (const std::vector<Place>& places)
{
    for (const auto& p : places)
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.what;
}

// The smallest size: the knobs round to the nearest pixel, the display truncates every number.
TEST_F (CompressorEditorTest, LayoutAtTheSmallestScale)
{
    editor->setSize (480, 248);
    ASSERT_DOUBLE_EQ (editor->getScale(), 0.4);
    expectPlaces ({
        { "ratio", &editor->ratioKnob, { 184, 40, 112, 126 } },
        { "choke", &editor->chokeKnob, { 40, 122, 64, 75 } },
        { "mix", &editor->mixKnob, { 376, 122, 64, 75 } },
        { "attack", &editor->attackKnob, { 12, 58, 56, 69 } },
        { "release", &editor->releaseKnob, { 72, 54, 64, 73 } },
        { "threshold", &editor->thresholdKnob, { 336, 46, 80, 81 } },
        { "out", &editor->outKnob, { 412, 58, 56, 69 } },
        { "bypass", &editor->bypassToggle, { 462, 208, 7, 7 } },
        { "gain reduction: 182.4, 174.4, 115.2, 7.2", &editor->catEyeSquare, { 182, 174, 115, 7 } },
        { "preset box", &editor->presetBox, { 160, 6, 160, 16 } },
    });

    struct Sizes
    {
        const char* what;
        const LabelKnob& knob;
        float fontHeight, sizeAdjust;
    };
    const Sizes sizes[] = { { "ratio", editor->ratioKnob, 18.4f, -24.0f }, { "release", editor->releaseKnob, 13.6f, 8.0f },
                            { "threshold", editor->thresholdKnob, 13.6f, 24.0f }, { "mix", editor->mixKnob, 13.6f, 0.0f } };
    for (const auto& s : sizes)
    {
        EXPECT_FLOAT_EQ (s.knob.fontHeight, s.fontHeight) << s.what;
        EXPECT_FLOAT_EQ (s.knob.sizeAdjust, s.sizeAdjust) << s.what;
    }

    // The negative adjustment narrows the ratio's label, the positive ones shrink the sliders.
    EXPECT_EQ (editor->ratioKnob.slider.getBounds(), juce::Rectangle<int> (0, 0, 112, 112));
    EXPECT_EQ (editor->ratioKnob.valueLabel.getBounds(), juce::Rectangle<int> (12, 108, 88, 18));
    EXPECT_EQ (editor->thresholdKnob.slider.getBounds(), juce::Rectangle<int> (12, 12, 56, 56));
    EXPECT_EQ (editor->releaseKnob.slider.getBounds(), juce::Rectangle<int> (4, 4, 56, 56));
}

TEST_F (CompressorEditorTest, LayoutAtFullScaleIsTheBaseTable)
{
    editor->setSize (1200, 620);
    ASSERT_DOUBLE_EQ (editor->getScale(), 1.0);
    expectPlaces ({
        { "ratio", &editor->ratioKnob, { 460, 100, 280, 314 } },
        { "choke", &editor->chokeKnob, { 100, 304, 160, 188 } },
        { "mix", &editor->mixKnob, { 940, 304, 160, 188 } },
        { "attack", &editor->attackKnob, { 30, 144, 140, 172 } },
        { "release", &editor->releaseKnob, { 180, 134, 160, 182 } },
        { "threshold", &editor->thresholdKnob, { 840, 114, 200, 202 } },
        { "out", &editor->outKnob, { 1030, 144, 140, 172 } },
        { "bypass", &editor->bypassToggle, { 1156, 520, 18, 18 } },
        { "gain reduction", &editor->catEyeSquare, { 456, 436, 288, 18 } },
    });
    EXPECT_FLOAT_EQ (editor->ratioKnob.fontHeight, 46.0f);
    EXPECT_EQ (editor->ratioKnob.valueLabel.getBounds(), juce::Rectangle<int> (30, 268, 220, 46));
}

// At 75 % of full size halves appear: the knobs round them to even, the display truncates.
TEST_F (CompressorEditorTest, LayoutAtThreeQuartersRoundsHalvesToEvenAndTheDisplayTruncates)
{
    editor->setSize (900, 465);
    ASSERT_DOUBLE_EQ (editor->getScale(), 0.75);
    expectPlaces ({
        { "release: 135, 100.5, 120, 136.5", &editor->releaseKnob, { 135, 100, 120, 136 } },
        { "threshold: 630, 85.5, 150, 151.5", &editor->thresholdKnob, { 630, 86, 150, 152 } },
        { "bypass: 867, 390, 13.5, 13.5", &editor->bypassToggle, { 867, 390, 14, 14 } },
        { "gain reduction: 342, 327, 216, 13.5", &editor->catEyeSquare, { 342, 327, 216, 13 } },
    });
}

//==============================================================================
TEST_F (CompressorEditorTest, ControlsCarryTheirParametersTooltipsAndMidiLearnSlots)
{
    struct Case
    {
        LabelKnob& knob;
        const char* id;
        const char* caption;
        int slot;
        const char* tooltip;
    };
    const Case cases[] = {
        { editor->ratioKnob, "Ratio", "Ratio", 3,
          "Sets the compression ratio. Lower values give softer compression. Higher values tend towards limiting" },
        { editor->chokeKnob, "Choke", "Choke", 6, "Sets the choke level" },
        { editor->mixKnob, "Mix", "Mix", 7, "Allows you to mix between a dry and a wet signal" },
        { editor->attackKnob, "Attack", "Attack", 0, "Sets the attack time" },
        { editor->releaseKnob, "Release", "Release", 1, "Sets the release time" },
        { editor->thresholdKnob, "Threshold", "Threshold", 2, "Sets the threshold level. Compression will take place above this level" },
        { editor->outKnob, "Out", "Out", 4, "Sets the global output level" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.knob.getComponentID(), c.id);
        EXPECT_EQ (c.knob.name, c.caption);
        EXPECT_EQ (c.knob.slider.getTooltip(), c.tooltip);
        EXPECT_EQ (c.knob.midiIndex, c.slot);
        EXPECT_EQ (c.knob.midiMap, &processor->midiMap);
        EXPECT_TRUE (c.knob.isVisible());
        EXPECT_EQ (c.knob.getParentComponent(), editor.get());
    }

    auto& toggle = editor->bypassToggle;
    EXPECT_EQ (toggle.getName(), "Effect");
    EXPECT_EQ (toggle.button.getButtonText(), "red");
    EXPECT_TRUE (toggle.button.getClickingTogglesState());
    EXPECT_EQ (toggle.button.getTooltip(), juce::String());
    EXPECT_EQ (toggle.midiIndex, 5);
    EXPECT_EQ (toggle.midiMap, &processor->midiMap);

    // Stacking: the display where a lamp would go, right after the four meters and before the
    // preset box; the compressor has no lamp.
    const int display = editor->getIndexOfChildComponent (&editor->catEyeSquare);
    EXPECT_EQ (display, editor->getIndexOfChildComponent (&editor->outputMeterR) + 1);
    EXPECT_EQ (display + 1, editor->getIndexOfChildComponent (&editor->presetBox));
    EXPECT_EQ (editor->lamp.getParentComponent(), nullptr);

    EXPECT_EQ (editor->versionLabel.getText(), "Nembra Compressor 1.1.1");
}

TEST_F (CompressorEditorTest, TheToggleSwitchesTheEffect)
{
    editor->bypassToggle.button.triggerClick(); // delivered through the message loop
    EXPECT_TRUE (nembra_test::eventually ([this] (nembra_test::Look& look)
                                          { look.that (processor->engine.bypassed.load()) << "a click turns the effect off"; }));
    editor->bypassToggle.button.triggerClick();
    EXPECT_TRUE (nembra_test::eventually ([this] (nembra_test::Look& look)
                                          { look.that (! processor->engine.bypassed.load()) << "a second click turns it on"; }));
}

//==============================================================================
// amount = cbrt (-gr / 60): 6 dB reaches 46.4 % in, 7.5 dB the middle, 20 dB 69.4 %.
TEST_F (CompressorEditorTest, EachTickShowsTheGainReductionOnACubeRootLaw)
{
    struct Case
    {
        float gainReductionDb;
        float amount;
    };
    const Case cases[] = {
        { 0.0f, 0.0f },         { -6.0f, 0.4642f }, { -7.5f, 0.5000f }, { -20.0f, 0.6935f },
        { -60.0f, 1.0000f },    { -0.5f, 0.2028f }, { -80.0f, 1.1007f },
    };
    for (const auto& c : cases)
    {
        processor->engine.gainReductionDb.store (c.gainReductionDb);
        editor->timerCallback();
        EXPECT_NEAR (editor->catEyeSquare.amount, c.amount, 2.0e-4f) << c.gainReductionDb << " dB";
    }

    // At 1:1 the engine's denormal guards can leave a vanishing positive figure: a negative
    // amount, which the display paints as nothing and keeps at 0.
    processor->engine.gainReductionDb.store (1.0e-17f);
    editor->timerCallback();
    EXPECT_LT (editor->catEyeSquare.amount, 0.0f);
    editor->catEyeSquare.setSize (288, 18);
    const auto image = editor->catEyeSquare.createComponentSnapshot (editor->catEyeSquare.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (editor->catEyeSquare.amount, 0.0f);
    for (int x = 0; x < image.getWidth(); x += 7)
        EXPECT_EQ (image.getPixelAt (x, 9).getARGB(), CatEyeSquare::backgroundColour) << "x " << x;
}

// With the effect off the engine raises no meter and publishes no gain reduction: the meters fall
// by a fifth a tick towards zero, the held peaks drop after their 50 ticks, the bars go at once.
TEST_F (CompressorEditorTest, WithTheEffectOffTheFourMetersFallToZero)
{
    processNoise (0.9f);
    editor->timerCallback();
    const auto meters = product_tests::meters (*editor);
    float start[4];
    for (int m = 0; m < 4; ++m)
    {
        start[m] = meters[m]->level;
        EXPECT_GT (start[m], 0.3f) << "meter " << m << " with the effect on";
    }
    EXPECT_GT (editor->catEyeSquare.amount, 0.5f) << "loud noise is compressed";

    setPlain ("Bypass", 0.0f);
    auto& engine = processor->engine;
    for (int tick = 1; tick <= 60; ++tick)
    {
        processNoise (0.9f, 2);
        EXPECT_EQ (engine.inputPeakL.load() + engine.inputPeakR.load() + engine.outputPeakL.load() + engine.outputPeakR.load(), 0.0f)
            << "the bypass raised a meter peak";
        editor->timerCallback();
        for (int m = 0; m < 4; ++m)
            EXPECT_LE (meters[m]->level, start[m] * std::pow (0.8f, (float) tick) + 1.0e-6f) << "meter " << m << ", tick " << tick;
        EXPECT_EQ (editor->catEyeSquare.amount, 0.0f) << "tick " << tick;
    }
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_LT (meters[m]->level, 1.0e-5f) << "meter " << m;
        // Dropped at tick 50 to the level then (0.8^50 of the start), held anew from there.
        EXPECT_LT (meters[m]->peak, start[m] * 2.0e-5f) << "meter " << m << ": the held peak";
    }
}

//==============================================================================
// The display alone: a dark face, a translucent cyan bar in from each edge, brighter where the
// two overlap. Columns are sampled away from the bars' fractional edges.
TEST (CatEyeSquarePaint, BarsCloseInFromBothEdgesAndOverlapBrighter)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto dark = juce::Colour (CatEyeSquare::backgroundColour);
    const auto bar = juce::Colour (CatEyeSquare::barColour);
    const auto once = dark.overlaidWith (bar);
    const auto twice = once.overlaidWith (bar);
    enum Kind { D, O, T }; // dark, one bar, both bars
    const juce::Colour kinds[] = { dark, once, twice };

    struct Case
    {
        float amount;
        Kind at[5]; // at 5 %, 30 %, 50 %, 70 %, 95 % of the width
    };
    const Case cases[] = {
        { 0.0f, { D, D, D, D, D } },  { 0.2f, { O, D, D, D, O } },  { 0.4f, { O, O, D, O, O } },
        { 0.6f, { O, O, T, O, O } },  { 0.8f, { O, T, T, T, O } },  { 1.0f, { T, T, T, T, T } },
        { 1.2f, { T, T, T, T, T } },  { -0.5f, { D, D, D, D, D } },
        // What no gain reduction should give, drawn as the nearest sound amount, never as a
        // rectangle of no number or of infinite size.
        { std::numeric_limits<float>::quiet_NaN(), { D, D, D, D, D } },
        { std::numeric_limits<float>::infinity(), { T, T, T, T, T } },
    };
    const float shares[] = { 0.05f, 0.30f, 0.50f, 0.70f, 0.95f };

    CatEyeSquare display;
    display.setSize (288, 18);
    for (const auto& c : cases)
    {
        display.amount = c.amount;
        const auto image = display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);
        for (int i = 0; i < 5; ++i)
        {
            const auto actual = image.getPixelAt ((int) (shares[i] * 288.0f), 9);
            const auto expected = kinds[c.at[i]];
            EXPECT_NEAR (actual.getRed(), expected.getRed(), 3) << "amount " << c.amount << " at " << shares[i];
            EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 3) << "amount " << c.amount << " at " << shares[i];
            EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 3) << "amount " << c.amount << " at " << shares[i];
        }
        const float kept = c.amount >= 0.0f ? c.amount : 0.0f;
        EXPECT_EQ (display.amount, kept) << "a negative amount, or NaN, is kept at 0";
    }
}
} // namespace
