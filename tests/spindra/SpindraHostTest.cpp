// Nembra Spindra as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host.
#include "tests/host/HostTestSession.h"

#include <cmath>
#include <map>

namespace
{
const juce::String productName = "Nembra Spindra";

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velquor")
        .getChildFile (productName)
        .getChildFile (productName + ".settings");
}

class SpindraThroughHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFile().getParentDirectory().deleteRecursively();
        plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (44100.0, 256);
    }

    static std::unique_ptr<TestHost::Plugin> load()
    {
        const auto bundle = TestHost::bundleFor (productName);
        EXPECT_TRUE (bundle.exists()) << productName << " is not among the built bundles";
        return bundle.exists() ? TestHost::loadOrFail (bundle) : nullptr;
    }

    juce::AudioProcessorParameter& param (const char* id) const
    {
        auto* p = plugin->parameter (id);
        EXPECT_NE (p, nullptr) << id;
        static juce::AudioParameterFloat missing { juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f };
        return p != nullptr ? *p : missing;
    }

    static void processBlock (TestHost::Plugin& p, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        p.process (audio, midi);
    }

    // A host edit, delivered as a DAW delivers it: with the next block, then the messages.
    void edit (const char* id, float normalised)
    {
        plugin->setNormalised (param (id), normalised);
        processBlock (*plugin);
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
            processBlock (*plugin);
            TestHost::pumpMessages (30);
        }
    }

    // The processor's own values, as its chunk carries them.
    static std::map<juce::String, double> chunkValues (TestHost::Plugin& p)
    {
        std::map<juce::String, double> values;
        const auto chunk = p.pluginChunk();
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
            for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
        return values;
    }

    double mode() const { return chunkValues (*plugin)["Mode"]; }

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

    static juce::MemoryBlock legacyStream (bool withMagic, std::initializer_list<float> values)
    {
        juce::MemoryOutputStream stream;
        if (withMagic)
        {
            stream.write ("Vqlr", 4);
            stream.writeInt (2);
        }
        stream.write ("Factory\0Wide Strings\0", 21);
        stream.writeInt (0);
        for (const float value : values)
            stream.writeFloat (value);
        return stream.getMemoryBlock();
    }

    std::unique_ptr<TestHost::Plugin> plugin;
};

constexpr const char* modeTexts[] = { "OFF", "CHORUS", "ENSEMBLE", "TREMOLO" };
} // namespace

TEST_F (SpindraThroughHost, ShowsItsEightParametersInTableOrderWithTheirDefaults)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* label;
        float defaultNormalised;
        const char* defaultText;
    };
    const Case cases[] = {
        { "Depth", "Depth", "%", 0.5f, "100" },
        { "Rate", "Rate", "%", 0.5f, "100" },
        { "Mode", "Mode", " ", 2.0f / 3.0f, "ENSEMBLE" },
        { "Mix", "Mix", "%", 1.0f, "100" },
        { "Stereo", "Stereo", "%", 0.77f, "77" },
        { "Bypass", "Effect", " ", 1.0f, "On" },
        { "ModeUp", "ModeUp", " ", 0.0f, "0" },
        { "ModeDown", "ModeDown", " ", 0.0f, "0" },
    };

    const auto parameters = plugin->parameters();
    ASSERT_EQ (parameters.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& expected = cases[i];
        const auto& actual = parameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (actual.vst3Id, TestHost::vst3ParamIdFor (expected.id));
        EXPECT_EQ (actual.name, expected.name);
        EXPECT_EQ (actual.label, expected.label);
        EXPECT_NEAR (actual.defaultValue, expected.defaultNormalised, 1.0e-4f);
        EXPECT_EQ (actual.defaultText, expected.defaultText);
        EXPECT_TRUE (actual.automatable);
    }

    // Each parameter snaps to its step: halfway between two steps goes to the upper one.
    struct Step { const char* id; float normalised; const char* text; };
    const Step steps[] = {
        { "Depth", 0.255f, "52" },   // 51 is no step of 2
        { "Rate", 1.0f, "200" },
        { "Mix", 0.504f, "50" },
        { "Stereo", 0.0f, "0" },
        { "Bypass", 0.0f, "Off" },
        { "Bypass", 0.6f, "On" },
        { "ModeUp", 0.7f, "1" },
        { "ModeDown", 0.4f, "0" },
    };
    for (const auto& s : steps)
        EXPECT_EQ (plugin->textAt (param (s.id), s.normalised), s.text) << s.id << " at " << s.normalised;
}

TEST_F (SpindraThroughHost, NamesItsModesAndReadsTypedOnes)
{
    auto& modeParameter = param ("Mode");
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (plugin->textAt (modeParameter, (float) m / 3.0f), modeTexts[m]) << m;
    // 2.5 is halfway to TREMOLO: rounded away from zero.
    EXPECT_EQ (plugin->textAt (modeParameter, 2.5f / 3.0f), "TREMOLO");
    EXPECT_EQ (plugin->textAt (modeParameter, 2.49f / 3.0f), "ENSEMBLE");

    struct Case { const char* typed; int mode; };
    const Case cases[] = {
        { "ensemble", 2 }, { "E", 2 },   { "2", 2 },       { "x", 0 },   { "7", 0 },  { "2.6", 3 },
        { "Chorus", 1 },   { "t", 3 },   { "OFF", 0 },     { "1.4", 1 }, { "-5", 0 }, { "tremolo!", 3 },
        { "", 0 },         { "4", 0 },   { "3.9", 3 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (plugin->valueForText (modeParameter, c.typed), (float) c.mode / 3.0f, 1.0e-4f) << '"' << c.typed << '"';
}

TEST_F (SpindraThroughHost, ReportsItsIdentityNoTailAndNoLatencyAtEveryRate)
{
    auto& instance = plugin->instance();
    EXPECT_EQ (plugin->description().name, productName);
    EXPECT_EQ (plugin->description().manufacturerName, "Velquor");
    EXPECT_EQ (plugin->description().version, "1.1.1");
    EXPECT_TRUE (plugin->description().category.contains ("Modulation")) << plugin->description().category;
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_EQ (instance.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        plugin->prepare (rate, 512);
        EXPECT_EQ (instance.getTailLengthSeconds(), 0.0) << rate;
        EXPECT_EQ (instance.getLatencySamples(), 0) << rate;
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
    // first, through its edit controller (message thread): one step per press either way. (JUCE's
    // host keeps the processor's own changes from its parameter objects on both roads, so whom a
    // step notifies is checked in process.)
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
            EXPECT_EQ (chunkValues (*plugin).at (c.button), 0.0) << "released";
        }
    }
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
        plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->setState (project);
        EXPECT_EQ (mode(), c.storedMode) << "on reopening";

        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            plugin->prepare (rate, 256);
            processBlock (*plugin);
            TestHost::pumpMessages (30);
            EXPECT_EQ (mode(), c.storedMode) << "after preparing at " << rate;
        }
        plugin->setState (project);
        plugin->prepare (44100.0, 256);
        EXPECT_EQ (mode(), c.storedMode) << "after restoring again";

        const auto values = chunkValues (*plugin);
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
        const auto values = chunkValues (*plugin);
        for (const auto& [id, value] : c.expected)
            EXPECT_NEAR (values.at (id), value, 1.0e-4) << id;
    }

    const auto chunk = plugin->pluginChunk();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "/Wide Strings");
}

TEST_F (SpindraThroughHost, StateRoundTripsIntoAFreshInstance)
{
    edit ("Depth", 0.3f);
    edit ("Mode", 1.0f / 3.0f);
    edit ("Mix", 0.42f);
    edit ("Bypass", 0.0f);
    const auto before = chunkValues (*plugin);
    ASSERT_NEAR (before.at ("Depth"), 60.0, 1.0e-4);
    ASSERT_EQ (before.at ("Mode"), 1.0);

    const auto project = plugin->getState();
    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setState (project);
    second->prepare (96000.0, 128);
    EXPECT_EQ (chunkValues (*second), before);
}

// The processor only announces a learnt move; the host hands it back, which moves the parameter.
TEST_F (SpindraThroughHost, ALearntControllerStepsTheModeOncePerPress)
{
    plugin.reset();
    {
        settingsFile().getParentDirectory().createDirectory();
        juce::PropertiesFile settings (settingsFile(), juce::PropertiesFile::Options());
        settings.setValue ("initialized", 1);
        settings.setValue ("6", 64); // slot 6: ModeUp, on the sustain pedal's controller
        ASSERT_TRUE (settings.save());
    }
    plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);
    edit ("Mode", 0.0f);

    const auto pedal = [this] (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, value), 0);
        processBlock (*plugin, midi);
        TestHost::pumpMessages (100);
        processBlock (*plugin);
    };
    const int expected[] = { 1, 1, 2, 2 };
    const int pedalValues[] = { 127, 0, 127, 0 };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        pedal (pedalValues[i]);
        EXPECT_EQ (mode(), expected[i]) << "after pedal value " << pedalValues[i];
    }
}
