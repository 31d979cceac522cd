#include "products/delay/NembraDelayAudioProcessor.h"
#include "products/delay/NembraDelayAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
struct DelayEditorTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<NembraDelayAudioProcessor> processor = std::make_unique<NembraDelayAudioProcessor>();

    // Each test starts as a first open, also when the executable runs them all in one HOME.
    DelayEditorTest() { processor->appProperties.getUserSettings()->setValue ("Scale", 0.0); }

    std::unique_ptr<NembraDelayAudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<NembraDelayAudioProcessorEditor> (
            dynamic_cast<NembraDelayAudioProcessorEditor*> (processor->createEditor()));
    }

    static void saveArtefact (juce::Component& component, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("NEMBRA_ARTEFACTS_DIR", {});
        if (folder.isEmpty())
            return;
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        juce::File file (juce::File (folder).getChildFile (name));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
};

juce::Rectangle<int> boundsOf (const juce::Component& c) { return c.getBounds(); }
} // namespace

TEST_F (DelayEditorTest, FirstOpenWithoutSettingsIsHalfScale)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 600);
    EXPECT_EQ (editor->getHeight(), 310);
    EXPECT_DOUBLE_EQ (editor->getScale(), 0.5);
}

TEST_F (DelayEditorTest, LayoutAtHalfScaleMatchesTheBaseTable)
{
    auto editor = openEditor();
    struct Case { const juce::Component* component; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { &editor->timeKnob, { 230, 50, 140, 157 } },
        { &editor->toneKnob, { 15, 72, 70, 86 } },
        { &editor->delayTypeBox, { 40, 173, 100, 20 } },
        { &editor->presetBox, { 200, 7, 200, 20 } },
        { &editor->syncToggle, { 296, 216, 9, 9 } },  // 295.5 and 215.5 round to even
        { &editor->lamp, { 466, 161, 9, 9 } },
        { &editor->versionLabel, { 90, 286, 420, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (boundsOf (*c.component), c.expected) << c.component->getName();
}

TEST_F (DelayEditorTest, LayoutAtSmallestScale)
{
    auto editor = openEditor();
    editor->setSize (480, 248);
    EXPECT_DOUBLE_EQ (editor->getScale(), 0.4);
    EXPECT_EQ (boundsOf (editor->timeKnob), juce::Rectangle<int> (184, 40, 112, 126));
    // The delay-type box truncates: 80 * 0.4 = 32, 346 * 0.4 = 138.4.
    EXPECT_EQ (boundsOf (editor->delayTypeBox), juce::Rectangle<int> (32, 138, 80, 16));
    EXPECT_FLOAT_EQ (editor->timeKnob.fontHeight, 46.0f * 0.4f);
    EXPECT_FLOAT_EQ (editor->feedbackKnob.sizeAdjust, 40.0f * 0.4f);
}

TEST_F (DelayEditorTest, ScaleIsStoredOnCloseAndRestoredOnNextOpen)
{
    {
        auto editor = openEditor();
        editor->setSize (1200, 620);
        saveArtefact (*editor, "delay-200-inprocess.png");
    }
    auto editor = openEditor();
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 620);
    EXPECT_DOUBLE_EQ (processor->appProperties.getUserSettings()->getDoubleValue ("Scale"), 1.0);
}

TEST_F (DelayEditorTest, PaintsBackgroundAndMeterBand)
{
    auto editor = openEditor();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    saveArtefact (*editor, "delay-100-inprocess.png");

    // Between the band's radii (98 and 119.5 at half scale) at 0.6 rad right of twelve o'clock,
    // inside its clip and clear of the meters and the preset box: the band colour.
    const double angle = 0.6, radius = 108.75;
    const int x = juce::roundToInt (300.0 + radius * std::sin (angle));
    const int y = juce::roundToInt (124.0 - radius * std::cos (angle));
    EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff1b0e15u);
    // Above the clip the same radius shows the background picture instead.
    EXPECT_NE (image.getPixelAt (300, 124 - 109).getARGB(), 0xff1b0e15u);
}
