#pragma once
// What every product's editor test through the host shares: the built bundle loaded and prepared
// (no settings file before the first instance), its editor opened in a window of its own, the
// stored "Scale" read back from the settings file, and a check that a grabbed window shows the
// product's painting at a given scale (the meter band every product has, the picture's many
// colours, and what a product adds of its own).
#include "tests/host/ProductThroughHost.h"

#include <cmath>
#include <optional>

class EditorThroughHost : public TestHost::ProductThroughHost
{
protected:
    explicit EditorThroughHost (juce::String productNameToUse) : ProductThroughHost (std::move (productNameToUse)) {}

    void SetUp() override
    {
        NEMBRA_NEEDS_X_DISPLAY();
        TestHost::forgetSettings (productName);
        ASSERT_TRUE (load());
    }

    void TearDown() override
    {
        editor.reset();
        plugin.reset();
    }

    // A fresh instance, prepared, in place of the one before (its editor closed first).
    bool load()
    {
        editor.reset();
        if (! ProductThroughHost::load())
            return false;
        plugin->prepare (44100.0, 512);
        return true;
    }

    void open()
    {
        editor.reset();
        editor = plugin->openEditor();
        ASSERT_NE (editor, nullptr);
    }

    // Where the plug-in keeps its settings (the test's private HOME).
    juce::File settingsFile() const { return TestHost::settingsFileOf (productName); }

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

    // The plug-in drew this grab of its window at the scale of this size: the grab has that size,
    // the band is where it belongs at that scale (before, the host's black or the picture at the old
    // scale shows there), the background picture shows in many colours elsewhere, and so do the
    // product's own marks.
    void paintedAt (const juce::Image& image, int width, int height, nembra_test::Look& look) const
    {
        const auto bounds = juce::Rectangle<int> (0, 0, width, height);
        look.that (image.getBounds() == bounds) << "the grab is " << image.getBounds().toString() << ", the window " << bounds.toString();
        const double scale = width / 1200.0;
        const auto band = bandPoint (scale);
        look.equal (image.getPixelAt (band.x, band.y), juce::Colour (0xff1b0e15u)) << "band at " << band.toString();
        // Just outside the band's outer radius the picture shows through.
        const auto outside = juce::Point<int> (juce::roundToInt (600.0 * scale), juce::roundToInt ((248.0 - 250.0) * scale));
        look.that (image.getPixelAt (outside.x, outside.y) != juce::Colour (0xff1b0e15u)) << "the band reaches " << outside.toString();
        const auto colours = TestHost::coloursIn (image, 4);
        look.that (colours > 100u) << "the window looks blank: " << colours << " colours";
        ownPainting (image, scale, look);
    }

    // What this product paints that the others do not (a display, a tab, buttons), at this scale.
    virtual void ownPainting (const juce::Image&, double, nembra_test::Look&) const {}

    // The open editor at this size (asked by the host where it is not so already), painted at the
    // scale of that width; the grab is kept as an artefact.
    void expectShownAt (int width, int height, const juce::String& artefactName)
    {
        if (editor->bounds().getWidth() != width || editor->bounds().getHeight() != height)
            editor->setSize (width, height);
        EXPECT_EQ (editor->bounds().getWidth(), width);
        EXPECT_EQ (editor->bounds().getHeight(), height);

        juce::Image image;
        EXPECT_TRUE (TestHost::grabUntil (*editor, [&] (const juce::Image& shown, nembra_test::Look& look)
                                          { paintedAt (shown, width, height, look); }, &image));
        EXPECT_TRUE (TestHost::writeArtefact (image, artefactName).existsAsFile());
    }

    // A first open in a fresh HOME: 600 x 310, painted at half scale; the grab is kept as an artefact.
    void expectFirstOpenAtHalfScale (const juce::String& artefactName)
    {
        ASSERT_FALSE (storedScale().has_value()) << "needs a fresh HOME: run it through CTest";
        open();
        expectShownAt (600, 310, artefactName);
    }

    // 200 %: painted at full scale (the grab kept as an artefact); the next editor of the same
    // instance opens at that size, closing stores it, and a new instance opens at it too.
    void expectTwoHundredPercentStoredAndReopened (const juce::String& artefactName)
    {
        ASSERT_FALSE (storedScale().has_value()) << "needs a fresh HOME: run it through CTest";
        open();
        expectShownAt (1200, 620, artefactName);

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

        ASSERT_TRUE (load());
        open();
        EXPECT_EQ (editor->bounds().getWidth(), 1200);
        EXPECT_EQ (editor->bounds().getHeight(), 620);
        EXPECT_TRUE (TestHost::grabUntil (*editor, [this] (const juce::Image& shown, nembra_test::Look& look)
                                          { paintedAt (shown, 1200, 620, look); }));
    }

    std::unique_ptr<TestHost::HostedEditor> editor;
};
