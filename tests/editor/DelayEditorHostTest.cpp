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
        const auto image = grabPainted();
        ASSERT_EQ (image.getBounds(), size.withZeroOrigin());
        const auto band = bandPoint (size.getWidth() / 1200.0);
        EXPECT_EQ (image.getPixelAt (band.x, band.y).getARGB(), 0xff1b0e15u);
    }
}
} // namespace
