// Nembra Delay's editor as a DAW shows it: opened from the built bundle in a window of its own,
// resized by the host, grabbed from the X server.
#include "tests/editor/EditorHostFixture.h"

namespace
{
class DelayEditorThroughHost : public EditorThroughHost
{
protected:
    DelayEditorThroughHost() : EditorThroughHost ("Nembra Delay") {}
};

TEST_F (DelayEditorThroughHost, FirstOpenWithoutSettingsIs600By310)
{
    expectFirstOpenAtHalfScale ("delay-100.png");
}

TEST_F (DelayEditorThroughHost, TwoHundredPercentIsStoredOnCloseAndReopens)
{
    expectTwoHundredPercentStoredAndReopened ("delay-200.png");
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
        EXPECT_TRUE (TestHost::grabUntil (*editor, [&size] (const juce::Image& shown, nembra_test::Look& look)
        {
            look.equal (shown.getBounds(), size.withZeroOrigin()) << "the grab's size";
            const auto band = bandPoint (size.getWidth() / 1200.0);
            look.equal (shown.getPixelAt (band.x, band.y), juce::Colour (0xff1b0e15u)) << "band at " << band.toString();
        }));
    }
}

// A host edit of Sync clicks the editor's toggle, which sets Time (Sync off) or SyncTime (Sync on)
// to match the other. Through the edit controller that happens inside the host's own callback,
// where JUCE's wrapper drops the notification, and before the processor's change callback has run:
// the conversion must still go the right way, and the host come to hold what it set.
TEST_F (DelayEditorThroughHost, TheHostHoldsWhatItsOwnSyncEditSets)
{
    open();
    // SyncTime "1/2" is 1000 ms at the 120 bpm the delay assumes without a play head.
    plugin->setNormalised (param ("SyncTIME"), 15.0f / 33.0f);
    ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                                          { look.equal (chunkValues().at ("SyncTIME"), 15.0) << "the plug-in holds SyncTime"; }));
    plugin->setNormalised (param ("Sync"), 0.0f);
    EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
    {
        look.equal (textNow ("Time"), juce::String ("1000")) << "the host shows Time";
        const auto values = chunkValues();
        look.near (values.at ("Time"), 1000.0, 1.0e-3) << "the plug-in holds Time";
        look.equal (values.at ("SyncTIME"), 15.0) << "the grid stays where it was set";
    }));

    // Time 250 ms is the grid's "1/8" at 120 bpm.
    setTyped ("Time", "250");
    ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                                          { look.near (chunkValues().at ("Time"), 250.0, 1.0e-3) << "the plug-in holds Time"; }));
    plugin->setNormalised (param ("Sync"), 1.0f);
    EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
    {
        look.equal (textNow ("SyncTIME"), juce::String ("[7] 1/8")) << "the host shows SyncTime";
        look.equal (chunkValues().at ("SyncTIME"), 7.0) << "the plug-in holds SyncTime";
    }));
}
} // namespace
