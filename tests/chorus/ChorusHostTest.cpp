// Nembra Chorus as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host, its
// settings file written and read on disk under the test's own HOME.
#include "tests/host/ProductChecks.h"

#include <cmath>
#include <map>

namespace
{
const juce::String productName = "Nembra Chorus";

juce::File settingsFile() { return TestHost::settingsFileOf (productName); }
juce::PropertiesFile::Options settingsOptions() { return TestHost::settingsFileOptions(); }

float cubeRootPosition (float value, float end) { return std::cbrt (value) / std::cbrt (end); }

class ChorusThroughHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFile().getParentDirectory().deleteRecursively();
        load();
    }

    void load()
    {
        plugin.reset();
        const auto bundle = TestHost::bundleFor (productName);
        ASSERT_TRUE (bundle.exists()) << productName << " is not among the built bundles";
        plugin = TestHost::loadOrFail (bundle);
        ASSERT_NE (plugin, nullptr);
    }

    juce::AudioProcessorParameter& param (const char* id)
    {
        auto* p = plugin->parameter (id);
        EXPECT_NE (p, nullptr) << id;
        static juce::AudioParameterFloat missing { juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f };
        return p != nullptr ? *p : missing;
    }

    void processBlock (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        plugin->process (audio, midi);
    }

    // The processor's own values and preset name, as its chunk carries them.
    std::map<juce::String, double> chunkValues()
    {
        std::map<juce::String, double> values;
        const auto chunk = plugin->pluginChunk();
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
            for (auto* p : xml->getChildWithTagNameIterator ("PARAM"))
                values[p->getStringAttribute ("id")] = p->getDoubleAttribute ("value");
        return values;
    }

    juce::String chunkPresetName()
    {
        const auto chunk = plugin->pluginChunk();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        return xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String ("(no chunk)");
    }

    std::unique_ptr<TestHost::Plugin> plugin;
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
    struct Case
    {
        const char* id;
        float normalised;
        const char* text;
    };
    const Case cases[] = {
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
    };
    for (const auto& c : cases)
        EXPECT_EQ (plugin->textAt (param (c.id), c.normalised), c.text) << c.id << " at " << c.normalised;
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
        processBlock();
        EXPECT_NEAR (chunkValues().at (c.id), c.plain, 1.0e-5) << c.id << " at " << c.normalised;
    }
}

TEST_F (ChorusThroughHost, ReadsTypedValuesClampedToTheRange)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float normalised;
        const char* shownAfterwards;
        double plain;
    };
    const Case cases[] = {
        { "Time", "30", 1.0f, "25.00", 25.0 },
        { "Time", "3.125", 0.5f, "3.12", 3.125 },
        { "Time", "-1", 0.0f, "0.00", 0.0 },
        { "Rate", "0.41", cubeRootPosition (0.41f, 10.0f), "0.41", 0.41 },
        { "Feedback", "-100", 0.0f, "-100", -100.0 },
        { "Feedback", "100", 1.0f, "100", 100.0 },
        { "Depth", "150", 1.0f, "100", 100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed " + c.typed);
        auto& p = param (c.id);
        const auto value = plugin->valueForText (p, c.typed);
        EXPECT_NEAR (value, c.normalised, 1.0e-4f);
        EXPECT_EQ (plugin->textAt (p, value), c.shownAfterwards);
        plugin->setNormalised (p, value);
        processBlock();
        EXPECT_NEAR (chunkValues().at (c.id), c.plain, 1.0e-4);
    }
}

TEST_F (ChorusThroughHost, ReportsItsIdentityBusesNoLatencyAndNoTailAtEveryRate)
{
    auto& instance = plugin->instance();
    EXPECT_EQ (plugin->description().name, "Nembra Chorus");
    EXPECT_EQ (plugin->description().manufacturerName, "Velquor");
    EXPECT_EQ (plugin->description().version, "1.1.1");
    EXPECT_EQ (plugin->description().category, "Fx|Modulation");
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);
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
// The wet signal of an impulse arrives after Time, in samples of whatever rate the host runs:
// the rate reaches the engine through the processor's prepare.
TEST_F (ChorusThroughHost, AnImpulseComesBackAfterTimeAtEveryRateAndPassesUntouchedWithTheEffectOff)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        load();
        ASSERT_NE (plugin, nullptr);
        plugin->setNormalised (param ("Time"), plugin->valueForText (param ("Time"), "10"));
        plugin->setNormalised (param ("Depth"), 0.0f);
        plugin->setNormalised (param ("Feedback"), 0.5f);
        plugin->setNormalised (param ("Mix"), 1.0f);
        plugin->prepare (rate, 512);

        // The delay glides up from 0 after a prepare: let it settle on silence first.
        juce::AudioBuffer<float> silence (2, (int) (rate * 0.3));
        silence.clear();
        plugin->render (silence, 512);

        juce::AudioBuffer<float> impulse (2, (int) (rate * 0.05));
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, 1.0f);
        const auto wet = plugin->render (impulse, 512);
        for (int channel = 0; channel < 2; ++channel)
        {
            int loudest = 0;
            for (int i = 0; i < wet.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (wet.getSample (channel, i)));
                if (std::abs (wet.getSample (channel, i)) > std::abs (wet.getSample (channel, loudest)))
                    loudest = i;
            }
            EXPECT_NEAR (loudest / rate, 0.010, 0.0005) << "channel " << channel;
        }

        plugin->setNormalised (param ("Bypass"), 0.0f);
        juce::AudioBuffer<float> noise (2, 2048);
        juce::Random random (7);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        const auto passed = plugin->render (noise, 256);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                ASSERT_EQ (passed.getSample (channel, i), noise.getSample (channel, i)) << "sample " << i;
    }
}

//==============================================================================
juce::MemoryBlock olderStream (bool withMagic, const char* presetName, std::initializer_list<float> values)
{
    juce::MemoryOutputStream stream;
    if (withMagic)
    {
        stream.write ("Vqlr", 4);
        stream.writeInt (7);
    }
    stream.write ("Factory", 8); // with its zero byte
    stream.write (presetName, strlen (presetName) + 1);
    stream.writeInt (0);
    for (const float value : values)
        stream.writeFloat (value);
    return stream.getMemoryBlock();
}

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
        { "with the magic", olderStream (true, "Slow Wide", { 12.5f, 2.0f, 40.0f, -30.0f, 80.0f, 1.0f, 0.0f }),
          seven, "Off", "On", "/Slow Wide" },
        // From a host only a chunk with the magic is an older stream (preset files are read
        // without it); anything else that is no binary XML is ignored.
        { "without the magic", olderStream (false, "Slow Wide", { 12.5f, 2.0f, 40.0f, -30.0f, 80.0f, 1.0f, 0.0f }),
          { { "Time", 2.96 }, { "Rate", 0.41 }, { "Depth", 60.0 }, { "Feedback", 0.0 }, { "Mix", 50.0 },
            { "Bypass", 1.0 }, { "Stereo", 1.0 } },
          "On", "On", "" },
        { "ending after the fifth value", olderStream (true, "Short", { 12.5f, 2.0f, 40.0f, -30.0f, 80.0f }),
          { { "Time", 12.5 }, { "Rate", 2.0 }, { "Depth", 40.0 }, { "Feedback", -30.0 }, { "Mix", 80.0 },
            { "Bypass", 0.0 }, { "Stereo", 0.0 } },
          "Off", "Off", "/Short" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        load();
        ASSERT_NE (plugin, nullptr);
        plugin->setPluginChunk (c.stream);
        processBlock();

        const auto values = chunkValues();
        for (const auto& [id, value] : c.values)
            EXPECT_NEAR (values.at (id), value, 1.0e-4) << id;
        // The on/off parameters' range is 0..1: the plain value is the normalised one.
        EXPECT_EQ (plugin->textAt (param ("Stereo"), (float) values.at ("Stereo")), c.stereoText);
        EXPECT_EQ (plugin->textAt (param ("Bypass"), (float) values.at ("Bypass")), c.effectText);
        EXPECT_EQ (chunkPresetName(), c.presetName);
    }
}

TEST_F (ChorusThroughHost, StateRoundTripsIntoAFreshInstance)
{
    plugin->setPluginChunk (olderStream (true, "Kept", { 20.0f, 6.0f, 10.0f, 90.0f, 30.0f, 1.0f, 1.0f }));
    plugin->setNormalised (param ("Stereo"), 0.0f);
    plugin->setNormalised (param ("Bypass"), 0.0f);
    plugin->setNormalised (param ("Rate"), 0.2f);
    processBlock();
    const auto values = chunkValues();
    ASSERT_EQ (values.size(), 7u);
    ASSERT_NEAR (values.at ("Rate"), 10.0 * 0.2 * 0.2 * 0.2, 1.0e-5);
    const auto state = plugin->getState();

    load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (chunkValues(), values) << "a fresh instance already holds them";
    plugin->setState (state);
    processBlock();
    EXPECT_EQ (chunkValues(), values);
    EXPECT_EQ (chunkPresetName(), "/Kept");
}

//==============================================================================
TEST_F (ChorusThroughHost, FirstInstanceWritesSevenUnassignedSlots)
{
    plugin.reset();
    ASSERT_TRUE (settingsFile().existsAsFile());
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    EXPECT_EQ (settings.getIntValue ("initialized"), 1);
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ (settings.getIntValue (juce::String (slot), -99), -1) << slot;
    EXPECT_FALSE (settings.containsKey ("7"));
}

// The processor only announces a learnt move; the host hands it back as an edit, which moves the
// parameter (see tests/state).
TEST_F (ChorusThroughHost, StereoAndEffectFollowTheirLearntControllers)
{
    plugin.reset();
    {
        settingsFile().getParentDirectory().createDirectory();
        juce::PropertiesFile settings (settingsFile(), settingsOptions());
        settings.setValue ("initialized", 1);
        settings.setValue ("5", 20); // Stereo
        settings.setValue ("6", 21); // Bypass, shown as Effect
        ASSERT_TRUE (settings.save());
    }
    load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);

    struct Step
    {
        const char* what;
        juce::MidiMessage message;
        double stereo, bypass;
    };
    const Step steps[] = {
        { "controller 20 at 0 on channel 1", juce::MidiMessage::controllerEvent (1, 20, 0), 0.0, 1.0 },
        { "controller 21 at 0 on channel 16", juce::MidiMessage::controllerEvent (16, 21, 0), 0.0, 0.0 },
        { "controller 20 at 64: past the middle, on", juce::MidiMessage::controllerEvent (3, 20, 64), 1.0, 0.0 },
        { "controller 21 at 127", juce::MidiMessage::controllerEvent (3, 21, 127), 1.0, 1.0 },
        { "controller 20 at 63: below the middle, off", juce::MidiMessage::controllerEvent (3, 20, 63), 0.0, 1.0 },
        { "a note numbered 21 changes nothing", juce::MidiMessage::noteOn (3, 21, (juce::uint8) 0), 0.0, 1.0 },
    };
    const auto before = chunkValues();
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        juce::MidiBuffer midi;
        midi.addEvent (step.message, 10);
        processBlock (midi);
        TestHost::pumpMessages (100); // the host hands output changes back on its timer
        processBlock();

        const auto values = chunkValues();
        EXPECT_NEAR (values.at ("Stereo"), step.stereo, 1.0e-6);
        EXPECT_NEAR (values.at ("Bypass"), step.bypass, 1.0e-6);
        EXPECT_NEAR (values.at ("Mix"), before.at ("Mix"), 1.0e-6) << "a parameter learnt to nothing";
    }

    plugin.reset();
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    EXPECT_EQ (settings.getIntValue ("5"), 20);
    EXPECT_EQ (settings.getIntValue ("6"), 21);
}
} // namespace
