#include "framework/processor/ParameterKit.h"

#include <cmath>

namespace
{
float nthRoot (float value, float degree)
{
    if (degree == 2.0f) return std::sqrt (value);
    if (degree == 3.0f) return std::cbrt (value);
    if (degree == 0.5f) return value * value;
    return std::pow (value, 1.0f / degree);
}

float nthPower (float value, float degree)
{
    if (degree == 2.0f) return value * value;
    if (degree == 3.0f) return value * value * value;
    if (degree == 0.5f) return std::sqrt (value);
    return std::pow (value, degree);
}
} // namespace

juce::NormalisableRange<float> rootSkewedRange (float start, float end, float degree, bool roundToWhole)
{
    const float rootStart = nthRoot (start, degree);
    const float rootEnd = nthRoot (end, degree);

    auto fromPosition = [=] (float, float, float position)
    {
        return nthPower (rootStart + (rootEnd - rootStart) * position, degree);
    };
    auto toPosition = [=] (float, float, float value)
    {
        return (nthRoot (value, degree) - rootStart) / (rootEnd - rootStart);
    };
    auto snap = [=] (float, float, float value)
    {
        const float clamped = std::max (std::min (value, end), start);
        return roundToWhole ? std::round (clamped) : clamped;
    };
    return { start, end, fromPosition, toPosition, snap };
}

juce::String intValueToText (float value, int)
{
    return juce::String ((long long) std::round (value)); // std::round: half away from zero
}

juce::String onOffText (float value, int)
{
    return value < 0.5f ? "Off" : "On";
}

juce::String decimalsValueToText (float value, int decimals)
{
    return juce::String (value, decimals);
}
