// Nembra Compressor's editor as a DAW shows it: opened from the built bundle in a window of its
// own, grabbed from the X server, with the gain-reduction display driven by audio the host feeds.
#include "tests/host/HostTestSession.h"

#include <cmath>
#include <set>

namespace
{
class CompressorEditorThroughHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! TestHost::Session::hasDisplay())
            GTEST_SKIP() << "no X display for the editor";
        const auto bundle = TestHost::bundleFor ("Nembra Compressor");
        ASSERT_TRUE (bundle.exists()) << "Nembra Compressor is not among the built bundles";
        plugin = TestHost::loadOrFail (bundle);
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (44100.0, 512);
    }

    void TearDown() override
    {
        editor.reset();
        plugin.reset();
    }

    void open()
    {
        editor = plugin->openEditor();
        ASSERT_NE (editor, nullptr);
    }

    // Half a second of a steady sine of this peak, as the host plays it.
    void play (float peak)
    {
        juce::AudioBuffer<float> input (2, 22050);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto v = peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / 44100.0);
            input.setSample (0, i, v);
            input.setSample (1, i, v);
        }
        plugin->render (input, 512);
    }

    // The dark band behind the meters at 0.6 rad right of twelve o'clock, between its radii.
    static juce::Point<int> bandPoint (double scale)
    {
        const double angle = 0.6, radius = 217.5 * scale;
        return { juce::roundToInt (600.0 * scale + radius * std::sin (angle)),
                 juce::roundToInt (248.0 * scale - radius * std::cos (angle)) };
    }

    // A point of the gain-reduction display (base 456, 436, 288 x 18) at this share of its width.
    static juce::Point<int> displayPoint (double scale, double share)
    {
        return { (int) (456 * scale) + (int) (share * (int) (288 * scale)), (int) (436 * scale) + (int) (18 * scale) / 2 };
    }

    static bool isCyanBar (juce::Colour c) { return c.getGreen() > 120 && c.getBlue() > 120 && c.getRed() < 60; }

    void expectPaintedAtScale (const juce::Image& image, double scale)
    {
        ASSERT_TRUE (image.isValid());
        const auto band = bandPoint (scale);
        EXPECT_EQ (image.getPixelAt (band.x, band.y).getARGB(), 0xff1b0e15u) << "band at " << band.toString();

        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 100u) << "the window looks blank";

        // No gain reduction yet: the display is its dark face from edge to edge.
        for (const double share : { 0.02, 0.5, 0.98 })
        {
            const auto p = displayPoint (scale, share);
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff131415u) << "display at " << p.toString();
        }
    }

    std::unique_ptr<TestHost::Plugin> plugin;
    std::unique_ptr<TestHost::HostedEditor> editor;
};

TEST_F (CompressorEditorThroughHost, OpensAt600By310AndWritesItsScreenshot)
{
    open();
    EXPECT_EQ (editor->bounds().getWidth(), 600);
    EXPECT_EQ (editor->bounds().getHeight(), 310);
    editor->pump (300);
    const auto image = editor->grab();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 600, 310));
    expectPaintedAtScale (image, 0.5);
    EXPECT_TRUE (TestHost::writeArtefact (image, "compressor-100.png").existsAsFile());
}

TEST_F (CompressorEditorThroughHost, TwoHundredPercentWritesItsScreenshot)
{
    open();
    editor->setSize (1200, 620);
    EXPECT_EQ (editor->bounds().getWidth(), 1200);
    EXPECT_EQ (editor->bounds().getHeight(), 620);
    editor->pump (300);
    const auto image = editor->grab();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1200, 620));
    expectPaintedAtScale (image, 1.0);
    EXPECT_TRUE (TestHost::writeArtefact (image, "compressor-200.png").existsAsFile());
}

// A steady -20 dBFS sine, 10 dB over the -30 dB threshold at 2:1, takes 5 dB off: each bar reaches
// cbrt (5 / 60) = 44 % in from its edge, leaving a dark gap in the middle. With the effect off
// the bars go at the next tick.
TEST_F (CompressorEditorThroughHost, GainReductionOfTheAudioClosesTheDisplayFromBothEdges)
{
    open();
    editor->setSize (1200, 620);
    play (0.1f);
    editor->pump (300);
    auto image = editor->grab();
    struct Case
    {
        double share;
        bool bar;
    };
    const Case compressing[] = { { 0.03, true }, { 0.40, true }, { 0.48, false }, { 0.52, false }, { 0.60, true }, { 0.97, true } };
    for (const auto& c : compressing)
    {
        const auto p = displayPoint (1.0, c.share);
        const auto colour = image.getPixelAt (p.x, p.y);
        EXPECT_EQ (isCyanBar (colour), c.bar) << "at " << c.share << " of the width: " << colour.toDisplayString (true);
    }
    TestHost::writeArtefact (image, "compressor-200-compressing.png");

    plugin->setNormalised (*plugin->parameter ("Bypass"), 0.0f);
    play (0.1f);
    editor->pump (300);
    image = editor->grab();
    for (const double share : { 0.03, 0.40, 0.60, 0.97 })
    {
        const auto p = displayPoint (1.0, share);
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff131415u) << "effect off, at " << share;
    }
}
} // namespace
