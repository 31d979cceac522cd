#include "framework/controls/VUMeterCircle.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 litWhite = 0xffe6e6e6;
constexpr juce::uint32 meterRed = 0xffff0000;
constexpr juce::uint32 peakYellow = 0xffffff00;
constexpr int firstRedRow = 40;

juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// The share of the column a level lights, 0..1 on the cube-root scale; a level that is no number
// lights nothing, so that no bar count is ever made from one.
float columnShare (float level)
{
    if (! (level > 0.0f))
        return 0.0f;
    return std::min (1.0f, std::cbrt (0.51f * level));
}
} // namespace

VUMeterCircle::VUMeterCircle()
    : background (juce::Image::RGB, backgroundWidth, backgroundHeight, true)
{
    juce::Graphics g (background);
    g.fillAll (juce::Colour (0xff000000));

    // 50 bars of 3 pixels with 2-pixel gaps; row 0 at the bottom.
    for (int i = 0; i < numBars; ++i)
    {
        g.setColour (juce::Colour (i < firstRedRow ? 0xffffffff : meterRed).withAlpha ((juce::uint8) 0x33));
        g.fillRect (0, 247 - 5 * i, backgroundWidth, 3);
    }
}

VUMeterCircle::~VUMeterCircle() = default;

void VUMeterCircle::setLevel (float x)
{
    // An infinite or NaN peak (one such input sample is enough) shows as full scale for this
    // update: taken as it is, it would leave the level at infinity, then at NaN (infinity minus
    // infinity) for good.
    if (! std::isfinite (x))
        x = fullScale;

    // The tiny offset keeps the level off zero (and a fall from ever turning denormal).
    const auto d = x + 1.0e-18f - level;
    level = d > 0.0f ? level + d : level + d * release;

    if (--holdCounter <= 0)
    {
        peak = 0.0f;
        holdCounter = 0;
    }

    if (level >= peak)
    {
        peak = level;
        holdCounter = holdUpdates;
    }

    repaint();
}

void VUMeterCircle::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto a = columnShare (level);
    const auto b = columnShare (peak);

    // Bar k = 0 lies just below the component; bars 1..50 cover the background rows 0..49.
    const auto barH = 0.012f * h;
    const auto gap = 0.008f * h;
    const auto bar = [&] (int k) { return juce::Rectangle<float> (0.0f, h + gap - (float) k * (gap + barH), w, barH); };

    const auto lit = (float) numBars * a;
    const auto n = (int) std::floor (lit);
    const auto frac = lit - (float) n;

    const auto outer = 0.5f * arcDiameter;
    const auto inner = 0.5f * (arcDiameter - 0.12666667f * w); // 38 of 300 pixels of band
    arcCentreX = arcStartAngle < 0.0f ? w : 0.0f;
    const auto cx = arcCentreX;
    const auto cy = arcCentreY;

    juce::Path band;
    band.startNewSubPath (onCircle (cx, cy, outer, arcStartAngle));
    band.lineTo (onCircle (cx, cy, inner, arcEndAngle));
    band.addCentredArc (cx, cy, inner, inner, 0.0f, arcEndAngle, 0.0f);
    band.lineTo (onCircle (cx, cy, outer, 0.0f));
    band.addCentredArc (cx, cy, outer, outer, 0.0f, 0.0f, arcEndAngle);
    band.closeSubPath();
    g.reduceClipRegion (band); // an unset band clips everything away

    g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, backgroundWidth, backgroundHeight);

    for (int k = 0; k <= n; ++k)
    {
        g.setColour (juce::Colour (k <= firstRedRow ? litWhite : meterRed));
        g.fillRect (bar (k));
    }

    if (frac > 0.01f)
    {
        const auto alpha = frac >= 1.0f ? 255 : juce::roundToInt (frac * 255.0f);
        g.setColour (juce::Colour (n < firstRedRow ? 0xffffffff : meterRed).withAlpha ((juce::uint8) alpha));
        g.fillRect (bar (n + 1));
    }

    const auto p = (float) numBars * b;
    const auto m = (int) std::floor (p);
    const auto j = p - (float) m > 0.01f ? m + 1 : m;
    g.setColour (juce::Colour (peakYellow));
    g.fillRect (bar (j));
}

//==============================================================================
Bulb::~Bulb() = default;

juce::uint8 Bulb::brightnessForLevel (float level) noexcept
{
    const float grey = level * 255.0f;
    if (! (grey >= (float) faintest)) // below the glow, or no number at all
        return faintest;
    return (juce::uint8) (int) std::min (grey, 255.0f);
}

void Bulb::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(); // the height is not used: the lamp sits at the top

    g.setColour (juce::Colour (brightness, brightness, brightness)); // opaque grey
    g.fillEllipse (0.0f, 0.0f, w, w);

    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (w / 10.0f, w / 10.0f, w - w / 5.0f, w - w / 5.0f, w / 5.0f);
}
