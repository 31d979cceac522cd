// Nembra Compressor as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host.
#include "tests/host/ProductThroughHost.h"

#include <cmath>
#include <map>

namespace
{
class CompressorThroughHost : public TestHost::ProductThroughHost
{
protected:
    CompressorThroughHost() : ProductThroughHost ("Nembra Compressor") {}
};

// The positions of the root-skewed defaults: cube roots for Attack (0..10) and Release (10..1000).
const float attackDefaultPosition = std::cbrt (0.1f);
const float releaseDefaultPosition = (std::cbrt (100.0f) - std::cbrt (10.0f)) / (10.0f - std::cbrt (10.0f));

TEST_F (CompressorThroughHost, ShowsItsEightParametersInTableOrderWithTheirDefaults)
{
    TestHost::expectParameterTable (*plugin, {
        { "Attack", "Attack", "ms", attackDefaultPosition, "1.00" },
        { "Release", "Release", "ms", releaseDefaultPosition, "100.0" },
        { "Threshold", "Threshold", "dB", 0.5f, "-30.0" },
        { "Ratio", "Ratio", " ", 0.25f, "2.00 : 1" }, // the amount 0.5 sits at the square root's 0.25
        { "Out", "Out", "dB", 0.5f, "0.0" },
        { "Bypass", "Effect", " ", 1.0f, "On" },
        { "Choke", "Choke", "%", 0.5f, "50" },
        { "Mix", "Mix", "%", 1.0f, "100" },
    });
}

TEST_F (CompressorThroughHost, WritesTheValueTextsOfItsOwnConversions)
{
    TestHost::expectTextsAt (*plugin, {
        { "Attack", 0.0f, "0.00" },    { "Attack", 0.5f, "1.25" }, // 10 * 0.5^3
        { "Attack", 1.0f, "10.00" },   { "Release", 0.0f, "10.0" },
        { "Release", 0.5f, "224.4" },  { "Release", 1.0f, "1000.0" },
        { "Threshold", 0.0f, "-60.0" }, { "Threshold", 1.0f, "0.0" },
        { "Ratio", 0.0f, "1.00 : 1" }, { "Ratio", 0.5625f, "4.00 : 1" }, // amount 0.75
        { "Ratio", 0.81f, "10.00 : 1" }, { "Ratio", 1.0f, "inf : 1" },
        { "Out", 0.0f, "-24.0" },      { "Out", 1.0f, "24.0" },
        { "Bypass", 0.0f, "Off" },     { "Choke", 1.0f, "100" },
        { "Mix", 0.0f, "0" },
    });
}

// What a user types into the host's field, and the text the host then shows: the ranges clamp,
// the steps snap, and Ratio reads ratios.
TEST_F (CompressorThroughHost, ReadsTypedValuesClampedSnappedAndRatiosAsRatios)
{
    TestHost::expectShowsTypedAs (*plugin, {
        { "Attack", "20", "10.00" },       { "Attack", "-3", "0.00" },       { "Attack", "0.42", "0.42" },
        { "Release", "5", "10.0" },        { "Release", "250.26", "250.3" },
        { "Threshold", "-30.2", "-30.0" }, { "Threshold", "-30.3", "-30.5" }, { "Threshold", "12", "0.0" },
        { "Out", "3.14", "3.1" },          { "Choke", "33.4", "33" },        { "Mix", "150", "100" },
        { "Bypass", "0", "Off" },          { "Bypass", "1", "On" },          { "Bypass", "0.4", "Off" },
        { "Bypass", "0.6", "On" },         { "Mix", "33.6", "34" },
        { "Ratio", "4", "4.00 : 1" },      { "Ratio", "2.00 : 1", "2.00 : 1" }, { "Ratio", "1", "1.00 : 1" },
        { "Ratio", "10", "10.00 : 1" },    { "Ratio", "Inf", "inf : 1" },     { "Ratio", "inf : 1", "inf : 1" },
        { "Ratio", "I", "inf : 1" },
        // Below 1:1 the amount 1 - 1/r would turn negative (minus infinity at 0) and read as the
        // heaviest compression: no compression is what such text asks for.
        { "Ratio", "0.5", "1.00 : 1" },    { "Ratio", "0", "1.00 : 1" },      { "Ratio", "-2", "1.00 : 1" },
        { "Ratio", "0.999", "1.00 : 1" },
        // Text with no number asks for nothing: the ratio stays at its default 2:1.
        { "Ratio", "abc", "2.00 : 1" },    { "Ratio", "", "2.00 : 1" },
    });

    // The typed amount is what the processor takes: 4 is 0.75.
    setTyped ("Ratio", "4");
    processSilence();
    EXPECT_NEAR (chunkValues().at ("Ratio"), 0.75, 1.0e-6);
}

TEST_F (CompressorThroughHost, IdentifiesItselfAsAStereoDynamicsEffectWithoutTail)
{
    TestHost::expectStereoEffectWithMidiInput (*plugin, productName);
    EXPECT_EQ (plugin->description().version, "1.1.1");
    EXPECT_TRUE (plugin->description().category.contains ("Dynamics")) << plugin->description().category;
    TestHost::expectNoTailAt (*plugin, { 44100.0, 96000.0 });
}

//==============================================================================
// The look-ahead delays both paths by L = floor (fs / 1000) whole samples; the host must hear of
// exactly that figure, or it misaligns the track.
TEST_F (CompressorThroughHost, ReportsTheDelayItAppliesOnAndOffAtEveryRate)
{
    struct Case
    {
        double rate;
        int lookAhead;
    };
    const Case cases[] = { { 44100.0, 44 }, { 48000.0, 48 }, { 96000.0, 96 },
                           { 352800.0, 352 } }; // fs / 1000 = 352.8: rounding would say 353

    constexpr int blockSize = 256;
    constexpr int impulseAt = 300; // inside the second block
    for (const auto& c : cases)
    {
        for (const bool effectOn : { false, true })
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, effect " + (effectOn ? "on at the defaults" : "off"));
            ASSERT_TRUE (load());
            plugin->setNormalised (param ("Bypass"), effectOn ? 1.0f : 0.0f);
            plugin->prepare (c.rate, blockSize);
            EXPECT_TRUE (TestHost::hostHoldsLatency (*plugin, c.lookAhead));

            TestHost::renderSilence (*plugin, 4 * blockSize, blockSize); // the smoothers settle, the parameters arrive
            const auto output = plugin->render (TestHost::stereoImpulse (4 * blockSize, impulseAt), blockSize);

            for (int channel = 0; channel < 2; ++channel)
            {
                const int first = TestHost::firstSampleAbove (output, channel, 1.0e-6f);
                ASSERT_GE (first, 0) << "channel " << channel << ": nothing came out";
                EXPECT_EQ (first - impulseAt, c.lookAhead) << "channel " << channel << ": measured delay";
                if (! effectOn)
                {
                    EXPECT_EQ (output.getSample (channel, first), 1.0f) << "channel " << channel << ": off only delays";
                }
            }
        }
    }
}

//==============================================================================
TEST_F (CompressorThroughHost, OlderStreamsInTheChunkSetTheEightValuesInTheirOrderAndAShortOneEndsInZeros)
{
    const std::initializer_list<float> full { 2.5f, 300.0f, -18.0f, 0.75f, 4.5f, 1.0f, 80.0f, 60.0f };
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        std::map<juce::String, double> expected;
        const char* presetName;
    };
    const Case cases[] = {
        { "with the magic and a version", TestHost::olderStream (true, 7, "Glue Bus", full),
          { { "Attack", 2.5 }, { "Release", 300.0 }, { "Threshold", -18.0 }, { "Ratio", 0.75 },
            { "Out", 4.5 }, { "Bypass", 1.0 }, { "Choke", 80.0 }, { "Mix", 60.0 } },
          "/Glue Bus" },
        // A host chunk is binary XML or begins with the magic; the bare stream is a preset file's.
        { "without the magic: no chunk at all, nothing changes", TestHost::olderStream (false, 7, "Plain", full),
          { { "Attack", 1.0 }, { "Release", 100.0 }, { "Threshold", -30.0 }, { "Ratio", 0.5 },
            { "Out", 0.0 }, { "Bypass", 1.0 }, { "Choke", 50.0 }, { "Mix", 100.0 } },
          "" },
        // Reads past the end give 0: Ratio 1:1, Effect off, Mix 0 (Release keeps to its range).
        { "ending after Threshold", TestHost::olderStream (true, 7, "Short", { 2.5f, 300.0f, -18.0f }),
          { { "Attack", 2.5 }, { "Release", 300.0 }, { "Threshold", -18.0 }, { "Ratio", 0.0 },
            { "Out", 0.0 }, { "Bypass", 0.0 }, { "Choke", 0.0 }, { "Mix", 0.0 } },
          "/Short" },
        { "ending inside the first string", juce::MemoryBlock ("Vqlr\7\0\0\0Fact", 12),
          { { "Attack", 0.0 }, { "Release", 10.0 }, { "Threshold", 0.0 }, { "Ratio", 0.0 },
            { "Out", 0.0 }, { "Bypass", 0.0 }, { "Choke", 0.0 }, { "Mix", 0.0 } },
          "/" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (load());
        plugin->setPluginChunk (c.stream);
        const auto values = chunkValues();
        ASSERT_EQ (values.size(), c.expected.size());
        TestHost::expectValuesNear (values, c.expected, 1.0e-4);
        EXPECT_EQ (chunkPresetName(), c.presetName);
    }

    // What a short stream leaves shows as the Part's texts.
    TestHost::expectTextsAt (*plugin, { { "Ratio", 0.0f, "1.00 : 1" }, { "Bypass", 0.0f, "Off" }, { "Mix", 0.0f, "0" } });
}

TEST_F (CompressorThroughHost, StateRestoresIntoAFreshInstance)
{
    struct Setting
    {
        const char* id;
        const char* typed;
    };
    const Setting settings[] = { { "Attack", "0.3" }, { "Release", "640" }, { "Threshold", "-41.5" }, { "Ratio", "8" },
                                 { "Out", "-2.5" },   { "Bypass", "0" },    { "Choke", "90" },         { "Mix", "35" } };
    for (const auto& s : settings)
        setTyped (s.id, s.typed);
    processSilence();
    const auto before = chunkValues();
    EXPECT_NEAR (before.at ("Ratio"), 0.875, 1.0e-6);
    EXPECT_NEAR (before.at ("Threshold"), -41.5, 1.0e-6);

    ASSERT_NO_FATAL_FAILURE (reopenFromState());
    EXPECT_EQ (chunkValues(), before);
}

//==============================================================================
// Every parameter has a slot, "Bypass" (slot 5) like the knobs; a learnt controller moves its
// parameter, and the host's echo of the move leaves it there.
TEST_F (CompressorThroughHost, LearntControllersMoveTheirParametersEffectIncluded)
{
    plugin.reset(); // the first instance, made without a settings file, writes one as it goes
    TestHost::expectFirstRunSettings (productName, 8);
    ASSERT_NO_FATAL_FAILURE (reloadWithLearnt ({ { 5, 20 }, { 7, 21 } })); // Bypass; Mix

    expectControllerSteps ({
        { "controller 20 at 0 turns the effect off", juce::MidiMessage::controllerEvent (3, 20, 0), { { "Bypass", 0.0 }, { "Mix", 100.0 } } },
        { "controller 21 at 64 sets Mix to 50 %", juce::MidiMessage::controllerEvent (1, 21, 64), { { "Bypass", 0.0 }, { "Mix", 50.0 } } },
        { "a note numbered 20 changes nothing", juce::MidiMessage::noteOn (3, 20, (juce::uint8) 100), { { "Bypass", 0.0 }, { "Mix", 50.0 } } },
        { "controller 20 at 127 turns it on again", juce::MidiMessage::controllerEvent (16, 20, 127), { { "Bypass", 1.0 }, { "Mix", 50.0 } } },
    }, "Attack", 1.0);
}
} // namespace
