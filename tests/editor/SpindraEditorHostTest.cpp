// Nembra Spindra's editor as a DAW shows it: opened from the built bundle in a window of its own,
// at 100 % and 200 %, grabbed from the X server. (Resizing rules and the stored scale belong to the
// editor skeleton, tested through the delay.)
#include "tests/host/HostTestSession.h"

#include <cmath>
#include <set>

namespace
{
class SpindraEditorThroughHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! TestHost::Session::hasDisplay())
            GTEST_SKIP() << "no X display for the editor";
        const auto bundle = TestHost::bundleFor ("Nembra Spindra");
        ASSERT_TRUE (bundle.exists()) << "Nembra Spindra is not among the built bundles";
        plugin = TestHost::loadOrFail (bundle);
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (44100.0, 512);
    }

    void TearDown() override
    {
        editor.reset();
        plugin.reset();
    }

    // The meter band at 0.6 rad right of twelve o'clock (between its radii about (600, 248)), the
    // picture's many colours, and the two mode buttons' light chevrons on their dark faces.
    static void expectPaintedAtScale (const juce::Image& image, double scale)
    {
        ASSERT_TRUE (image.isValid());
        const auto at = [scale] (double x, double y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
        const double angle = 0.6, radius = 217.5;
        const auto band = at (600.0 + radius * std::sin (angle), 248.0 - radius * std::cos (angle));
        EXPECT_EQ (image.getPixelAt (band.x, band.y).getARGB(), 0xff1b0e15u) << "band at " << band.toString();

        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 100u) << "the window looks blank";

        // Each button's face (80 x 80 base units at x 416 and 704, y 368): the chevron's bend is
        // light, the face beside it dark.
        struct Button { double x; int direction; };
        for (const auto button : { Button { 416.0, -1 }, Button { 704.0, 1 } })
        {
            const double cx = button.x + 40.0, cy = 408.0;
            const auto bend = at (cx + button.direction * 7.5, cy);
            const auto face = at (cx - button.direction * 20.0, cy + 22.0);
            EXPECT_GT (image.getPixelAt (bend.x, bend.y).getBrightness(), 0.6f) << "chevron at " << bend.toString();
            EXPECT_LT (image.getPixelAt (face.x, face.y).getBrightness(), 0.3f) << "face at " << face.toString();
        }
    }

    std::unique_ptr<TestHost::Plugin> plugin;
    std::unique_ptr<TestHost::HostedEditor> editor;
};

TEST_F (SpindraEditorThroughHost, OpensAt100And200Percent)
{
    struct Case { int width, height; double scale; const char* artefact; };
    for (const auto& c : { Case { 600, 310, 0.5, "spindra-100.png" }, Case { 1200, 620, 1.0, "spindra-200.png" } })
    {
        SCOPED_TRACE (c.artefact);
        editor = plugin->openEditor();
        ASSERT_NE (editor, nullptr);
        if (c.width != 600)
            editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->bounds().getWidth(), c.width);
        EXPECT_EQ (editor->bounds().getHeight(), c.height);

        editor->pump (300);
        const auto image = editor->grab();
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        expectPaintedAtScale (image, c.scale);
        EXPECT_TRUE (TestHost::writeArtefact (image, c.artefact).existsAsFile());
        editor.reset();
    }
}
} // namespace
