// Nembra Spindra as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host.
#include "tests/host/ProductThroughHost.h"

#include <cmath>
#include <map>

namespace
{
class SpindraThroughHost : public TestHost::ProductThroughHost
{
protected:
    SpindraThroughHost() : ProductThroughHost ("Nembra Spindra") {}

    void SetUp() override
    {
        ProductThroughHost::SetUp();
        if (plugin != nullptr)
            plugin->prepare (44100.0, 256);
    }

    // A host edit, delivered as a DAW delivers it: with the next block, then the messages.
    void edit (const char* id, float normalised)
    {
        plugin->setNormalised (param (id), normalised);
        processSilence();
        TestHost::pumpMessages (30);
    }

    void press (const char* id)
    {
        edit (id, 1.0f);
        edit (id, 0.0f);
    }

    // The same edits reaching the plug-in's edit controller (the message thread) before the next block.
    void pressThroughMessages (const char* id)
    {
        for (const float value : { 1.0f, 0.0f })
        {
            plugin->setNormalised (param (id), value);
            TestHost::pumpMessages (30);
            processSilence();
            TestHost::pumpMessages (30);
        }
    }

    double mode() const { return chunkValues()["Mode"]; }

    // A step the plug-in makes itself reaches the host a moment later, from the message thread, and
    // the host hands it back with a later block: a press that met that echo in its own block would
    // race it. Waits until the host holds the Mode the plug-in plays and one block has passed.
    void untilTheHostAgreesOnTheMode()
    {
        const auto playing = mode();
        EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                                              { look.near (param ("Mode").getValue() * 3.0f, playing, 1.0e-3) << "the host holds Mode"; }));
        processSilence();
    }

    // A chunk of the processor's own form with some values changed.
    juce::MemoryBlock chunkWith (const std::map<juce::String, double>& changes) const
    {
        const auto chunk = plugin->pluginChunk();
        auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        EXPECT_NE (xml, nullptr);
        if (xml == nullptr)
            return {};
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            if (const auto found = changes.find (child->getStringAttribute ("id")); found != changes.end())
                child->setAttribute ("value", found->second);
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    // Its older streams: version 2, the preset "Wide Strings", the values in table order.
    static juce::MemoryBlock legacyStream (bool withMagic, std::initializer_list<float> values)
    {
        return TestHost::olderStream (withMagic, 2, "Wide Strings", values);
    }
};

constexpr const char* modeTexts[] = { "OFF", "CHORUS", "ENSEMBLE", "TREMOLO" };
} // namespace

TEST_F (SpindraThroughHost, ShowsItsEightParametersInTableOrderWithTheirDefaults)
{
    TestHost::expectParameterTable (*plugin, {
        { "Depth", "Depth", "%", 0.5f, "100" },
        { "Rate", "Rate", "%", 0.5f, "100" },
        { "Mode", "Mode", " ", 2.0f / 3.0f, "ENSEMBLE" },
        { "Mix", "Mix", "%", 1.0f, "100" },
        { "Stereo", "Stereo", "%", 0.77f, "77" },
        { "Bypass", "Effect", " ", 1.0f, "On" },
        { "ModeUp", "ModeUp", " ", 0.0f, "0" },
        { "ModeDown", "ModeDown", " ", 0.0f, "0" },
    });

    // Each parameter snaps to its step: halfway between two steps goes to the upper one.
    TestHost::expectTextsAt (*plugin, {
        { "Depth", 0.255f, "52" },   // 51 is no step of 2
        { "Rate", 1.0f, "200" },
        { "Mix", 0.504f, "50" },
        { "Stereo", 0.0f, "0" },
        { "Bypass", 0.0f, "Off" },
        { "Bypass", 0.6f, "On" },
        { "ModeUp", 0.7f, "1" },
        { "ModeDown", 0.4f, "0" },
    });
}

TEST_F (SpindraThroughHost, NamesItsModesAndReadsTypedOnes)
{
    auto& modeParameter = param ("Mode");
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (plugin->textAt (modeParameter, (float) m / 3.0f), modeTexts[m]) << m;
    // 2.5 is halfway to TREMOLO: rounded away from zero.
    EXPECT_EQ (plugin->textAt (modeParameter, 2.5f / 3.0f), "TREMOLO");
    EXPECT_EQ (plugin->textAt (modeParameter, 2.49f / 3.0f), "ENSEMBLE");

    // Text that names no mode and holds no number ("x", "") leaves the mode where it is: ENSEMBLE,
    // the default.
    struct Case { const char* typed; int mode; };
    const Case cases[] = {
        { "ensemble", 2 }, { "E", 2 },   { "2", 2 },       { "x", 2 },   { "7", 0 },  { "2.6", 3 },
        { "Chorus", 1 },   { "t", 3 },   { "OFF", 0 },     { "1.4", 1 }, { "-5", 0 }, { "tremolo!", 3 },
        { "", 2 },         { "4", 0 },   { "3.9", 3 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (plugin->valueForText (modeParameter, c.typed), (float) c.mode / 3.0f, 1.0e-4f) << '"' << c.typed << '"';
}

TEST_F (SpindraThroughHost, ReportsItsIdentityAndNoLatencyAtEveryRate)
{
    TestHost::expectStereoEffectWithMidiInput (*plugin, productName);
    EXPECT_EQ (plugin->description().version, "1.1.1");
    EXPECT_TRUE (plugin->description().category.contains ("Modulation")) << plugin->description().category;
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        plugin->prepare (rate, 512);
        EXPECT_EQ (plugin->instance().getLatencySamples(), 0) << rate << " Hz";
    }
}

// The lines and the band limits' high-passes ring on once the input stops: a host that stops
// processing a silent track, or sizes a bounce by the tail, must not cut that off.
TEST_F (SpindraThroughHost, ReportsATailThatCoversWhatItPlaysAfterItsInputStops)
{
    const TestHost::TailSettings cases[] = {
        { "its defaults", {}, true },
        { "every parameter at its top",
          { { "Depth", "200" }, { "Rate", "200" }, { "Mode", "TREMOLO" }, { "Mix", "100" }, { "Stereo", "100" },
            { "Bypass", "1" } },
          true },
        { "CHORUS at Depth 200 % (the longest centre line)", { { "Depth", "200" }, { "Mode", "CHORUS" } }, true },
        { "every parameter at its bottom but Mix",
          { { "Depth", "0" }, { "Rate", "0" }, { "Mode", "OFF" }, { "Stereo", "0" }, { "Mix", "100" } },
          true },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (load());
        TestHost::expectTailCoversTheRing (*plugin, { 44100.0, 96000.0 }, c);
    }
}

//==============================================================================
TEST_F (SpindraThroughHost, EveryPressStepsOneModeAndTheEndsStayPut)
{
    struct Case
    {
        const char* button;
        double expectedMode;
    };
    const Case cases[] = {
        { "ModeDown", 0.0 },                                        // below OFF: nothing
        { "ModeUp", 1.0 },   { "ModeUp", 2.0 },   { "ModeUp", 3.0 }, // OFF to TREMOLO, one per press
        { "ModeUp", 3.0 },                                          // past TREMOLO: nothing
        { "ModeDown", 2.0 }, { "ModeDown", 1.0 }, { "ModeDown", 0.0 },
        { "ModeDown", 0.0 },
    };

    // A host edit reaches the processor in the next block (audio thread) or, when messages run
    // first, through its edit controller (message thread): one step per press either way. (What
    // the host itself comes to show is checked below.)
    for (const bool throughMessages : { false, true })
    {
        edit ("Mode", 0.0f);
        ASSERT_EQ (mode(), 0.0);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (throughMessages ? "through messages: " : "in the block: ") + c.button
                          + " to " + juce::String (c.expectedMode));
            if (throughMessages)
                pressThroughMessages (c.button);
            else
                press (c.button);
            EXPECT_EQ (mode(), c.expectedMode);
            EXPECT_EQ (chunkValues().at (c.button), 0.0) << "released";
            untilTheHostAgreesOnTheMode();
        }
    }
}

// A press the host makes itself (automation, a controller mapped in the host) steps the Mode inside
// the host's own parameter callback: the host must still come to show, automate and store the Mode
// the plug-in plays, once per press, with the transport playing or stopped, on either road.
TEST_F (SpindraThroughHost, TheHostSeesTheModeItsOwnPressesStepTo)
{
    struct Case
    {
        const char* button;
        int expectedMode;
    };
    const Case cases[] = {
        { "ModeUp", 1 },   { "ModeUp", 2 },   { "ModeUp", 3 },   { "ModeUp", 3 },
        { "ModeDown", 2 }, { "ModeDown", 1 }, { "ModeDown", 0 }, { "ModeDown", 0 },
    };
    TestHost::TempoHead playing (120.0);

    for (const bool transportPlays : { false, true })
        for (const bool throughMessages : { false, true })
        {
            plugin->setPlayHead (transportPlays ? &playing : nullptr);
            edit ("Mode", 0.0f);
            ASSERT_EQ (mode(), 0.0);
            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (transportPlays ? "playing, " : "stopped, ")
                              + (throughMessages ? "through messages: " : "in the block: ") + c.button + " to "
                              + modeTexts[c.expectedMode]);
                throughMessages ? pressThroughMessages (c.button) : press (c.button);
                EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                {
                    look.near (param ("Mode").getValue() * 3.0f, (float) c.expectedMode, 1.0e-3f) << "the host holds Mode";
                    look.equal (textNow ("Mode"), juce::String (modeTexts[c.expectedMode])) << "the host shows";
                }));

                // What the host hands back (its copy, in the next blocks) steps nothing more.
                processSilence();
                TestHost::pumpMessages (30);
                processSilence();
                EXPECT_EQ (mode(), c.expectedMode) << "the plug-in plays";
            }
        }
    plugin->setPlayHead (nullptr);

    // The project reopens showing the Mode it showed before.
    press ("ModeUp");
    ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                                          { look.equal (textNow ("Mode"), juce::String ("CHORUS")) << "the host shows"; }));
    const auto project = plugin->getState();
    ASSERT_TRUE (load());
    plugin->setState (project);
    plugin->prepare (44100.0, 256);
    EXPECT_EQ (textNow ("Mode"), "CHORUS");
    EXPECT_EQ (mode(), 1.0);
}

// A state saved while a mode button was held (or left at 1 by automation, or a learnt foot switch)
// must reopen on the Mode it holds, and stay there however often the host prepares.
TEST_F (SpindraThroughHost, ARecalledHeldButtonStepsNothingAcrossRestoresAndPrepares)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
        double storedMode;
        double modeUp, modeDown;
    };
    const Case cases[] = {
        { "held up on CHORUS", chunkWith ({ { "Mode", 1.0 }, { "ModeUp", 1.0 } }), 1.0, 1.0, 0.0 },
        { "held down on ENSEMBLE", chunkWith ({ { "Mode", 2.0 }, { "ModeDown", 1.0 } }), 2.0, 0.0, 1.0 },
        { "both held on TREMOLO", chunkWith ({ { "Mode", 3.0 }, { "ModeUp", 1.0 }, { "ModeDown", 1.0 } }), 3.0, 1.0, 1.0 },
        { "older stream, held up on CHORUS", legacyStream (true, { 100, 100, 1, 100, 77, 1, 1, 0 }), 1.0, 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The project as the DAW saved it, reopened in a fresh instance.
        plugin->setPluginChunk (c.chunk);
        const auto project = plugin->getState();
        ASSERT_TRUE (load());
        plugin->setState (project);
        EXPECT_EQ (mode(), c.storedMode) << "on reopening";

        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            plugin->prepare (rate, 256);
            processSilence();
            TestHost::pumpMessages (30);
            EXPECT_EQ (mode(), c.storedMode) << "after preparing at " << rate;
        }
        plugin->setState (project);
        plugin->prepare (44100.0, 256);
        EXPECT_EQ (mode(), c.storedMode) << "after restoring again";

        const auto values = chunkValues();
        EXPECT_EQ (values.at ("ModeUp"), c.modeUp) << "the stored button values are kept";
        EXPECT_EQ (values.at ("ModeDown"), c.modeDown);
    }
}

TEST_F (SpindraThroughHost, AfterARecalledHeldButtonTheNextPressStillStepsOnce)
{
    plugin->setPluginChunk (chunkWith ({ { "Mode", 1.0 }, { "ModeUp", 1.0 } }));
    plugin->prepare (48000.0, 256);
    ASSERT_EQ (mode(), 1.0);

    edit ("ModeUp", 0.0f); // the release of the held button
    EXPECT_EQ (mode(), 1.0);
    press ("ModeUp");
    EXPECT_EQ (mode(), 2.0);
}

//==============================================================================
TEST_F (SpindraThroughHost, OlderStreamsStoreTheirValuesInTableOrder)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        std::map<juce::String, double> expected;
    };
    const Case cases[] = {
        { "with the magic", legacyStream (true, { 24, 150, 1, 60, 40, 0, 0, 0 }),
          { { "Depth", 24 }, { "Rate", 150 }, { "Mode", 1 }, { "Mix", 60 }, { "Stereo", 40 }, { "Bypass", 0 }, { "ModeUp", 0 }, { "ModeDown", 0 } } },
        // Only preset files are read without the magic (in-process tests): a host chunk without
        // it is neither form, and the state stays.
        { "without the magic", legacyStream (false, { 2, 4, 3, 10, 90, 1, 0, 0 }),
          { { "Depth", 10 }, { "Mode", 0 }, { "Mix", 30 } } },
        { "ending after three values", legacyStream (true, { 50, 60, 2 }),
          { { "Depth", 50 }, { "Rate", 60 }, { "Mode", 2 }, { "Mix", 0 }, { "Stereo", 0 }, { "Bypass", 0 }, { "ModeUp", 0 }, { "ModeDown", 0 } } },
        { "a held down button steps nothing", legacyStream (true, { 100, 100, 2, 100, 77, 1, 0, 1 }),
          { { "Mode", 2 }, { "ModeUp", 0 }, { "ModeDown", 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugin->setPluginChunk (chunkWith ({ { "Depth", 10 }, { "Mode", 0 }, { "Mix", 30 } }));
        plugin->setPluginChunk (c.stream);
        plugin->prepare (c.stream.getSize() % 2 == 0 ? 44100.0 : 48000.0, 256);
        const auto values = chunkValues();
        TestHost::expectValuesNear (values, c.expected, 1.0e-4);
    }

    EXPECT_EQ (chunkPresetName(), "/Wide Strings");
}

TEST_F (SpindraThroughHost, StateRoundTripsIntoAFreshInstance)
{
    edit ("Depth", 0.3f);
    edit ("Mode", 1.0f / 3.0f);
    edit ("Mix", 0.42f);
    edit ("Bypass", 0.0f);
    const auto before = chunkValues();
    ASSERT_NEAR (before.at ("Depth"), 60.0, 1.0e-4);
    ASSERT_EQ (before.at ("Mode"), 1.0);

    ASSERT_NO_FATAL_FAILURE (reopenFromState());
    plugin->prepare (96000.0, 128);
    EXPECT_EQ (chunkValues(), before);
}

// A learnt controller moves its parameter; the host's echo of the move leaves it there.
TEST_F (SpindraThroughHost, ALearntControllerStepsTheModeOncePerPress)
{
    ASSERT_NO_FATAL_FAILURE (reloadWithLearnt ({ { 6, 64 } })); // slot 6: ModeUp, on the sustain pedal's controller
    edit ("Mode", 0.0f);

    const int expected[] = { 1, 1, 2, 2 };
    const int pedalValues[] = { 127, 0, 127, 0 };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        sendAndHandBack (juce::MidiMessage::controllerEvent (1, 64, pedalValues[i]), 0);
        EXPECT_EQ (mode(), expected[i]) << "after pedal value " << pedalValues[i];
    }
}
