// Nembra Crusher as a DAW sees it: loaded from its VST3 bundle through JUCE's VST3 host.
#include "tests/host/HostTestSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
const juce::String productName = "Nembra Crusher";

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velquor")
        .getChildFile (productName)
        .getChildFile (productName + ".settings");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

class CrusherThroughHost : public ::testing::Test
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

    // The text the plug-in shows for the value the host holds now.
    juce::String textNow (const char* id) { return plugin->textAt (param (id), param (id).getValue()); }

    void processSilence (int numSamples = 256, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        plugin->process (audio, midi);
    }

    // The processor's own values, as its chunk carries them.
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
        return xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String ("<no chunk>");
    }

    std::unique_ptr<TestHost::Plugin> plugin;
};

float fourthRootPosition (float hz) // the Sample Rate knob: degree 4 over 44.1 .. 44100 Hz
{
    return (std::pow (hz, 0.25f) - std::pow (44.1f, 0.25f)) / (std::pow (44100.0f, 0.25f) - std::pow (44.1f, 0.25f));
}

//==============================================================================
TEST_F (CrusherThroughHost, ShowsItsNineParametersInTableOrderWithTheirDefaults)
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
        { "Bias", "BIAS", "", 0.0f, "0.000" },
        { "Bits", "Bits", " ", 1.0f, "16" },
        { "Dither", "Dither", " ", 0.0f, "0.00" },
        { "InputFilter", "Filter In", " ", 0.5f, "0" },
        { "OutputFilter", "Filter Out", " ", 0.5f, "0" },
        { "Rate", "Sample Rate", "Hz", 1.0f, "44100" },
        { "Mix", "Mix", "%", 1.0f, "100" },
        { "Bypass", "Effect", " ", 1.0f, "On" },
        { "ULaw", "ULaw", " ", 0.0f, "Off" },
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
        EXPECT_NEAR (actual.defaultValue, expected.defaultNormalised, 1.0e-6f);
        EXPECT_EQ (actual.defaultText, expected.defaultText);
        EXPECT_TRUE (actual.automatable);
    }

    // The Effect parameter is the processor's own; the host's bypass switch is the wrapper's.
    auto* hostBypass = plugin->instance().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_TRUE (plugin->info (*hostBypass).addedByWrapper);
}

TEST_F (CrusherThroughHost, WritesItsTextsAndSnapsToItsSteps)
{
    struct Case
    {
        const char* id;
        float normalised;
        const char* text;
    };
    const Case cases[] = {
        { "Bias", 0.5f, "0.125" },       // cube root: 0.5^3
        { "Bias", 0.75f, "0.422" },      // 0.421875
        { "Bias", 1.0f, "1.000" },
        { "Rate", 0.0f, "44" },          // 44.1 Hz, rounded half away from zero
        { "Rate", 0.25f, "953" },        // 952.6 Hz
        { "Rate", 0.5f, "5305" },        // 5304.5 Hz
        { "Rate", 0.75f, "17568" },      // 17567.9 Hz
        { "Bits", 0.0f, "1" },
        { "Bits", 0.49f, "8" },          // 8.35 bits: whole bits only
        { "Dither", 0.256f, "0.26" },    // steps of 0.01
        { "InputFilter", 0.0f, "-60" },
        { "InputFilter", 0.754f, "30" }, // 30.48 semitones: whole semitones only
        { "OutputFilter", 1.0f, "60" },
        { "Mix", 0.0f, "0" },
        { "Mix", 0.333f, "33" },
        { "Bypass", 0.0f, "Off" },
        { "Bypass", 0.6f, "On" },
        { "ULaw", 1.0f, "On" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (plugin->textAt (param (c.id), c.normalised), c.text) << c.id << " at " << c.normalised;
}

TEST_F (CrusherThroughHost, ReadsTypedValuesClampedToTheirRanges)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float normalised;
        const char* shownAfterwards;
    };
    const Case cases[] = {
        { "Rate", "50000", 1.0f, "44100" },
        { "Rate", "8000", fourthRootPosition (8000.0f), "8000" }, // position 0.5775
        { "Rate", "10", 0.0f, "44" },
        { "Bias", "0.125", 0.5f, "0.125" },
        { "Bias", "-3", 0.0f, "0.000" },
        { "Bits", "20", 1.0f, "16" },
        { "Bits", "0", 0.0f, "1" },
        { "Mix", "150", 1.0f, "100" },
        { "OutputFilter", "-12", 0.4f, "-12" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed " + c.typed);
        const auto value = plugin->valueForText (param (c.id), c.typed);
        EXPECT_NEAR (value, c.normalised, 1.0e-4f);
        EXPECT_EQ (plugin->textAt (param (c.id), value), c.shownAfterwards);
    }
}

TEST_F (CrusherThroughHost, IsTheCrusherItsBuildNamesWithStereoBusesAndMidiInput)
{
    const auto& description = plugin->description();
    EXPECT_EQ (description.name, "Nembra Crusher");
    EXPECT_EQ (description.manufacturerName, "Velquor");
    EXPECT_EQ (description.version, "1.1.2");
    EXPECT_EQ (description.category, "Fx|Distortion");

    auto& instance = plugin->instance();
    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
}

//==============================================================================
// The engine delays its dry path, and with it everything in bypass, by 65 samples at every rate.
// The host must be told, or it plays this track 65 samples late against every other one.
TEST_F (CrusherThroughHost, ReportedLatencyIsTheDelayOfAnImpulseAtEveryRate)
{
    constexpr int expectedLatency = 65;
    constexpr int impulseAt = 700;
    constexpr int blockSize = 256;

    enum class Path { effectOff, mixZero, hostBypass };
    struct Case
    {
        const char* what;
        Path path;
    };
    const Case cases[] = {
        { "Effect Off", Path::effectOff },
        { "Mix 0 with the effect on", Path::mixZero },
        { "the host's bypass", Path::hostBypass },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + c.what);
            load();
            ASSERT_NE (plugin, nullptr);
            if (c.path == Path::effectOff)
                plugin->setNormalised (param ("Bypass"), 0.0f);
            if (c.path == Path::mixZero)
                plugin->setNormalised (param ("Mix"), 0.0f);
            if (c.path == Path::hostBypass)
                plugin->setNormalised (*plugin->instance().getBypassParameter(), 1.0f);

            plugin->prepare (rate, blockSize);
            EXPECT_EQ (plugin->instance().getLatencySamples(), expectedLatency);
            EXPECT_EQ (plugin->instance().getTailLengthSeconds(), 0.0);

            juce::AudioBuffer<float> input (2, (int) rate / 2);
            input.clear();
            plugin->render (input, blockSize); // the changes arrive, the glides settle
            for (int channel = 0; channel < 2; ++channel)
                input.setSample (channel, impulseAt, channel == 0 ? 1.0f : -0.5f);
            const auto output = plugin->render (input, blockSize);

            // The input again, exactly this much later: nothing earlier, nothing else.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const float expected = i >= expectedLatency ? input.getSample (channel, i - expectedLatency) : 0.0f;
                    ASSERT_NEAR (output.getSample (channel, i), expected, 1.0e-6f) << "channel " << channel << ", sample " << i;
                }
        }
}

// Mix 100 at full rate shows the wet path, which the engine places one sample ahead of the dry one.
TEST_F (CrusherThroughHost, WetPathAtFullRateComesOneSampleBeforeTheReportedLatency)
{
    plugin->setNormalised (param ("Bias"), 1.0f); // 16 bits rounding to the nearest step
    plugin->prepare (44100.0, 256);
    juce::AudioBuffer<float> input (2, 22050);
    input.clear();
    plugin->render (input, 256);
    input.setSample (0, 1000, 0.5f);
    input.setSample (1, 1000, 0.5f);
    const auto output = plugin->render (input, 256);

    int loudestAt = 0;
    for (int i = 0; i < output.getNumSamples(); ++i)
        if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, loudestAt)))
            loudestAt = i;
    EXPECT_EQ (loudestAt - 1000, plugin->instance().getLatencySamples() - 1);
    EXPECT_NEAR (output.getSample (0, loudestAt), 0.5f, 1.0e-3f);
}

TEST_F (CrusherThroughHost, OneBitTurnsASineIntoTwoLevels)
{
    plugin->setNormalised (param ("Bits"), 0.0f);
    plugin->prepare (44100.0, 512);
    juce::AudioBuffer<float> input (2, 44100); // 441 Hz, never exactly 0
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (channel, i, (float) (0.8 * std::sin (juce::MathConstants<double>::twoPi * (i + 0.5) / 100.0)));
    const auto output = plugin->render (input, 512);

    // After the cutoff glides have settled, both filters pass every sample: 0 for a positive
    // input, -0.5 (-2 times the 1-bit output gain of 0.25) for a negative one.
    int negatives = 0;
    for (int i = 22050; i < output.getNumSamples(); ++i)
    {
        const float y = output.getSample (0, i);
        ASSERT_TRUE (std::abs (y) < 1.0e-5f || std::abs (y + 0.5f) < 1.0e-5f) << "sample " << i << " is " << y;
        negatives += y < -0.25f ? 1 : 0;
    }
    EXPECT_NEAR (negatives, 22050 / 2, 60);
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
    stream.write (presetName, std::strlen (presetName) + 1);
    stream.writeInt (0);
    for (const float value : values)
        stream.writeFloat (value);
    return stream.getMemoryBlock();
}

// A host chunk is binary XML, or the older stream with its magic; the older stream without the
// magic comes only from preset files (tested in process).
TEST_F (CrusherThroughHost, OlderStreamsSetTheStoredValuesAndLeaveULawAlone)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        std::map<juce::String, double> values;
        std::map<const char*, const char*> texts;
    };
    const std::map<juce::String, double> full { { "Bias", 0.25 }, { "Bits", 8.0 }, { "Dither", 0.5 },
                                                { "InputFilter", -12.0 }, { "OutputFilter", 24.0 },
                                                { "Rate", 8000.0 }, { "Mix", 40.0 }, { "Bypass", 0.0 },
                                                { "ULaw", 1.0 } };
    const Case cases[] = {
        { "with the magic", olderStream (true, "Lo-Fi", { 0.25f, 8.0f, 0.5f, -12.0f, 24.0f, 8000.0f, 40.0f, 0.0f }),
          full, { { "Bits", "8" }, { "Rate", "8000" }, { "Bypass", "Off" } } },
        // The rest reads as 0, which the ranges take to their nearest legal values.
        { "ending after Bias", olderStream (true, "Lo-Fi", { 0.5f }),
          { { "Bias", 0.5 }, { "Bits", 1.0 }, { "Dither", 0.0 }, { "InputFilter", 0.0 }, { "OutputFilter", 0.0 },
            { "Rate", 44.1 }, { "Mix", 0.0 }, { "Bypass", 0.0 }, { "ULaw", 1.0 } },
          { { "Bits", "1" }, { "Rate", "44" }, { "Bypass", "Off" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (44100.0, 256);
        plugin->setNormalised (param ("ULaw"), 1.0f);
        processSilence();

        plugin->setPluginChunk (c.stream);
        processSilence();

        const auto values = chunkValues();
        for (const auto& [id, value] : c.values)
        {
            ASSERT_EQ (values.count (id), 1u) << id;
            EXPECT_NEAR (values.at (id), value, 1.0e-6 * std::max (1.0, value)) << id;
        }
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ (textNow (id), text) << id;
        EXPECT_EQ (chunkPresetName(), "/Lo-Fi");
    }
}

TEST_F (CrusherThroughHost, AnOlderStreamWithoutItsMagicIsNoHostChunk)
{
    plugin->prepare (44100.0, 256);
    processSilence();
    const auto before = chunkValues();
    plugin->setPluginChunk (olderStream (false, "Lo-Fi", { 0.25f, 8.0f, 0.5f, -12.0f, 24.0f, 8000.0f, 40.0f, 0.0f }));
    processSilence();
    EXPECT_EQ (chunkValues(), before);
    EXPECT_EQ (chunkPresetName(), "");
}

TEST_F (CrusherThroughHost, StateRestoresIntoAFreshInstance)
{
    struct Setting
    {
        const char* id;
        const char* typed;
        double value;
        const char* shown;
    };
    const Setting settings[] = {
        { "Bias", "0.3", 0.3, "0.300" },     { "Bits", "6", 6.0, "6" },
        { "Dither", "0.4", 0.4, "0.40" },    { "InputFilter", "7", 7.0, "7" },
        { "OutputFilter", "-5", -5.0, "-5" }, { "Rate", "2500", 2500.0, "2500" },
        { "Mix", "65", 65.0, "65" },          { "Bypass", "0", 0.0, "Off" },
        { "ULaw", "1", 1.0, "On" },
    };
    for (const auto& s : settings)
        plugin->setNormalised (param (s.id), plugin->valueForText (param (s.id), s.typed));
    processSilence();
    const auto saved = plugin->getState();
    const auto before = chunkValues();
    ASSERT_EQ (before.size(), std::size (settings));
    for (const auto& s : settings)
        ASSERT_NEAR (before.at (s.id), s.value, 0.01) << s.id;

    load();
    ASSERT_NE (plugin, nullptr);
    plugin->setState (saved);
    processSilence();
    EXPECT_EQ (chunkValues(), before);
    for (const auto& s : settings)
        EXPECT_EQ (textNow (s.id), s.shown) << s.id;

    // A chunk of another product leaves it as it was.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<DelayParams><PARAM id=\"Mix\" value=\"5\"/></DelayParams>"), foreign);
    plugin->setPluginChunk (foreign);
    processSilence();
    EXPECT_EQ (chunkValues(), before);
}

//==============================================================================
// Slot 7 is Effect, slot 8 ULaw (which has no control to learn from: only its settings key).
TEST_F (CrusherThroughHost, ControllersLearntInTheSettingsMoveEffectAndULaw)
{
    plugin.reset(); // the first instance has marked the settings file as initialised
    {
        juce::PropertiesFile settings (settingsFile(), settingsOptions());
        ASSERT_EQ (settings.getIntValue ("initialized"), 1);
        for (int slot = 0; slot < 9; ++slot)
            EXPECT_EQ (settings.getIntValue (juce::String (slot), -99), -1) << "slot " << slot;
        EXPECT_FALSE (settings.containsKey ("9")) << "nine parameters, nine slots";
        settings.setValue ("7", 20);
        settings.setValue ("8", 21);
        ASSERT_TRUE (settings.save());
    }

    load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);

    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        double bypass, ulaw;
    };
    const Case cases[] = {
        { "controller 21 at 127 turns ULaw on", juce::MidiMessage::controllerEvent (3, 21, 127), 1.0, 1.0 },
        { "controller 20 at 0 turns the effect off", juce::MidiMessage::controllerEvent (16, 20, 0), 0.0, 1.0 },
        { "a note numbered 21 changes nothing", juce::MidiMessage::noteOn (3, 21, (juce::uint8) 100), 0.0, 1.0 },
        { "an unlearnt controller changes nothing", juce::MidiMessage::controllerEvent (1, 22, 0), 0.0, 1.0 },
        { "controller 20 at 100 turns the effect on", juce::MidiMessage::controllerEvent (1, 20, 100), 1.0, 1.0 },
        { "controller 21 at 10 turns ULaw off", juce::MidiMessage::controllerEvent (1, 21, 10), 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 10);
        processSilence (256, midi);
        TestHost::pumpMessages (100); // the host hands the announced change back on its timer
        processSilence();

        const auto values = chunkValues();
        EXPECT_NEAR (values.at ("Bypass"), c.bypass, 1.0e-6);
        EXPECT_NEAR (values.at ("ULaw"), c.ulaw, 1.0e-6);
        EXPECT_NEAR (values.at ("Mix"), 100.0, 1.0e-6) << "a parameter learnt to nothing";
    }

    plugin.reset();
    juce::PropertiesFile settings (settingsFile(), settingsOptions());
    EXPECT_EQ (settings.getIntValue ("7"), 20);
    EXPECT_EQ (settings.getIntValue ("8"), 21);
}
} // namespace
