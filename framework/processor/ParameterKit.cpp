/*
 * Builds the root-skewed ranges and the value texts and parsers that parameter tables use. A
 * root-skewed range maps a position linearly onto the n-th root of the value and raises it back.
 * On the way back it nudges the position until it gives exactly the value again. The parameter
 * class reads typed text through its own parser and keeps its current value when the text names
 * none.
 */
#include "framework/processor/ParameterKit.h"

#include <cmath>

namespace
{
// Degrees 2, 3 and 0.5 take exact shortcuts; a root of degree 0.5 is a square.
float nthRoot (float value, float degree)
{
    if (degree == 2.0f) return std::sqrt (value);
    if (degree == 3.0f) return std::cbrt (value);
    if (degree == 0.5f) return value * value;
    return std::pow (value, 1.0f / degree);
}

// The inverse of nthRoot for the same degree.
float nthPower (float value, float degree)
{
    if (degree == 2.0f) return value * value;
    if (degree == 3.0f) return value * value * value;
    if (degree == 0.5f) return std::sqrt (value);
    return std::pow (value, degree);
}


// The computed position of a value can be a unit in the last place or two away from one that
// gives the value back: a host storing the value and restoring it would then find its parameter
// moved. A nearby position that gives exactly the value is taken instead, where there is one.
template <typename PlainAt>
float settledPosition (float value, float position, const PlainAt& plainAt)
{
    // The ends, and a NaN position (which fails both comparisons), come back as they are.
    if (! (position > 0.0f && position < 1.0f) || plainAt (position) == value)
        return position;

    float up = position, down = position;
    // Up to 16 steps each way, checking upward first at each distance, so a tie goes upward.
    for (int step = 0; step < 16; ++step)
    {
        up = std::nextafter (up, 1.0f);
        down = std::nextafter (down, 0.0f);
        if (plainAt (up) == value)
            return up;
        if (plainAt (down) == value)
            return down;
    }
    return position;
}
} // namespace

juce::NormalisableRange<float> rootSkewedRange (float start, float end, float degree, bool roundToWhole)
{
    // With start 0, end 100 and degree 2, the roots are 0 and 10. Position 0.5 then gives (10 ×
    // 0.5)² = 25, and 25 gives (5 − 0) / 10 = 0.5.
    const float rootStart = nthRoot (start, degree);
    const float rootEnd = nthRoot (end, degree);

    auto fromPosition = [=] (float, float, float position)
    {
        return nthPower (rootStart + (rootEnd - rootStart) * position, degree);
    };
    auto snap = [=] (float, float, float value)
    {
        const float clamped = std::max (std::min (value, end), start);
        return roundToWhole ? std::round (clamped) : clamped;
    };
    auto toPosition = [=] (float, float, float value)
    {
        const float position = (nthRoot (value, degree) - rootStart) / (rootEnd - rootStart);
        // The check goes through snap, so a position counts only when the clamped and rounded
        // value the parameter reports equals the value.
        return settledPosition (value, position,
                                [&] (float p) { return snap (start, end, fromPosition (start, end, p)); });
    };
    return { start, end, fromPosition, toPosition, snap };
}

juce::String intValueToText (float value, int)
{
    return juce::String ((long long) std::round (value)); // std::round: half away from zero
}

juce::String onOffText (float value, int)
{
    // Anything below 0.5 reads as Off.
    return value < 0.5f ? "Off" : "On";
}

juce::String decimalsValueToText (float value, int decimals)
{
    return juce::String (value, decimals);
}

bool textHasNumber (const juce::String& text)
{
    return text.containsAnyOf ("0123456789");
}

juce::String typedNameKey (const juce::String& text)
{
    return text.removeCharacters (" \t\r\n").toLowerCase();
}

std::optional<float> onOffFromText (const juce::String& text)
{
    static constexpr const char* texts[] = { "Off", "On" }; // at 0 and 1
    // Names are matched first, ignoring case and spaces, so "ON" and " o n" give 1. Any other text
    // falls back to a number.
    if (const auto index = typedNameIndex (text, texts, [] (const char* name) { return name; }))
        return (float) *index;
    return numberInText (text);
}

std::optional<float> numberInText (const juce::String& text)
{
    if (! textHasNumber (text))
        return std::nullopt;
    return text.getFloatValue();
}

//==============================================================================
ProductParameter::ProductParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                    juce::NormalisableRange<float> valueRange, float defaultValue,
                                    const juce::AudioParameterFloatAttributes& attributes, TextToValue textToValueToUse)
    : juce::AudioParameterFloat (parameterID, parameterName, std::move (valueRange), defaultValue, attributes),
      textToValue (textToValueToUse != nullptr ? std::move (textToValueToUse) : TextToValue (numberInText))
{
}

float ProductParameter::getValueForText (const juce::String& text) const
{
    // A text naming no value gives the current value back, so the host sees the parameter stay
    // where it is.
    if (const auto typed = textToValue (text))
        return convertTo0to1 (*typed);
    return convertTo0to1 (get());
}
