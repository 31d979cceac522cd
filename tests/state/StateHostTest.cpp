// Settings file, MIDI learn and host state of Nembra Delay as a DAW meets them: the built VST3
// bundle loaded through JUCE's VST3 host, the settings file written and read on disk.
#include "tests/host/ProductThroughHost.h"

#include <cmath>

namespace
{
class StateThroughHost : public TestHost::ProductThroughHost
{
protected:
    StateThroughHost() : ProductThroughHost ("Nembra Delay") {}

    // No instance yet: a test may write the settings file before the first one reads it.
    void SetUp() override { TestHost::forgetSettings (productName); }
};
} // namespace

TEST_F (StateThroughHost, FirstInstanceMarksTheSettingsFileAndLeavesEverySlotUnassigned)
{
    ASSERT_TRUE (load());
    plugin.reset();
    TestHost::expectFirstRunSettings (productName, 10);
}

// The processor sets a learnt parameter itself; the wrapper reports it to the host among the
// block's output parameter changes, and the host's echo (JUCE's host gives it to the plug-in's
// edit controller, not to its own parameter objects) leaves it where the controller put it.
TEST_F (StateThroughHost, LearntControllerFromTheSettingsFileMovesItsParameterOnAnyChannel)
{
    const std::vector<TestHost::Learnt> learnt { { 2, 74 } }; // slot 2: Feedback
    ASSERT_NO_FATAL_FAILURE (reloadWithLearnt (learnt));
    const auto before = chunkValues();
    ASSERT_NEAR (before.at ("Feedback"), 56.0, 1.0e-3);

    expectControllerSteps ({
        { "controller 74 at 127 on channel 5", juce::MidiMessage::controllerEvent (5, 74, 127), { { "Feedback", 127.0 } } },
        { "a note numbered 74 changes nothing", juce::MidiMessage::noteOn (5, 74, (juce::uint8) 10), { { "Feedback", 127.0 } } },
        { "another controller changes nothing", juce::MidiMessage::controllerEvent (5, 75, 0), { { "Feedback", 127.0 } } },
        { "controller 74 at 0 on channel 16", juce::MidiMessage::controllerEvent (16, 74, 0), { { "Feedback", 0.0 } } },
    }, "Mix", before.at ("Mix"), 1.0e-3);

    plugin.reset();
    TestHost::expectLearntInSettings (productName, learnt);
}

TEST_F (StateThroughHost, DamagedChunksLeaveTheStateAsItWas)
{
    ASSERT_TRUE (load());
    plugin->prepare (44100.0, 256);
    plugin->setNormalised (param ("Mix"), 0.25f);
    processSilence();
    const auto before = chunkValues();
    ASSERT_NEAR (before.at ("Mix"), 25.0, 1.0e-3);

    const auto valid = plugin->pluginChunk();
    juce::MemoryOutputStream deepText;
    deepText << "<DelayParams>";
    for (int i = 0; i < 300000; ++i)
        deepText << "<a>";
    for (int i = 0; i < 300000; ++i)
        deepText << "</a>";
    deepText << "</DelayParams>";
    juce::MemoryOutputStream deep;
    deep << "VC2!";
    deep.writeInt ((int) deepText.getDataSize());
    deep << deepText.getMemoryBlock();
    deep.writeByte (0);

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };
    const Case cases[] = {
        { "cut in half", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "three bytes", juce::MemoryBlock ("VC2", 3) },
        { "garbage", juce::MemoryBlock ("\x13\x37garbage that is no state at all", 34) },
        { "nested far too deep", deep.getMemoryBlock() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugin->setPluginChunk (c.chunk);
        processSilence();
        EXPECT_EQ (chunkValues(), before);
    }
}

TEST_F (StateThroughHost, OlderStreamInTheChunkSetsTheStoredValues)
{
    ASSERT_TRUE (load());
    plugin->setPluginChunk (TestHost::olderStream (true, 3, "Warm Tape", { 24.0f, 100.0f, 30.0f, 40.0f, 70.0f, 0.0f, 0.0f, 3.0f, -0.5f }));

    const auto values = chunkValues();
    const std::map<juce::String, double> expected { { "Time", 24.0 }, { "SyncTIME", 10.0 }, { "Feedback", 100.0 },
                                                    { "Tone", 30.0 }, { "Spin", 40.0 },     { "Mix", 70.0 },
                                                    { "Sync", 0.0 },  { "Bypass", 0.0 },    { "TapeMode", 3.0 },
                                                    { "PingPong", -0.5 } };
    TestHost::expectValuesNear (values, expected, 1.0e-3);
    EXPECT_EQ (chunkPresetName(), "/Warm Tape");
}
