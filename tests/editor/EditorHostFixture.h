#pragma once
// What every product's editor test through the host shares: the built bundle loaded and prepared,
// its editor opened in a window of its own, the stored "Scale" read back from the settings file,
// and a check that a grabbed window shows the product's painting at a given scale.
#include "tests/host/HostTestSession.h"

#include <cmath>
#include <optional>
#include <set>

class EditorThroughHost : public ::testing::Test
{
protected:
    explicit EditorThroughHost (juce::String productNameToUse) : productName (std::move (productNameToUse)) {}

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
        const auto bundle = TestHost::bundleFor (productName);
        ASSERT_TRUE (bundle.exists()) << productName << " is not among the built bundles";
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
    juce::File settingsFile() const
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getChildFile (".config/Velquor/" + productName + "/" + productName + ".settings");
    }

    std::optional<double> storedScale() const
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
    static void expectPaintedAtScale (const juce::Image& image, double scale)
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

    // A first open in a fresh HOME: 600 x 310, painted at half scale; the grab is kept as an artefact.
    void expectFirstOpenAtHalfScale (const juce::String& artefactName)
    {
        ASSERT_FALSE (storedScale().has_value()) << "needs a fresh HOME: run it through CTest";
        open();
        EXPECT_EQ (editor->bounds().getWidth(), 600);
        EXPECT_EQ (editor->bounds().getHeight(), 310);

        editor->pump (300);
        const auto image = editor->grab();
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 600, 310));
        expectPaintedAtScale (image, 0.5);
        EXPECT_TRUE (TestHost::writeArtefact (image, artefactName).existsAsFile());
    }

    // 200 %: painted at full scale (the grab kept as an artefact); the next editor of the same
    // instance opens at that size, closing stores it, and a new instance opens at it too.
    void expectTwoHundredPercentStoredAndReopened (const juce::String& artefactName)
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
        EXPECT_TRUE (TestHost::writeArtefact (image, artefactName).existsAsFile());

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

    const juce::String productName;
    std::unique_ptr<TestHost::Plugin> plugin;
    std::unique_ptr<TestHost::HostedEditor> editor;
};
