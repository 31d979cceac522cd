// Nembra Compressor's editor as a DAW shows it: opened from the built bundle in a window of its
// own, grabbed from the X server, with the gain-reduction display driven by audio the host feeds.
#include "tests/editor/EditorHostFixture.h"

namespace
{
class CompressorEditorThroughHost : public EditorThroughHost
{
protected:
    CompressorEditorThroughHost() : EditorThroughHost ("Nembra Compressor") {}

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

    // A point of the gain-reduction display (base 456, 436, 288 x 18) at this share of its width.
    static juce::Point<int> displayPoint (double scale, double share)
    {
        return { (int) (456 * scale) + (int) (share * (int) (288 * scale)), (int) (436 * scale) + (int) (18 * scale) / 2 };
    }

    static bool isCyanBar (juce::Colour c) { return c.getGreen() > 120 && c.getBlue() > 120 && c.getRed() < 60; }

    // No gain reduction yet: the display is its dark face from edge to edge.
    void ownPainting (const juce::Image& image, double scale, nembra_test::Look& look) const override
    {
        for (const double share : { 0.02, 0.5, 0.98 })
        {
            const auto p = displayPoint (scale, share);
            look.equal (image.getPixelAt (p.x, p.y), juce::Colour (0xff131415u)) << "display at " << p.toString();
        }
    }
};

TEST_F (CompressorEditorThroughHost, OpensAt600By310AndWritesItsScreenshot)
{
    open();
    expectShownAt (600, 310, "compressor-100.png");
}

TEST_F (CompressorEditorThroughHost, TwoHundredPercentWritesItsScreenshot)
{
    open();
    expectShownAt (1200, 620, "compressor-200.png");
}

// A steady -20 dBFS sine, 10 dB over the -30 dB threshold at 2:1, takes 5 dB off: each bar reaches
// cbrt (5 / 60) = 44 % in from its edge, leaving a dark gap in the middle. With the effect off
// the bars go at the next tick.
TEST_F (CompressorEditorThroughHost, GainReductionOfTheAudioClosesTheDisplayFromBothEdges)
{
    open();
    editor->setSize (1200, 620);
    play (0.1f);
    struct Case
    {
        double share;
        bool bar;
    };
    const Case compressing[] = { { 0.03, true }, { 0.40, true }, { 0.48, false }, { 0.52, false }, { 0.60, true }, { 0.97, true } };
    juce::Image image;
    EXPECT_TRUE (TestHost::grabUntil (*editor, [&compressing] (const juce::Image& shown, nembra_test::Look& look)
    {
        for (const auto& c : compressing)
        {
            const auto p = displayPoint (1.0, c.share);
            const auto colour = shown.getPixelAt (p.x, p.y);
            look.that (isCyanBar (colour) == c.bar) << "at " << c.share << " of the width: " << colour.toDisplayString (true);
        }
    }, &image));
    TestHost::writeArtefact (image, "compressor-200-compressing.png");

    plugin->setNormalised (param ("Bypass"), 0.0f);
    play (0.1f);
    EXPECT_TRUE (TestHost::grabUntil (*editor, [] (const juce::Image& shown, nembra_test::Look& look)
    {
        for (const double share : { 0.03, 0.40, 0.60, 0.97 })
        {
            const auto p = displayPoint (1.0, share);
            look.equal (shown.getPixelAt (p.x, p.y), juce::Colour (0xff131415u)) << "effect off, at " << share;
        }
    }));
}
} // namespace
