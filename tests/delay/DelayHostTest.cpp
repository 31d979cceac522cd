// Nembra Delay as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host.
#include "tests/host/ProductThroughHost.h"

#include <cmath>
#include <optional>

namespace
{
class DelayThroughHost : public TestHost::ProductThroughHost
{
protected:
    DelayThroughHost() : ProductThroughHost ("Nembra Delay") {}
};

float sqrtPosition (float value) // the Time knob's root-skewed position, degree 2 over 10..4000 ms
{
    return (std::sqrt (value) - std::sqrt (10.0f)) / (std::sqrt (4000.0f) - std::sqrt (10.0f));
}

TEST_F (DelayThroughHost, ShowsItsTenParametersInTableOrderWithTheirDefaults)
{
    TestHost::expectParameterTable (*plugin, {
        { "Time", "Time", "ms", sqrtPosition (500.0f), "500" },
        { "SyncTIME", "SyncTime", " ", 10.0f / 33.0f, "[10] 1/4" },
        { "Feedback", "Feedback", "%", 56.0f / 127.0f, "56" },
        { "Tone", "Tone", " ", 64.0f / 127.0f, "64" },
        { "Spin", "Spin", "%", 0.0f, "0" },
        { "Mix", "Mix", "%", 0.5f, "50" },
        { "Sync", "Sync", " ", 1.0f, "On" },
        { "Bypass", "Effect", " ", 1.0f, "On" },
        { "TapeMode", "Delay Type", " ", 0.0f, "Tape Delay" },
        { "PingPong", "PingPong", " ", 0.5f, "0.00" },
    });
}

TEST_F (DelayThroughHost, WritesTheValueTextsOfItsOwnConversions)
{
    TestHost::expectTextsAt (*plugin, {
        { "Time", 0.0f, "10" },
        { "Time", 0.5f, "1103" }, // 1102.5 ms, rounded half away from zero
        { "Time", 1.0f, "4000" },
        { "SyncTIME", 0.0f, "[0] 1/64 T" },
        { "SyncTIME", 1.0f, "[33] 2/1" },
        { "Sync", 0.0f, "Off" },
        { "Bypass", 0.0f, "Off" },
        { "TapeMode", 1.0f / 6.0f, "BBD 1024" },
        { "TapeMode", 1.0f, "BBD 32768" },
        { "PingPong", 0.0f, "-1.00" },
        { "PingPong", 1.0f, "1.00" },
        { "Feedback", 1.0f, "127" },
    });
}

TEST_F (DelayThroughHost, ReadsTypedTimesClampedAndRoundedToTheRange)
{
    TestHost::expectReadsTyped (*plugin, {
        { "Time", "5000", 1.0f, "4000" },
        { "Time", "3.2", 0.0f, "10" },
        { "Time", "500", sqrtPosition (500.0f), "500" },
    });
}

// Each division read back from every text the parameter shows for it, with or without its index,
// and from its name alone in any letter case; a plain number is the index.
TEST_F (DelayThroughHost, ReadsTypedDivisionsByTheirTextsAndNamesAndPlainNumbersAsIndices)
{
    auto& syncTime = param ("SyncTIME");
    for (int index = 0; index < 34; ++index)
    {
        const auto shown = plugin->textAt (syncTime, (float) index / 33.0f);
        ASSERT_TRUE (shown.startsWith ("[" + juce::String (index) + "] ")) << shown;
        const auto name = shown.fromFirstOccurrenceOf ("] ", false, false);
        for (const auto& typed : { shown, name, name.toLowerCase(), name.toUpperCase(), "  " + name.removeCharacters (" ") + " ",
                                   shown.toLowerCase() })
            EXPECT_EQ (plugin->textAt (syncTime, plugin->valueForText (syncTime, typed)), shown) << '"' << typed << '"';
    }

    TestHost::expectShowsTypedAs (*plugin, {
        { "SyncTIME", "0", "[0] 1/64 T" },  { "SyncTIME", "7", "[7] 1/8" },   { "SyncTIME", "16", "[16] 9/16" },
        { "SyncTIME", "33", "[33] 2/1" },   { "SyncTIME", "12.4", "[12] 1/2 T" }, { "SyncTIME", "40", "[33] 2/1" },
        { "SyncTIME", "-3", "[0] 1/64 T" }, { "SyncTIME", "[21]", "[21] 15/16" },
    });
}

// VST3 counts the tail in samples, and JUCE's host reads the count as a signed 32-bit int: a day
// fits below 24856 Hz; above, the host must read the longest tail such a count holds, never 0
// (a host that stops processing silent tracks would cut the echoes off).
TEST_F (DelayThroughHost, ReportsADayOfTailOrTheLongestAHostCanCount)
{
    auto& instance = plugin->instance();
    struct Case { double rate; double tailSeconds; };
    const Case cases[] = {
        { 22050.0, 86400.0 },
        { 44100.0, std::floor (2147483647.0 / 44100.0) },  // 48695 s
        { 48000.0, std::floor (2147483647.0 / 48000.0) },  // 44739 s
        { 96000.0, std::floor (2147483647.0 / 96000.0) },
        { 192000.0, std::floor (2147483647.0 / 192000.0) },
        { 384000.0, std::floor (2147483647.0 / 384000.0) }, // 5592 s
    };
    for (const auto& c : cases)
    {
        plugin->prepare (c.rate, 512);
        const double read = instance.getTailLengthSeconds();
        EXPECT_NEAR (read, c.tailSeconds, 1.0 / c.rate) << c.rate << " Hz";
        EXPECT_LE (read * c.rate, 2147483647.0) << c.rate << " Hz";
        EXPECT_GT (read, 5000.0) << c.rate << " Hz: far longer than any echo the delay can hold";
    }
}

TEST_F (DelayThroughHost, ReportsOneStereoBusEachWayAndMidiInput)
{
    plugin->prepare (44100.0, 512);
    EXPECT_EQ (plugin->instance().getLatencySamples(), 0);
    TestHost::expectStereoEffectWithMidiInput (*plugin, productName);
}

TEST_F (DelayThroughHost, JucesHostListsNoProgramBesideItsSingleOne)
{
    auto& instance = plugin->instance();
    // JUCE's host reads program names only beside a program-change parameter, which JUCE's wrapper
    // adds only for more than one program; the name its unit info lists for the single program is
    // checked for every bundle in tests/host.
    EXPECT_EQ (instance.getNumPrograms(), 0);
    EXPECT_EQ (instance.getCurrentProgram(), 0);
    EXPECT_EQ (instance.getProgramName (0), juce::String());
}

//==============================================================================
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 480;

TEST_F (DelayThroughHost, ReturnsAnImpulseDelayedByTheTimeSetInTapeMode)
{
    struct Case
    {
        const char* what;
        bool sync;
        const char* timeText;        // Time, when sync is off
        int division;                // SyncTIME, when sync is on
        bool hasPlayHead;
        std::optional<double> tempo; // what the play head reports
        double expectedSeconds;
    };
    const Case cases[] = {
        { "Time 250 ms", false, "250", 0, true, 120.0, 0.250 },
        { "Time 1000 ms", false, "1000", 0, true, 120.0, 1.000 },
        { "1/4 at the default 120 bpm, no play head", true, nullptr, 10, false, std::nullopt, 0.500 },
        { "1/8 at 90 bpm from the play head", true, nullptr, 7, true, 90.0, 12 * 2.5 / 90.0 },
        { "1/4 with a play head that knows no tempo", true, nullptr, 10, true, std::nullopt, 0.500 },
        { "1/4 with a tempo of 0", true, nullptr, 10, true, 0.0, 0.500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (load()); // a fresh instance per case: the tempo it remembers is part of what is tested

        TestHost::TempoHead head (c.tempo);
        plugin->setPlayHead (c.hasPlayHead ? &head : nullptr);

        plugin->setNormalised (param ("TapeMode"), 0.0f);
        plugin->setNormalised (param ("Feedback"), 0.0f);
        plugin->setNormalised (param ("Mix"), 1.0f);
        plugin->setNormalised (param ("Sync"), c.sync ? 1.0f : 0.0f);
        if (c.sync)
            plugin->setNormalised (param ("SyncTIME"), (float) c.division / 33.0f);
        else
            setTyped ("Time", c.timeText);

        plugin->prepare (sampleRate, blockSize);
        // Let the parameter changes arrive and the smoothers settle on silence.
        TestHost::renderSilence (*plugin, (int) sampleRate, blockSize);

        const auto expected = (int) std::lround (c.expectedSeconds * sampleRate);
        const auto output = plugin->render (TestHost::stereoImpulse (expected + (int) sampleRate / 2, 0), blockSize);
        ASSERT_TRUE (TestHost::allFinite (output));

        const auto onset = TestHost::onsetOfEcho (output);
        ASSERT_GT (onset, 0) << "no echo";
        // Within half a millisecond: the tape line reads between samples.
        EXPECT_NEAR ((double) onset, (double) expected, sampleRate * 0.0005) << "echo at " << onset / sampleRate << " s";
    }
}
} // namespace
