// Nembra Delay's editor as a DAW shows it: opened from the built bundle in a window of its own,
// resized by the host, grabbed from the X server.
#include "tests/host/HostTestSession.h"

#include <cmath>
#include <optional>
#include <set>

namespace
{
class DelayEditorThroughHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! TestHost::Session::hasDisplay())
            GTEST_SKIP() << "no X display for the editor";
        load();
    }

    void TearDown() override
    {
        editor.reset();
        plugin.reset();
    }

    void load()
    {
        editor.reset();
        plugin.reset();
        const auto bundle = TestHost::bundleFor ("Nembra Delay");
        ASSERT_TRUE (bundle.exists()) << "Nembra Delay is not among the built bundles";
        plugin = TestHost::loadOrFail (bundle);
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (44100.0, 512);
    }

    void open()
    {
        editor.reset();
        editor = plugin->openEditor();
        ASSERT_NE (editor, nullptr);
    }

    // Where the plug-in keeps its settings (the test's private HOME under CTest).
    static juce::File settingsFile()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getChildFile (".config/Velquor/Nembra Delay/Nembra Delay.settings");
    }

    static std::optional<double> storedScale()
    {
        if (auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "Scale")
                    return value->getDoubleAttribute ("val");
        return std::nullopt;
    }

    // The dark band behind the meters, between its radii (196 and 239 base units about
    // (600, 248)) at 0.6 rad right of twelve o'clock: clear of the meters and the preset box.
    static juce::Point<int> bandPoint (double scale)
    {
        const double angle = 0.6, radius = 217.5 * scale;
        return { juce::roundToInt (600.0 * scale + radius * std::sin (angle)),
                 juce::roundToInt (248.0 * scale - radius * std::cos (angle)) };
    }

    // The plug-in drew this window at this scale: the band where it belongs at that scale, the
    // background picture in many colours elsewhere.
    void expectPaintedAtScale (const juce::Image& image, double scale)
    {
        ASSERT_TRUE (image.isValid());
        const auto band = bandPoint (scale);
        EXPECT_EQ (image.getPixelAt (band.x, band.y).getARGB(), 0xff1b0e15u) << "band at " << band.toString();
        // Just outside the band's outer radius the picture shows through.
        const auto outside = juce::Point<int> (juce::roundToInt (600.0 * scale), juce::roundToInt ((248.0 - 250.0) * scale));
        EXPECT_NE (image.getPixelAt (outside.x, outside.y).getARGB(), 0xff1b0e15u);

        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 100u) << "the window looks blank";
    }

    std::unique_ptr<TestHost::Plugin> plugin;
    std::unique_ptr<TestHost::HostedEditor> editor;
};

TEST_F (DelayEditorThroughHost, FirstOpenWithoutSettingsIs600By310)
{
    ASSERT_FALSE (storedScale().has_value()) << "needs a fresh HOME: run it through CTest";
    open();
    EXPECT_EQ (editor->bounds().getWidth(), 600);
    EXPECT_EQ (editor->bounds().getHeight(), 310);

    editor->pump (300);
    const auto image = editor->grab();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 600, 310));
    expectPaintedAtScale (image, 0.5);
    EXPECT_TRUE (TestHost::writeArtefact (image, "delay-100.png").existsAsFile());
}

TEST_F (DelayEditorThroughHost, TwoHundredPercentIsStoredOnCloseAndReopens)
{
    ASSERT_FALSE (storedScale().has_value()) << "needs a fresh HOME: run it through CTest";
    open();
    editor->setSize (1200, 620);
    EXPECT_EQ (editor->bounds().getWidth(), 1200);
    EXPECT_EQ (editor->bounds().getHeight(), 620);

    editor->pump (300);
    const auto image = editor->grab();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1200, 620));
    expectPaintedAtScale (image, 1.0);
    EXPECT_TRUE (TestHost::writeArtefact (image, "delay-200.png").existsAsFile());

    // The next editor of the same instance opens at the stored size.
    editor.reset();
    open();
    EXPECT_EQ (editor->bounds().getWidth(), 1200);
    EXPECT_EQ (editor->bounds().getHeight(), 620);
    editor.reset();

    // Unloading the plug-in writes the settings file; a new instance reads it.
    plugin.reset();
    const auto stored = storedScale();
    ASSERT_TRUE (stored.has_value()) << settingsFile().getFullPathName() << " holds no \"Scale\"";
    EXPECT_DOUBLE_EQ (*stored, 1.0);

    load();
    open();
    EXPECT_EQ (editor->bounds().getWidth(), 1200);
    EXPECT_EQ (editor->bounds().getHeight(), 620);
    editor->pump (200);
    expectPaintedAtScale (editor->grab(), 1.0);
}

TEST_F (DelayEditorThroughHost, HostResizingKeepsTheRatioAndTheLimits)
{
    open();
    struct Case
    {
        int requestedWidth, requestedHeight;
        int expectedWidth; // the height follows at 1200:620
    };
    const Case cases[] = {
        { 2000, 1500, 1200 }, // beyond the largest
        { 300, 100, 480 },    // below the smallest
        { 900, 200, 480 },    // too flat: the smallest height decides
        { 1300, 400, 774 },   // too wide: the height decides
        { 800, 800, 800 },    // too tall: the width decides
        { 1000, 517, 1000 },
        { 600, 310, 600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.requestedWidth) + " x " + juce::String (c.requestedHeight));
        editor->setSize (c.requestedWidth, c.requestedHeight);
        const auto size = editor->bounds();
        EXPECT_NEAR (size.getWidth(), c.expectedWidth, 1);
        EXPECT_NEAR (size.getHeight(), size.getWidth() * 620.0 / 1200.0, 1.0) << "ratio lost: " << size.toString();
        EXPECT_GE (size.getWidth(), 480);
        EXPECT_LE (size.getWidth(), 1200);
        EXPECT_GE (size.getHeight(), 248);
        EXPECT_LE (size.getHeight(), 620);

        // The plug-in's own window follows, and lays itself out at the new scale.
        const auto image = editor->grab();
        ASSERT_EQ (image.getBounds(), size.withZeroOrigin());
        EXPECT_EQ (image.getPixelAt (bandPoint (size.getWidth() / 1200.0).x, bandPoint (size.getWidth() / 1200.0).y).getARGB(),
                   0xff1b0e15u);
    }
}
} // namespace
