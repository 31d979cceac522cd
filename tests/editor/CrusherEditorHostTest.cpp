// Nembra Crusher's editor as a DAW shows it: opened from the built bundle in a window of its own,
// grabbed from the X server at 100 % and 200 %.
#include "tests/editor/EditorHostFixture.h"

namespace
{
class CrusherEditorThroughHost : public EditorThroughHost
{
protected:
    CrusherEditorThroughHost() : EditorThroughHost ("Nembra Crusher") {}

    // The light tab under the rate knob's name (base 462..738, 374..415), below the letters,
    // lighter than the panel round it.
    void ownPainting (const juce::Image& image, double scale, nembra_test::Look& look) const override
    {
        const auto tab = image.getPixelAt (juce::roundToInt (600 * scale), juce::roundToInt (412 * scale));
        look.that (tab.getBrightness() > 0.6f) << "the tab is " << tab.toDisplayString (true);
        const auto panel = image.getPixelAt (juce::roundToInt (400 * scale), juce::roundToInt (520 * scale));
        look.that (panel.getBrightness() < 0.25f) << "the panel is " << panel.toDisplayString (true);
    }
};

TEST_F (CrusherEditorThroughHost, OpensAt100PercentAndGrowsTo200Percent)
{
    open();
    struct Case
    {
        int width, height;
        const char* artefact;
    };
    const Case cases[] = { { 600, 310, "crusher-100.png" }, { 1200, 620, "crusher-200.png" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.artefact);
        expectShownAt (c.width, c.height, c.artefact);
    }
}
} // namespace
