/*
 * Serves the embedded caption typeface, the knob font made on it and the knob image; the typeface
 * and font are built once in function-local statics, so every later call shares them.
 */
#include "framework/controls/ControlAssets.h"

#include <NembraAssets.h>

juce::Typeface::Ptr getEmbeddedTypeface()
{
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (NembraAssets::LatoHeavy_ttf, (size_t) NembraAssets::LatoHeavy_ttfSize);
    return typeface;
}

const juce::Font& getKnobFont()
{
    static const juce::Font font = []
    {
        juce::Font f (getEmbeddedTypeface());
        f.setHorizontalScale (0.86f);
        return f;
    }();
    return font;
}

juce::Image getKnobImage()
{
    return juce::ImageCache::getFromMemory (NembraAssets::knob_png, NembraAssets::knob_pngSize);
}
