// Tempo sync: the division table and its searches; the type names.
#include "products/delay/DelaySync.h"
#include "products/delay/engine/DelayTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace
{
using namespace DelaySync;

TEST (SyncDivisions, HoldTheirTicksAndNamesInRisingOrder)
{
    // Asserted rather than expected, so the test stops here and the landmark and neighbour loops
    // never index past a table of a different length.
    ASSERT_EQ (syncDivisionCount(), 34);

    struct Case
    {
        int index;
        int ticks;
        const char* name;
    };
    const Case landmarks[] = { { 0, 1, "1/64 T" },  { 2, 3, "1/32" },   { 6, 9, "1/16 ." },  { 9, 18, "1/8 ." },
                               { 10, 24, "1/4" },   { 17, 64, "1/1 T" }, { 18, 66, "11/16" }, { 22, 96, "1/1" },
                               { 26, 128, "2/1 T" }, { 28, 144, "1/1 ." }, { 33, 192, "2/1" } };
    for (const auto& c : landmarks)
    {
        EXPECT_EQ (syncDivisionTicks (c.index), c.ticks) << c.index;
        EXPECT_STREQ (divisions[(size_t) c.index].name, c.name) << c.index;
    }

    for (int i = 1; i < syncDivisionCount(); ++i)
        EXPECT_GT (syncDivisionTicks (i), syncDivisionTicks (i - 1)) << "the searches need rising ticks, at " << i;
}

TEST (SyncDivisions, NamesSayWhatTheTicksAre)
{
    // 24 ticks a quarter: "a/b" is 96 * a / b ticks, " T" two thirds of it, " ." one and a half times.
    for (const auto& division : divisions)
    {
        std::string name = division.name;
        double factor = 1.0;
        // Suffixes are checked only on names longer than two characters, so compare never starts
        // before the beginning of the string.
        if (name.size() > 2 && name.compare (name.size() - 2, 2, " T") == 0)
            factor = 2.0 / 3.0;
        else if (name.size() > 2 && name.compare (name.size() - 2, 2, " .") == 0)
            factor = 1.5;
        const auto slash = name.find ('/');
        // Without a slash, substr would hand the whole name to stod. Asserting stops this entry
        // there.
        ASSERT_NE (slash, std::string::npos) << name;
        const double numerator = std::stod (name.substr (0, slash));
        // std::stod stops at the first character it cannot parse, so "8 ." yields 8 and the suffix
        // is left to factor. For "1/8 .", 96 / 8 * 1.5 gives 18 ticks.
        const double denominator = std::stod (name.substr (slash + 1));
        EXPECT_DOUBLE_EQ (96.0 * numerator / denominator * factor, (double) division.ticks) << name;
    }
}

// Returns the entry with the smallest tick distance. On equal distance it returns the lower index.
// Values beyond either end of the table give that end's index.
TEST (SyncDivisions, NearestDivisionTakesTheCloserNeighbourAndTiesGoDown)
{
    struct Case
    {
        int ticks;
        int index;
    };
    const Case cases[] = {
        { 10, 6 },  // 9 ("1/16 .") is 1 away, 12 is 2
        { 15, 8 },  // 16 ("1/4 T") is 1 away
        { 200, 33 }, // past the table
        { 192, 33 }, { 191, 33 },
        { 189, 32 }, // 3 from 186 and from 192: the lower one
        { 59, 16 },  // 5 from 54 and from 64: the lower one
        { 60, 17 },  // 4 from "1/1 T", 6 from "9/16"
        { 24, 10 },  // exact: its own entry
        { 1, 0 },    { 0, 0 }, { -5, 0 }, // at or below the first entry
        { 2, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nearestSyncDivision (c.ticks), c.index) << c.ticks << " ticks";
}

// Only an exact tick match returns its own index. Anything else, including 0, negatives and values
// past the table, returns 9, which is "1/8 ." at 18 ticks.
TEST (SyncDivisions, FindDivisionWantsAnExactMatchElseDottedEighth)
{
    struct Case
    {
        int ticks;
        int index;
    };
    const Case cases[] = { { 24, 10 }, { 66, 18 }, { 1, 0 }, { 192, 33 }, { 9, 6 },
                           { 500, 9 }, { 0, 9 },   { 25, 9 }, { -1, 9 } };
    for (const auto& c : cases)
        EXPECT_EQ (findSyncDivision (c.ticks), c.index) << c.ticks << " ticks";
}

TEST (SyncDivisions, TextShowsTheIndexAndTheName)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The value is shown as "[index] name". For example, 19 becomes "[19] 1/2 .".
    const Case cases[] = { { 10.0f, "[10] 1/4" }, { 0.0f, "[0] 1/64 T" }, { 33.0f, "[33] 2/1" }, { 19.0f, "[19] 1/2 ." } };
    for (const auto& c : cases)
        EXPECT_EQ (syncDivisionText (c.value, 0), c.text) << c.value;
}

// A tick lasts 2.5 / bpm seconds. Division 33 (192 ticks) at 60 bpm gives 8000 ms, because no 4000
// ms cap applies here. Going back, 4000 ms at 30 bpm is 48 ticks, which is index 15.
TEST (SyncDivisions, DivisionToMsAndBackAtATempo)
{
    struct Case
    {
        int index;
        float bpm;
        float ms;
    };
    const Case cases[] = { { 10, 120.0f, 500.0f }, { 33, 120.0f, 4000.0f }, { 33, 60.0f, 8000.0f },
                           { 0, 120.0f, 2.5f / 120.0f * 1000.0f }, { 7, 90.0f, 12.0f * 2.5f / 90.0f * 1000.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (divisionToMs (c.index, c.bpm), c.ms) << c.index << " at " << c.bpm;

    struct Back
    {
        float ms;
        float bpm;
        int index;
    };
    const Back back[] = { { 500.0f, 120.0f, 10 }, { 10.0f, 120.0f, 0 }, { 1375.0f, 120.0f, 18 },
                          { 1250.0f, 120.0f, 17 }, { 1000.0f, 60.0f, 10 }, { 4000.0f, 30.0f, 15 } };
    for (const auto& c : back)
        EXPECT_EQ (msToDivision (c.ms, c.bpm), c.index) << c.ms << " ms at " << c.bpm;
}

TEST (DelayTypeName, NamesTheRoundedTypeAndErrOutsideTheTable)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The value is rounded before lookup. 2.5 goes up to index 3 and 2.4 down to 2. -0.4 rounds to
    // 0, while 6.5 rounds to 7 and -1 stays at -1, both outside the seven names, so they give
    // "err".
    const Case cases[] = { { 0.0f, "Tape Delay" }, { 1.0f, "BBD 1024" },  { 2.0f, "BBD 2048" }, { 3.0f, "BBD 4096" },
                           { 4.0f, "BBD 8192" },   { 5.0f, "BBD 16384" }, { 6.0f, "BBD 32768" },
                           { 2.5f, "BBD 4096" },   { 2.4f, "BBD 2048" },  { -0.4f, "Tape Delay" },
                           { 6.5f, "err" },        { 7.0f, "err" },       { -1.0f, "err" } };
    for (const auto& c : cases)
        EXPECT_EQ (delayTypeName (c.value, 0), c.text) << c.value;
}

// Every type's name reads back as that type, whatever type is current and however it is typed; a
// number is the type's index, clamped by the parameter's range later.
TEST (DelayTypeName, ReadsBackEveryNameInAnyLetterCaseAndSpacingAndANumberAsTheIndex)
{
    for (int type = 0; type < (int) delayTypes.size(); ++type)
    {
        const auto name = delayTypeName ((float) type, 0);
        // Each name is tried as given, in lower case, in upper case, with spaces removed, and with
        // every space tripled plus padding at both ends.
        for (const auto& typed : { name, name.toLowerCase(), name.toUpperCase(), name.removeCharacters (" "),
                                   "  " + name.replace (" ", "   ") + " " })
            EXPECT_EQ (delayTypeFromText (typed), (float) type) << '"' << typed << '"';
    }

    struct Case
    {
        const char* typed;
        std::optional<float> value;
    };
    // Digits are read as a plain number, so "1024" gives 1024 rather than the "BBD 1024" type.
    // Partial names and empty text give no value.
    const Case cases[] = { { "3", 3.0f },        { "0", 0.0f },          { "1024", 1024.0f },
                           { "BBD", std::nullopt }, { "Tape", std::nullopt }, { "", std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ (delayTypeFromText (c.typed), c.value) << '"' << c.typed << '"';
}
} // namespace
