// Nembra Chorus as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host, its
// settings file written and read on disk under the test's own HOME.
#include "tests/host/ProductThroughHost.h"

#include <cmath>
#include <map>

namespace
{
float cubeRootPosition (float value, float end) { return std::cbrt (value) / std::cbrt (end); }

class ChorusThroughHost : public TestHost::ProductThroughHost
{
protected:
    ChorusThroughHost() : ProductThroughHost ("Nembra Chorus") {}
};

//==============================================================================
TEST_F (ChorusThroughHost, ShowsItsSevenParametersInTableOrderWithTheirDefaults)
{
    TestHost::expectParameterTable (*plugin, {
        { "Time", "Time", "ms", cubeRootPosition (2.96f, 25.0f), "2.96" },
        { "Rate", "Rate", "Hz", cubeRootPosition (0.41f, 10.0f), "0.41" },
        { "Depth", "Depth", "%", 0.6f, "60" },
        { "Feedback", "Feedback", "%", 0.5f, "0" },
        { "Mix", "Mix", "%", 0.5f, "50" },
        { "Stereo", "Stereo", " ", 1.0f, "On" },
        { "Bypass", "Effect", " ", 1.0f, "On" },
    });
    // The positions of the root-skewed defaults, worked out.
    const auto parameters = plugin->parameters();
    ASSERT_GE (parameters.size(), 2u);
    EXPECT_NEAR (parameters[0].defaultValue, 0.4911f, 1.0e-4f);
    EXPECT_NEAR (parameters[1].defaultValue, 0.3448f, 1.0e-4f);
}

TEST_F (ChorusThroughHost, WritesTheValueTextsOfItsOwnConversions)
{
    TestHost::expectTextsAt (*plugin, {
        { "Time", 0.0f, "0.00" },
        { "Time", 0.5f, "3.12" }, // 3.125 ms, written with two decimals
        { "Time", 1.0f, "25.00" },
        { "Rate", 0.5f, "1.25" },
        { "Rate", 1.0f, "10.00" },
        { "Depth", 0.604f, "60" },
        { "Feedback", 0.0f, "-100" },
        { "Feedback", 1.0f, "100" },
        { "Mix", 1.0f, "100" },
        { "Stereo", 0.0f, "Off" },
        { "Stereo", 0.49f, "Off" },
        { "Stereo", 0.51f, "On" },
        { "Bypass", 0.0f, "Off" },
    });
}

// What the host hands over lands on the parameter's own grid in the state: the stepped ones on
// whole numbers, the root-skewed ones on e * position^3.
TEST_F (ChorusThroughHost, HostValuesLandOnEachParametersRangeAndSteps)
{
    struct Case
    {
        const char* id;
        float normalised;
        double plain;
    };
    const Case cases[] = {
        { "Time", 0.5f, 3.125 }, { "Rate", 1.0f, 10.0 },    { "Rate", 0.5f, 1.25 }, { "Depth", 0.604f, 60.0 },
        { "Feedback", 0.254f, -49.0 }, { "Mix", 0.996f, 100.0 }, { "Stereo", 0.4f, 0.0 }, { "Bypass", 0.6f, 1.0 },
    };
    for (const auto& c : cases)
    {
        plugin->setNormalised (param (c.id), c.normalised);
        processSilence();
        EXPECT_NEAR (chunkValues().at (c.id), c.plain, 1.0e-5) << c.id << " at " << c.normalised;
    }
}

TEST_F (ChorusThroughHost, ReadsTypedValuesClampedToTheRange)
{
    struct Case
    {
        TestHost::TypedValue typed;
        double plain; // what the processor then holds
    };
    const Case cases[] = {
        { { "Time", "30", 1.0f, "25.00" }, 25.0 },
        { { "Time", "3.125", 0.5f, "3.12" }, 3.125 },
        { { "Time", "-1", 0.0f, "0.00" }, 0.0 },
        { { "Rate", "0.41", cubeRootPosition (0.41f, 10.0f), "0.41" }, 0.41 },
        { { "Feedback", "-100", 0.0f, "-100" }, -100.0 },
        { { "Feedback", "100", 1.0f, "100" }, 100.0 },
        { { "Depth", "150", 1.0f, "100" }, 100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed.id) + " typed " + c.typed.typed);
        TestHost::expectReadsTyped (*plugin, c.typed);
        setTyped (c.typed.id, c.typed.typed);
        processSilence();
        EXPECT_NEAR (chunkValues().at (c.typed.id), c.plain, 1.0e-4);
    }
}

TEST_F (ChorusThroughHost, ReportsItsIdentityBusesAndNoLatencyAtEveryRate)
{
    TestHost::expectStereoEffectWithMidiInput (*plugin, productName);
    EXPECT_EQ (plugin->description().version, "1.1.1");
    EXPECT_EQ (plugin->description().category, "Fx|Modulation");
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        plugin->prepare (rate, 512);
        EXPECT_EQ (plugin->instance().getLatencySamples(), 0) << rate << " Hz";
    }
}

// The lines, their feedback and the band limits' high-passes ring on once the input stops: a host
// that stops processing a silent track, or sizes a bounce by the tail, must not cut that off. Still
// lines fade slowest: full feedback round a 25 ms line rings for seconds.
TEST_F (ChorusThroughHost, ReportsATailThatCoversWhatItPlaysAfterItsInputStops)
{
    const TestHost::TailSettings cases[] = {
        { "its defaults", {}, true },
        // Modulation spreads what goes round, so the loop fades far faster than at its worst.
        { "every parameter at its top",
          { { "Time", "25" }, { "Rate", "10" }, { "Depth", "100" }, { "Feedback", "100" }, { "Mix", "100" },
            { "Stereo", "1" }, { "Bypass", "1" } },
          false },
        { "full negative feedback round a still 25 ms line",
          { { "Time", "25" }, { "Rate", "0" }, { "Depth", "0" }, { "Feedback", "-100" }, { "Mix", "100" } },
          true },
        { "every parameter at its bottom but Mix",
          { { "Time", "0" }, { "Rate", "0" }, { "Depth", "0" }, { "Feedback", "-100" }, { "Mix", "100" }, { "Stereo", "0" } },
          false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (load());
        TestHost::expectTailCoversTheRing (*plugin, { 44100.0, 96000.0 }, c);
    }
}

//==============================================================================
// The wet signal of an impulse arrives after Time, in samples of whatever rate the host runs:
// the rate reaches the engine through the processor's prepare.
TEST_F (ChorusThroughHost, AnImpulseComesBackAfterTimeAtEveryRateAndPassesUntouchedWithTheEffectOff)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        ASSERT_TRUE (load());
        setTyped ("Time", "10");
        plugin->setNormalised (param ("Depth"), 0.0f);
        plugin->setNormalised (param ("Feedback"), 0.5f);
        plugin->setNormalised (param ("Mix"), 1.0f);
        plugin->prepare (rate, 512);

        // The delay glides up from 0 after a prepare: let it settle on silence first.
        TestHost::renderSilence (*plugin, (int) (rate * 0.3), 512);

        const auto wet = plugin->render (TestHost::stereoImpulse ((int) (rate * 0.05), 0), 512);
        ASSERT_TRUE (TestHost::allFinite (wet));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (TestHost::loudestSampleOf (wet, channel) / rate, 0.010, 0.0005) << "channel " << channel;

        plugin->setNormalised (param ("Bypass"), 0.0f);
        juce::Random random (7);
        const auto noise = TestHost::stereoNoise (2048, random);
        const auto passed = plugin->render (noise, 256);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                ASSERT_EQ (passed.getSample (channel, i), noise.getSample (channel, i)) << "sample " << i;
    }
}

//==============================================================================
TEST_F (ChorusThroughHost, OlderStreamsSetTheirValuesWithBypassBeforeStereo)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        std::map<juce::String, double> values;
        const char* stereoText;
        const char* effectText;
        const char* presetName;
    };
    const std::map<juce::String, double> seven { { "Time", 12.5 }, { "Rate", 2.0 }, { "Depth", 40.0 },
                                                 { "Feedback", -30.0 }, { "Mix", 80.0 }, { "Bypass", 1.0 },
                                                 { "Stereo", 0.0 } };
    const Case cases[] = {
        { "with the magic", TestHost::olderStream (true, 7, "Slow Wide", { 12.5f, 2.0f, 40.0f, -30.0f, 80.0f, 1.0f, 0.0f }),
          seven, "Off", "On", "/Slow Wide" },
        // From a host only a chunk with the magic is an older stream (preset files are read
        // without it); anything else that is no binary XML is ignored.
        { "without the magic", TestHost::olderStream (false, 7, "Slow Wide", { 12.5f, 2.0f, 40.0f, -30.0f, 80.0f, 1.0f, 0.0f }),
          { { "Time", 2.96 }, { "Rate", 0.41 }, { "Depth", 60.0 }, { "Feedback", 0.0 }, { "Mix", 50.0 },
            { "Bypass", 1.0 }, { "Stereo", 1.0 } },
          "On", "On", "" },
        { "ending after the fifth value", TestHost::olderStream (true, 7, "Short", { 12.5f, 2.0f, 40.0f, -30.0f, 80.0f }),
          { { "Time", 12.5 }, { "Rate", 2.0 }, { "Depth", 40.0 }, { "Feedback", -30.0 }, { "Mix", 80.0 },
            { "Bypass", 0.0 }, { "Stereo", 0.0 } },
          "Off", "Off", "/Short" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (load());
        plugin->setPluginChunk (c.stream);
        processSilence();

        const auto values = chunkValues();
        TestHost::expectValuesNear (values, c.values, 1.0e-4);
        // The on/off parameters' range is 0..1: the plain value is the normalised one.
        EXPECT_EQ (plugin->textAt (param ("Stereo"), (float) values.at ("Stereo")), c.stereoText);
        EXPECT_EQ (plugin->textAt (param ("Bypass"), (float) values.at ("Bypass")), c.effectText);
        EXPECT_EQ (chunkPresetName(), c.presetName);
    }
}

TEST_F (ChorusThroughHost, StateRoundTripsIntoAFreshInstance)
{
    plugin->setPluginChunk (TestHost::olderStream (true, 7, "Kept", { 20.0f, 6.0f, 10.0f, 90.0f, 30.0f, 1.0f, 1.0f }));
    plugin->setNormalised (param ("Stereo"), 0.0f);
    plugin->setNormalised (param ("Bypass"), 0.0f);
    plugin->setNormalised (param ("Rate"), 0.2f);
    processSilence();
    const auto values = chunkValues();
    ASSERT_EQ (values.size(), 7u);
    ASSERT_NEAR (values.at ("Rate"), 10.0 * 0.2 * 0.2 * 0.2, 1.0e-5);

    ASSERT_NO_FATAL_FAILURE (reopenFromState());
    processSilence();
    EXPECT_EQ (chunkValues(), values);
    EXPECT_EQ (chunkPresetName(), "/Kept");
}

//==============================================================================
TEST_F (ChorusThroughHost, FirstInstanceWritesSevenUnassignedSlots)
{
    plugin.reset();
    TestHost::expectFirstRunSettings (productName, 7);
}

// A learnt controller moves its parameter; the host's echo of the move leaves it there (see
// tests/state).
TEST_F (ChorusThroughHost, StereoAndEffectFollowTheirLearntControllers)
{
    const std::vector<TestHost::Learnt> learnt { { 5, 20 }, { 6, 21 } }; // Stereo; Bypass, shown as Effect
    ASSERT_NO_FATAL_FAILURE (reloadWithLearnt (learnt));

    expectControllerSteps ({
        { "controller 20 at 0 on channel 1", juce::MidiMessage::controllerEvent (1, 20, 0), { { "Stereo", 0.0 }, { "Bypass", 1.0 } } },
        { "controller 21 at 0 on channel 16", juce::MidiMessage::controllerEvent (16, 21, 0), { { "Stereo", 0.0 }, { "Bypass", 0.0 } } },
        { "controller 20 at 64: past the middle, on", juce::MidiMessage::controllerEvent (3, 20, 64), { { "Stereo", 1.0 }, { "Bypass", 0.0 } } },
        { "controller 21 at 127", juce::MidiMessage::controllerEvent (3, 21, 127), { { "Stereo", 1.0 }, { "Bypass", 1.0 } } },
        { "controller 20 at 63: below the middle, off", juce::MidiMessage::controllerEvent (3, 20, 63), { { "Stereo", 0.0 }, { "Bypass", 1.0 } } },
        { "a note numbered 21 changes nothing", juce::MidiMessage::noteOn (3, 21, (juce::uint8) 0), { { "Stereo", 0.0 }, { "Bypass", 1.0 } } },
    }, "Mix", chunkValues().at ("Mix"));

    plugin.reset();
    TestHost::expectLearntInSettings (productName, learnt);
}
} // namespace
