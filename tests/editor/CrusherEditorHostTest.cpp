// Nembra Crusher's editor as a DAW shows it: opened from the built bundle in a window of its own,
// grabbed from the X server at 100 % and 200 %.
#include "tests/host/HostTestSession.h"

#include <cmath>
#include <set>

namespace
{
class CrusherEditorThroughHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! TestHost::Session::hasDisplay())
            GTEST_SKIP() << "no X display for the editor";
        const auto bundle = TestHost::bundleFor ("Nembra Crusher");
        ASSERT_TRUE (bundle.exists()) << "Nembra Crusher is not among the built bundles";
        plugin = TestHost::loadOrFail (bundle);
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (44100.0, 512);
        editor = plugin->openEditor();
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        plugin.reset();
    }

    // At this scale: the meter band where the editor paints it, the crusher's own picture round it.
    static void expectPaintedAtScale (const juce::Image& image, double scale)
    {
        ASSERT_TRUE (image.isValid());
        const double angle = 0.6, radius = 217.5 * scale; // between the band's radii, clear of the meters
        const int bandX = juce::roundToInt (600.0 * scale + radius * std::sin (angle));
        const int bandY = juce::roundToInt (248.0 * scale - radius * std::cos (angle));
        EXPECT_EQ (image.getPixelAt (bandX, bandY).getARGB(), 0xff1b0e15u);

        // The light tab under the rate knob's name (base 462..738, 374..415), below the letters,
        // lighter than the panel round it.
        const auto tab = image.getPixelAt (juce::roundToInt (600 * scale), juce::roundToInt (412 * scale));
        EXPECT_GT (tab.getBrightness(), 0.6f) << tab.toDisplayString (true);
        const auto panel = image.getPixelAt (juce::roundToInt (400 * scale), juce::roundToInt (520 * scale));
        EXPECT_LT (panel.getBrightness(), 0.25f) << panel.toDisplayString (true);

        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 100u) << "the window looks blank";
    }

    std::unique_ptr<TestHost::Plugin> plugin;
    std::unique_ptr<TestHost::HostedEditor> editor;
};

TEST_F (CrusherEditorThroughHost, OpensAt100PercentAndGrowsTo200Percent)
{
    struct Case
    {
        int width, height;
        const char* artefact;
    };
    const Case cases[] = { { 600, 310, "crusher-100.png" }, { 1200, 620, "crusher-200.png" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.artefact);
        if (editor->bounds().getWidth() != c.width)
            editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->bounds(), juce::Rectangle<int> (editor->bounds().getX(), editor->bounds().getY(), c.width, c.height));

        editor->pump (300);
        const auto image = editor->grab();
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        expectPaintedAtScale (image, c.width / 1200.0);
        EXPECT_TRUE (TestHost::writeArtefact (image, c.artefact).existsAsFile());
    }
}
} // namespace
