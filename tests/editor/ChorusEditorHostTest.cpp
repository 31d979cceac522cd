// Nembra Chorus's editor as a DAW shows it: opened from the built bundle in a window of its own,
// at 100 % and 200 %, its toggles and LFO lamp as the plug-in paints them, grabbed from the X server.
#include "tests/editor/EditorHostFixture.h"

namespace
{
class ChorusEditorThroughHost : public EditorThroughHost
{
protected:
    ChorusEditorThroughHost() : EditorThroughHost ("Nembra Chorus") {}

    // The centre of a round control at its base rectangle (lamps and toggles draw at the top).
    static juce::Colour centreOf (const juce::Image& image, int x, int y, int size, double scale)
    {
        return image.getPixelAt (juce::roundToInt ((x + size / 2.0) * scale), juce::roundToInt ((y + size / 2.0) * scale));
    }
};

TEST_F (ChorusEditorThroughHost, FirstOpenWithoutSettingsIs600By310)
{
    expectFirstOpenAtHalfScale ("chorus-100.png");
}

TEST_F (ChorusEditorThroughHost, TwoHundredPercentIsStoredOnCloseAndReopens)
{
    expectTwoHundredPercentStoredAndReopened ("chorus-200.png");
}

// Both switches are on by default: Stereo lights white, Effect red; switched off by the host they
// show the unlit grey. The lamp takes the LFO's grey from the engine on the editor's timer.
TEST_F (ChorusEditorThroughHost, TogglesAndTheLfoLampShowWhatTheEngineDoes)
{
    // A quarter of an LFO cycle: 2.5 Hz for 0.1 s puts the triangle half way up.
    setTyped ("Rate", "2.5");
    TestHost::renderSilence (*plugin, 4410, 441);

    open();
    editor->setSize (1200, 620);
    juce::Colour lamp;
    EXPECT_TRUE (TestHost::grabUntil (*editor, [&lamp] (const juce::Image& shown, nembra_test::Look& look)
    {
        look.equal (centreOf (shown, 1091, 361, 18, 1.0), juce::Colour (0xffffffffu)) << "Stereo on: white";
        look.equal (centreOf (shown, 1156, 520, 18, 1.0), juce::Colour (0xffff0000u)) << "Effect on: red";
        lamp = centreOf (shown, 91, 322, 18, 1.0);
        look.that (lamp.getRed() == lamp.getGreen() && lamp.getRed() == lamp.getBlue()) << "the lamp is no grey: " << lamp.toDisplayString (true);
        look.near ((int) lamp.getRed(), 127, 2) << "the LFO half way up";
    }));

    plugin->setNormalised (param ("Stereo"), 0.0f);
    plugin->setNormalised (param ("Bypass"), 0.0f);
    TestHost::renderSilence (*plugin, 4410, 441); // the changes reach the processor with the audio
    EXPECT_TRUE (TestHost::grabUntil (*editor, [lamp] (const juce::Image& shown, nembra_test::Look& look)
    {
        for (const auto& [x, y] : { std::pair { 1091, 361 }, std::pair { 1156, 520 } })
        {
            const auto unlit = centreOf (shown, x, y, 18, 1.0);
            look.that (unlit.getARGB() != 0xffffffffu && unlit.getARGB() != 0xffff0000u) << "lit at " << x;
            look.that (unlit.getRed() == unlit.getGreen()) << "no unlit grey at " << x << ": " << unlit.toDisplayString (true);
        }
        // With the effect off the LFO stands still, and so does the lamp.
        look.equal (centreOf (shown, 91, 322, 18, 1.0), lamp) << "the lamp moved with the effect off";
    }));
}
} // namespace
