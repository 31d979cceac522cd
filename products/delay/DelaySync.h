#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

// Tempo sync: 34 note divisions counted in ticks of 1/24 quarter note (a whole note is 96 ticks),
// rising strictly with the index.
namespace DelaySync
{
struct Division
{
    int32_t ticks;
    const char* name;
};

inline constexpr std::array<Division, 34> divisions { {
    { 1, "1/64 T" },  { 2, "1/32 T" }, { 3, "1/32" },   { 4, "1/16 T" },  { 6, "1/16" },   { 8, "1/8 T" },
    { 9, "1/16 ." },  { 12, "1/8" },   { 16, "1/4 T" }, { 18, "1/8 ." },  { 24, "1/4" },   { 30, "5/16" },
    { 32, "1/2 T" },  { 36, "1/4 ." }, { 42, "7/16" },  { 48, "1/2" },    { 54, "9/16" },  { 64, "1/1 T" },
    { 66, "11/16" },  { 72, "1/2 ." }, { 78, "13/16" }, { 90, "15/16" },  { 96, "1/1" },   { 102, "17/16" },
    { 114, "19/16" }, { 126, "21/16" }, { 128, "2/1 T" }, { 138, "23/16" }, { 144, "1/1 ." }, { 150, "25/16" },
    { 162, "27/16" }, { 174, "29/16" }, { 186, "31/16" }, { 192, "2/1" },
} };

constexpr int defaultDivision = 10;    // "1/4"
constexpr int fallbackDivision = 9;    // "1/8 ."

inline int syncDivisionCount() { return (int) divisions.size(); }
int32_t syncDivisionTicks (int index);
int nearestSyncDivision (int ticks);
int findSyncDivision (int ticks);
juce::String syncDivisionText (float value, int maximumLength = 0);
// The division a typed text names: as syncDivisionText shows it ("[7] 1/8"), by its name alone in
// any letter case and spacing ("1/8", "1/8t"), or by its bracketed index ("[7]"). Any other text
// is read as a plain number, the index; a text with no number names none (every name holds one).
std::optional<float> syncDivisionFromText (const juce::String& text);
juce::String delayTypeName (float value, int maximumLength = 0);
// The delay type a typed text names, in any letter case and spacing ("bbd4096"); any other text is
// read as a plain number, the type's index; a text with no number names none.
std::optional<float> delayTypeFromText (const juce::String& text);

// Milliseconds of a division at a tempo, in float as the time knob receives it.
float divisionToMs (int index, float bpm);
// The index of the division nearest to a time at a tempo.
int msToDivision (float ms, float bpm);
} // namespace DelaySync
