#pragma once

#include "framework/processor/ParameterKit.h"

// The Ratio parameter holds the compression amount x = 1 - 1 / ratio (0 is 1:1, 1 is infinite);
// its texts speak in ratios.

// "inf : 1" at exactly 1, else the ratio with two decimals: "2.00 : 1".
juce::String ratioText (float amount, int maximumLength = 0);

// Text beginning with i or I is the infinite ratio; otherwise the leading number r gives
// 1 - 1 / r. A ratio below 1:1 asks for no compression: amount 0. Text with no number (no digit)
// asks for nothing: none.
std::optional<float> ratioFromText (const juce::String& text);
