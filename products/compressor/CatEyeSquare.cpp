#include "products/compressor/CatEyeSquare.h"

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

    if (amount < 0.0f)
        amount = 0.0f;

    g.setColour (juce::Colour (barColour));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, amount * w, h));
    g.fillRect (juce::Rectangle<float> ((1.0f - amount) * w, 0.0f, w - (1.0f - amount) * w, h));
}
