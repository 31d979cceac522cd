// Settings file, MIDI learn and host state of Nembra Delay as a DAW meets them: the built VST3
// bundle loaded through JUCE's VST3 host, the settings file written and read on disk.
#include "tests/host/ProductChecks.h"

#include <cmath>

namespace
{
const juce::String productName = "Nembra Delay";

juce::File settingsFile() { return TestHost::settingsFileOf (productName); }
juce::PropertiesFile::Options settingsOptions() { return TestHost::settingsFileOptions(); }

class StateThroughHost : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().getParentDirectory().deleteRecursively(); }

    std::unique_ptr<TestHost::Plugin> load()
    {
        const auto bundle = TestHost::bundleFor (productName);
        EXPECT_TRUE (bundle.exists()) << productName << " is not among the built bundles";
        return bundle.exists() ? TestHost::loadOrFail (bundle) : nullptr;
    }

    static void processBlock (TestHost::Plugin& plugin, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        plugin.process (audio, midi);
    }

    // The processor's own values, as its chunk carries them.
    static std::map<juce::String, double> chunkValues (TestHost::Plugin& plugin)
    {
        std::map<juce::String, double> values;
        const auto chunk = plugin.pluginChunk();
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
        return values;
    }
};
} // namespace

TEST_F (StateThroughHost, FirstInstanceMarksTheSettingsFileAndLeavesEverySlotUnassigned)
{
    load().reset();

    ASSERT_TRUE (settingsFile().existsAsFile());
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    EXPECT_EQ (settings.getIntValue ("initialized"), 1);
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ (settings.getIntValue (juce::String (slot), -99), -1) << slot;
}

// The processor only announces a learnt move; the wrapper reports it to the host among the
// block's output parameter changes, and the host hands it back (JUCE's host gives it to the
// plug-in's edit controller, not to its own parameter objects), which moves the parameter.
TEST_F (StateThroughHost, LearntControllerFromTheSettingsFileMovesItsParameterOnAnyChannel)
{
    {
        settingsFile().getParentDirectory().createDirectory();
        juce::PropertiesFile settings (settingsFile(), settingsOptions());
        settings.setValue ("initialized", 1);
        settings.setValue ("2", 74); // slot 2: Feedback
        ASSERT_TRUE (settings.save());
    }

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);
    const auto before = chunkValues (*plugin);
    ASSERT_NEAR (before.at ("Feedback"), 56.0, 1.0e-3);

    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        double expectedFeedback;
    };
    const Case cases[] = {
        { "controller 74 at 127 on channel 5", juce::MidiMessage::controllerEvent (5, 74, 127), 127.0 },
        { "a note numbered 74 changes nothing", juce::MidiMessage::noteOn (5, 74, (juce::uint8) 10), 127.0 },
        { "another controller changes nothing", juce::MidiMessage::controllerEvent (5, 75, 0), 127.0 },
        { "controller 74 at 0 on channel 16", juce::MidiMessage::controllerEvent (16, 74, 0), 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 10);
        processBlock (*plugin, midi);
        TestHost::pumpMessages (100); // the host hands output changes back on its timer
        processBlock (*plugin);

        const auto values = chunkValues (*plugin);
        EXPECT_NEAR (values.at ("Feedback"), c.expectedFeedback, 1.0e-3);
        EXPECT_NEAR (values.at ("Mix"), before.at ("Mix"), 1.0e-3) << "a parameter learnt to nothing";
    }

    plugin.reset();
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    EXPECT_EQ (settings.getIntValue ("2"), 74) << "the assignment survives the instance";
}

TEST_F (StateThroughHost, DamagedChunksLeaveTheStateAsItWas)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);
    plugin->setNormalised (*plugin->parameter ("Mix"), 0.25f);
    processBlock (*plugin);
    const auto before = chunkValues (*plugin);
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
        processBlock (*plugin);
        EXPECT_EQ (chunkValues (*plugin), before);
    }
}

TEST_F (StateThroughHost, OlderStreamInTheChunkSetsTheStoredValues)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::MemoryOutputStream stream;
    stream.write ("Vqlr", 4);
    stream.writeInt (3);
    stream.write ("Factory\0Warm Tape\0", 18);
    stream.writeInt (0);
    for (const float value : { 24.0f, 100.0f, 30.0f, 40.0f, 70.0f, 0.0f, 0.0f, 3.0f, -0.5f })
        stream.writeFloat (value);
    plugin->setPluginChunk (stream.getMemoryBlock());

    const auto values = chunkValues (*plugin);
    const std::map<juce::String, double> expected { { "Time", 24.0 }, { "SyncTIME", 10.0 }, { "Feedback", 100.0 },
                                                    { "Tone", 30.0 }, { "Spin", 40.0 },     { "Mix", 70.0 },
                                                    { "Sync", 0.0 },  { "Bypass", 0.0 },    { "TapeMode", 3.0 },
                                                    { "PingPong", -0.5 } };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (values.at (id), value, 1.0e-3) << id;

    const auto chunk = plugin->pluginChunk();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "/Warm Tape");
}
