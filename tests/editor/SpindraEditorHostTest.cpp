// Nembra Spindra's editor as a DAW shows it: opened from the built bundle in a window of its own,
// at 100 % and 200 %, grabbed from the X server. (Resizing rules and the stored scale belong to the
// editor skeleton, tested through the delay.)
#include "tests/editor/EditorHostFixture.h"

namespace
{
class SpindraEditorThroughHost : public EditorThroughHost
{
protected:
    SpindraEditorThroughHost() : EditorThroughHost ("Nembra Spindra") {}

    // Each mode button's face (80 x 80 base units at x 416 and 704, y 368): the chevron's bend is
    // light, the face beside it dark.
    void ownPainting (const juce::Image& image, double scale, nembra_test::Look& look) const override
    {
        const auto at = [scale] (double x, double y) { return juce::Point<int> (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
        struct Button { double x; int direction; };
        for (const auto button : { Button { 416.0, -1 }, Button { 704.0, 1 } })
        {
            const double cx = button.x + 40.0, cy = 408.0;
            const auto bend = at (cx + button.direction * 7.5, cy);
            const auto face = at (cx - button.direction * 20.0, cy + 22.0);
            look.that (image.getPixelAt (bend.x, bend.y).getBrightness() > 0.6f) << "chevron at " << bend.toString();
            look.that (image.getPixelAt (face.x, face.y).getBrightness() < 0.3f) << "face at " << face.toString();
        }
    }
};

TEST_F (SpindraEditorThroughHost, OpensAt100And200Percent)
{
    struct Case { int width, height; const char* artefact; };
    for (const auto& c : { Case { 600, 310, "spindra-100.png" }, Case { 1200, 620, "spindra-200.png" } })
    {
        SCOPED_TRACE (c.artefact);
        open(); // a new editor each time
        expectShownAt (c.width, c.height, c.artefact);
    }
}
} // namespace
