#include "products/compressor/CatEyeSquare.h"

#include <algorithm>
#include <cmath>

CatEyeSquare::CatEyeSquare()
{
    setInterceptsMouseClicks (false, false);
}

CatEyeSquare::~CatEyeSquare() = default;

float CatEyeSquare::amountForGainReduction (float gainReductionDb) noexcept
{
    return std::cbrt (gainReductionDb * -0.01667f);
}

void CatEyeSquare::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    g.fillAll (juce::Colour (backgroundColour));

    // Negative, or no number at all (the renderer would turn a NaN rectangle into integers): none.
    if (! (amount >= 0.0f))
        amount = 0.0f;

    // Beyond 1 each bar covers the whole width, as at 1 (the rest would be clipped away); an
    // infinite amount is drawn so too rather than as an infinite rectangle.
    const float shown = std::min (amount, 1.0f);
    g.setColour (juce::Colour (barColour));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, shown * w, h));
    g.fillRect (juce::Rectangle<float> ((1.0f - shown) * w, 0.0f, w - (1.0f - shown) * w, h));
}
