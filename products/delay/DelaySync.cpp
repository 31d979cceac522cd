/*
 * Converts between tempo-sync division indexes, tick counts, milliseconds and the text a parameter
 * shows or a user types. Index lookups clamp to the table, tick lookups either snap to the nearest
 * division or need an exact match with a fallback, and text parsing tries a division or delay-type
 * name before falling back to a plain number.
 */
#include "products/delay/DelaySync.h"

#include "framework/processor/ParameterKit.h"
#include "products/delay/engine/DelayTypes.h"

#include <cmath>

namespace DelaySync
{
int32_t syncDivisionTicks (int index)
{
    return divisions[(size_t) juce::jlimit (0, syncDivisionCount() - 1, index)].ticks;
}

// Scans for the first division longer than ticks and picks between it and the one below; ticks 10
// lies between 9 (index 6) and 12 (index 7), and 2 < 1 fails, so 6. Ticks under 1 give 0, ticks of
// 192 or more give the last index.
int nearestSyncDivision (int ticks)
{
    for (int i = 0; i < syncDivisionCount(); ++i)
    {
        if (divisions[(size_t) i].ticks <= ticks)
            continue;

        if (i == 0)
            return 0;

        // Ties go to the lower division.
        return divisions[(size_t) i].ticks - ticks < ticks - divisions[(size_t) i - 1].ticks ? i : i - 1;
    }
    return syncDivisionCount() - 1;
}

int findSyncDivision (int ticks)
{
    for (int i = 0; i < syncDivisionCount(); ++i)
        if (divisions[(size_t) i].ticks == ticks)
            return i;
    // No division has exactly these ticks.
    return fallbackDivision;
}

juce::String syncDivisionText (float value, int)
{
    const auto index = juce::jlimit (0, syncDivisionCount() - 1, (int) value);
    // The index truncates the value but the bracket shows it rounded, so 7.0 reads "[7] 1/8".
    return "[" + juce::String ((long long) std::round (value)) + "] " + divisions[(size_t) index].name;
}

std::optional<float> syncDivisionFromText (const juce::String& text)
{
    auto typed = text.trim();
    std::optional<float> bracketedIndex;
    if (typed.startsWithChar ('[') && typed.containsChar (']'))
    {
        bracketedIndex = numberInText (typed.substring (1, typed.indexOfChar (']')));
        // Only the text after the bracket is tried as a name; the bracketed index is used only if
        // that names no division.
        typed = typed.fromFirstOccurrenceOf ("]", false, false);
    }

    // "1/8t" names "1/8 T".
    if (const auto named = typedNameIndex (typed, divisions, [] (const Division& d) { return d.name; }))
        return (float) *named;

    if (bracketedIndex)
        return bracketedIndex;
    // Parses the whole original text, bracket included, not the remainder.
    return numberInText (text);
}

juce::String delayTypeName (float value, int)
{
    const auto rounded = (long) std::round (value);
    // Any value outside the type list shows "err".
    return rounded >= 0 && rounded < (long) delayTypes.size() ? delayTypes[(size_t) rounded].name : "err";
}

std::optional<float> delayTypeFromText (const juce::String& text)
{
    if (const auto named = typedNameIndex (text, delayTypes, [] (const DelayType& type) { return type.name; }))
        return (float) *named;
    return numberInText (text);
}

// Index 10 (24 ticks) at 120 bpm: 2.5 / 120 * 24 * 1000 = 500 ms.
float divisionToMs (int index, float bpm)
{
    // 2.5 / bpm is one tick in seconds (a quarter note is 60 / bpm).
    return (2.5f / bpm) * (float) syncDivisionTicks (index) * 1000.0f;
}

int msToDivision (float ms, float bpm)
{
    // The inverse of divisionToMs: 500 ms at 120 bpm gives 24 ticks, truncated before snapping, so
    // index 10.
    const auto ticks = (float) ((double) ms * 0.001 / (2.5 / (double) bpm));
    return nearestSyncDivision ((int) ticks);
}
} // namespace DelaySync
