#include "products/compressor/CompressorTexts.h"

juce::String ratioText (float amount, int)
{
    if (amount == 1.0f)
        return "inf : 1";
    return juce::String (1.0f / (1.0f - amount), 2) + " : 1";
}

std::optional<float> ratioFromText (const juce::String& text)
{
    if (text.startsWithIgnoreCase ("i"))
        return 1.0f;
    const auto ratio = numberInText (text); // the leading number; 0 when it starts otherwise
    if (! ratio)
        return std::nullopt;

    // Below 1:1 the amount would turn negative (minus infinity at 0), which the range would
    // read as heavy compression: the opposite of what was typed. Not a number fails this too.
    if (! (*ratio >= 1.0f))
        return 0.0f;
    return 1.0f - 1.0f / *ratio;
}
