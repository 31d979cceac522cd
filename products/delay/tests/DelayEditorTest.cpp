#include "products/delay/NembraDelayAudioProcessor.h"
#include "products/delay/NembraDelayAudioProcessorEditor.h"

#include "framework/controls/ControlAssets.h"
#include "framework/editor/tests/ProductTestSupport.h"

#include <DelayArt.h>

#include <functional>

namespace
{
struct DelayEditorTest : product_tests::EditorFixture<NembraDelayAudioProcessor, NembraDelayAudioProcessorEditor>
{
    // Every test starts from a first open on an unprepared processor.
    void SetUp() override
    {
        processor = std::make_unique<NembraDelayAudioProcessor>();
        forgetStoredScale();
        reopen();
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
    EXPECT_EQ (editor->getWidth(), 600);
    EXPECT_EQ (editor->getHeight(), 310);
    EXPECT_DOUBLE_EQ (editor->getScale(), 0.5);
}

TEST_F (DelayEditorTest, LayoutAtHalfScaleMatchesTheBaseTable)
{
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
    editor->setSize (1200, 620);
    saveArtefact (*editor, "delay-200-inprocess.png");
    reopen(); // closed, which stores the scale, and opened anew
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 620);
    EXPECT_DOUBLE_EQ (processor->appProperties.getUserSettings()->getDoubleValue ("Scale"), 1.0);
}

// A host taking the window down (JUCE's XEmbed host on Linux) can leave the editor a last size of
// its own making, 1 x 1, just before it closes: closing keeps the size last chosen within the
// limits, and the next open is usable.
TEST_F (DelayEditorTest, ASizeOutsideTheLimitsJustBeforeClosingIsNotStored)
{
    struct Case { int width, height; };
    const Case cases[] = { { 1, 1 }, { 10, 5 }, { 479, 248 }, { 2400, 1240 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (1200, 620);
        editor->setSize (c.width, c.height);
        EXPECT_DOUBLE_EQ (editor->getScale(), c.width / 1200.0) << "laid out at the size it has";
        reopen();
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 620);
        EXPECT_DOUBLE_EQ (processor->appProperties.getUserSettings()->getDoubleValue ("Scale"), 1.0);
    }
}

TEST_F (DelayEditorTest, PaintsBackgroundAndMeterBand)
{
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

TEST_F (DelayEditorTest, BackgroundIsThePictureDrawnFromItsFullSizeAtEverySizeAndPixelScale)
{
    const auto windowColour = editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    const auto picture = juce::ImageCache::getFromMemory (DelayArt::background_png, DelayArt::background_pngSize);
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 1200, 620));

    // In turn, so that a picture kept from the size or the display before shows.
    struct Case { int width, height; float pixelScale; };
    const Case cases[] = { { 600, 310, 1.0f }, { 1200, 620, 1.0f }, { 480, 248, 1.0f },
                           { 600, 310, 2.0f }, { 600, 310, 1.5f }, { 600, 310, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at pixel scale " + juce::String (c.pixelScale));
        editor->setSize (c.width, c.height);
        // The editor's own painting alone (a resize shows the resize corner again).
        for (auto* child : editor->getChildren())
            child->setVisible (false);
        auto paintInto = [&c] (const std::function<void (juce::Graphics&)>& draw)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.width * c.pixelScale),
                               juce::roundToInt ((float) c.height * c.pixelScale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (c.pixelScale));
            draw (g);
            return image;
        };
        const auto painted = paintInto ([&] (juce::Graphics& g) { editor->paintEntireComponent (g, false); });
        const auto expected = paintInto ([&] (juce::Graphics& g)
        {
            g.fillAll (windowColour);
            g.drawImage (picture, 0, 0, c.width, c.height, 0, 0, picture.getWidth(), picture.getHeight());
        });

        // Everywhere but where the meter band may be drawn (its clip, a pixel wider).
        const float w = (float) c.width;
        const auto band = (juce::Rectangle<float> (w / 4.0f, w / 21.0f, w / 2.0f, w / 2.0f) * c.pixelScale)
                              .expanded (1.0f).getSmallestIntegerContainer();
        int differing = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                if (! band.contains (x, y) && painted.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    ++differing;
        EXPECT_EQ (differing, 0);
    }
}

TEST_F (DelayEditorTest, CaptionsAndKnobsDrawWithTheOneEmbeddedTypeface)
{
    const auto typeface = getEmbeddedTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), embeddedFontFamily);
    for (const int variant : { 0, 1 })
        EXPECT_EQ (editor->captionFont (variant).getTypefacePtr(), typeface) << "variant " << variant;
    EXPECT_EQ (getKnobFont().getTypefacePtr(), typeface);
    EXPECT_EQ (editor->timeKnob.valueLabel.getFont().getTypefacePtr(), typeface);
}
