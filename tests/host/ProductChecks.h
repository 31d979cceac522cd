#pragma once
// What the host-level tests of several products share (and the battery and the real-time tests):
// checks of what the host lists and reads, the product's settings file on disk (under the test's
// own HOME), the values a chunk carries, an older stream as a chunk, test signals and pictures.
#include "tests/host/HostTestSession.h"
#include "tests/host/TempoHead.h"
#include "framework/processor/tests/Eventually.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

// How a wait's failure text shows JUCE's colours and rectangles.
namespace juce
{
inline void PrintTo (const Colour& colour, std::ostream* out) { *out << colour.toDisplayString (true); }
template <typename Value>
void PrintTo (const Rectangle<Value>& rectangle, std::ostream* out) { *out << rectangle.toString(); }
} // namespace juce

namespace TestHost
{
//==============================================================================
// The parameter of this ID; a stand-in, and a failed test, where the plug-in has none.
inline juce::AudioProcessorParameter& parameterOrStandIn (const Plugin& plugin, const char* id)
{
    auto* parameter = plugin.parameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    static juce::AudioParameterFloat missing { juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f };
    return parameter != nullptr ? *parameter : missing;
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    float defaultNormalised;
    const char* defaultText;
};

// The processor's parameters, in this order and no others, each automatable, with these names,
// unit labels and defaults; the host's bypass switch is JUCE's wrapper's own, not one of them.
inline void expectParameterTable (Plugin& plugin, const std::vector<ExpectedParameter>& table,
                                  float defaultTolerance = 1.0e-4f)
{
    const auto parameters = plugin.parameters();
    ASSERT_EQ (parameters.size(), table.size());
    auto* hostBypass = plugin.instance().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_TRUE (plugin.info (*hostBypass).addedByWrapper);

    auto actual = parameters.begin();
    for (const auto& expected : table)
    {
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (actual->vst3Id, vst3ParamIdFor (expected.id));
        EXPECT_EQ (actual->name, expected.name);
        EXPECT_EQ (actual->label, expected.label);
        EXPECT_NEAR (actual->defaultValue, expected.defaultNormalised, defaultTolerance);
        EXPECT_EQ (actual->defaultText, expected.defaultText);
        EXPECT_TRUE (actual->automatable);
        ++actual;
    }
}

// The plug-in's own text for a normalised value.
struct TextAt
{
    const char* id;
    float normalised;
    const char* text;
};

inline void expectTextsAt (Plugin& plugin, const std::vector<TextAt>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (plugin.textAt (parameterOrStandIn (plugin, c.id), c.normalised), c.text) << c.id << " at " << c.normalised;
}

// What the plug-in reads from a typed text (normalised), and the text it shows for that value.
struct TypedValue
{
    const char* id;
    const char* typed;
    float normalised;
    const char* shownAfterwards;
};

inline void expectReadsTyped (Plugin& plugin, const TypedValue& c)
{
    auto& parameter = parameterOrStandIn (plugin, c.id);
    const auto value = plugin.valueForText (parameter, c.typed);
    EXPECT_NEAR (value, c.normalised, 1.0e-4f) << c.id << " typed \"" << c.typed << '"';
    EXPECT_EQ (plugin.textAt (parameter, value), c.shownAfterwards) << c.id << " typed \"" << c.typed << '"';
}

inline void expectReadsTyped (Plugin& plugin, const std::vector<TypedValue>& cases)
{
    for (const auto& c : cases)
        expectReadsTyped (plugin, c);
}

// Only the text shown for what the plug-in reads from a typed one.
struct TypedText
{
    const char* id;
    const char* typed;
    const char* shownAfterwards;
};

inline void expectShowsTypedAs (Plugin& plugin, const std::vector<TypedText>& cases)
{
    for (const auto& c : cases)
    {
        auto& parameter = parameterOrStandIn (plugin, c.id);
        EXPECT_EQ (plugin.textAt (parameter, plugin.valueForText (parameter, c.typed)), c.shownAfterwards)
            << c.id << " typed \"" << c.typed << '"';
    }
}

//==============================================================================
// Listed under this name by the maker; one stereo bus each way, MIDI in, none out.
inline void expectStereoEffectWithMidiInput (Plugin& plugin, const juce::String& productName)
{
    EXPECT_EQ (plugin.description().name, productName);
    EXPECT_EQ (plugin.description().manufacturerName, "Velquor");
    auto& instance = plugin.instance();
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

// The host comes to hold this latency: one the plug-in announces in its prepareToPlay reaches the
// host with a restart message, on the message loop.
inline ::testing::AssertionResult hostHoldsLatency (Plugin& plugin, int expected)
{
    return nembra_test::eventually ([&] (nembra_test::Look& look)
                                    { look.equal (plugin.instance().getLatencySamples(), expected) << "the latency the host reads"; });
}

// What the host reads after preparing at each rate: no tail, and this latency where one is given.
inline void expectNoTailAt (Plugin& plugin, std::initializer_list<double> rates, std::optional<int> latency = std::nullopt)
{
    for (const double rate : rates)
    {
        plugin.prepare (rate, 512);
        EXPECT_EQ (plugin.instance().getTailLengthSeconds(), 0.0) << rate << " Hz";
        if (latency)
        {
            EXPECT_TRUE (hostHoldsLatency (plugin, *latency)) << rate << " Hz";
        }
    }
}

//==============================================================================
// <user application data>/Velquor/<product>/<product>.settings
inline juce::File settingsFileOf (const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velquor")
        .getChildFile (productName)
        .getChildFile (productName + ".settings");
}

inline juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// No settings file, nor its folder: the next instance is the product's first.
inline void forgetSettings (const juce::String& productName) { settingsFileOf (productName).getParentDirectory().deleteRecursively(); }

// A MIDI-learn slot (the parameter's place in the table) and the controller it follows.
struct Learnt
{
    int slot;
    int controller;
};

// The settings file with these slots learnt ("initialized" 1), as the editor's menu leaves them;
// whatever else the file holds stays.
inline ::testing::AssertionResult learnInSettings (const juce::String& productName, const std::vector<Learnt>& learnt)
{
    const auto file = settingsFileOf (productName);
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, settingsFileOptions());
    settings.setValue ("initialized", 1);
    for (const auto& [slot, controller] : learnt)
        settings.setValue (juce::String (slot), controller);
    if (! settings.save())
        return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
    return ::testing::AssertionSuccess();
}

// What the first instance leaves: a settings file marked initialised, with each of the product's
// slots unassigned (-1), and no slot beyond them.
inline void expectFirstRunSettings (const juce::String& productName, int slots)
{
    ASSERT_TRUE (settingsFileOf (productName).existsAsFile());
    juce::PropertiesFile settings (settingsFileOf (productName), settingsFileOptions());
    ASSERT_EQ (settings.getIntValue ("initialized"), 1);
    for (int slot = 0; slot < slots; ++slot)
        EXPECT_EQ (settings.getIntValue (juce::String (slot), -99), -1) << "slot " << slot;
    EXPECT_FALSE (settings.containsKey (juce::String (slots))) << slots << " parameters, " << slots << " slots";
}

// The settings file replaced whole by these keys, as another instance or an earlier session left
// it. A slot stored as -2 is armed: the next instance to read it learns the next controller there.
inline ::testing::AssertionResult replaceSettings (const juce::String& productName,
                                                   const std::map<juce::String, juce::String>& values)
{
    const auto file = settingsFileOf (productName);
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, settingsFileOptions());
    for (const auto& [key, value] : values)
        settings.setValue (key, value);
    if (! settings.save())
        return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
    return ::testing::AssertionSuccess();
}

// One key of the settings file as it is on disk now; nothing when the file lacks it.
inline std::optional<juce::String> settingOnDisk (const juce::String& productName, const juce::String& key)
{
    juce::PropertiesFile settings (settingsFileOf (productName), settingsFileOptions());
    if (! settings.containsKey (key))
        return std::nullopt;
    return settings.getValue (key);
}

// The assignments are in the settings file still (after the instances are gone).
inline void expectLearntInSettings (const juce::String& productName, const std::vector<Learnt>& learnt)
{
    juce::PropertiesFile settings (settingsFileOf (productName), settingsFileOptions());
    for (const auto& [slot, controller] : learnt)
        EXPECT_EQ (settings.getIntValue (juce::String (slot)), controller) << "slot " << slot << " survives the instance";
}

//==============================================================================
// The values a state's XML holds, PARAM id to value.
inline std::map<juce::String, double> paramValuesOf (const juce::XmlElement& xml)
{
    std::map<juce::String, double> values;
    for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

// The processor's own values, PARAM id to value, as its chunk carries them (none when the chunk
// is no binary XML).
inline std::map<juce::String, double> chunkValuesOf (Plugin& plugin)
{
    const auto chunk = plugin.pluginChunk();
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
        return paramValuesOf (*xml);
    return {};
}

// Each expected value in the actual ones, within the tolerance; a missing ID fails.
inline void expectValuesNear (const std::map<juce::String, double>& actual, const std::map<juce::String, double>& expected,
                              double tolerance)
{
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        if (found == actual.end())
            ADD_FAILURE() << id << " is missing";
        else
            EXPECT_NEAR (found->second, value, tolerance) << id;
    }
}

// The preset name the processor's chunk carries ("<no chunk>" when it is no binary XML).
inline juce::String chunkPresetNameOf (Plugin& plugin)
{
    const auto chunk = plugin.pluginChunk();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    return xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String ("<no chunk>");
}

// An older binary state: the magic "Vqlr" and a version (unless left out), two zero-ended
// strings (the bank, "Factory", then the preset's name), an int, then the values as floats in the
// product's own order.
inline juce::MemoryBlock olderStream (bool withMagic, int version, const char* presetName, std::initializer_list<float> values)
{
    juce::MemoryOutputStream stream;
    if (withMagic)
    {
        stream.write ("Vqlr", 4);
        stream.writeInt (version);
    }
    stream.write ("Factory", 8); // with its zero byte
    stream.write (presetName, std::strlen (presetName) + 1);
    stream.writeInt (0);
    for (const float value : values)
        stream.writeFloat (value);
    return stream.getMemoryBlock();
}

//==============================================================================
// Stereo silence of this length through the plug-in, block by block: the host's edits arrive
// and the glides settle.
inline void renderSilence (Plugin& plugin, int numSamples, int blockSize)
{
    juce::AudioBuffer<float> silence (2, numSamples);
    silence.clear();
    plugin.render (silence, blockSize);
}

// Stereo input of this length, silent but for one sample of each channel at `at`.
inline juce::AudioBuffer<float> stereoImpulse (int numSamples, int at, float left = 1.0f, float right = 1.0f)
{
    juce::AudioBuffer<float> impulse (2, numSamples);
    impulse.clear();
    impulse.setSample (0, at, left);
    impulse.setSample (1, at, right);
    return impulse;
}

// Stereo noise, uniform in -1..1, the left channel drawn first.
inline juce::AudioBuffer<float> stereoNoise (int numSamples, juce::Random& random)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
    return noise;
}

inline ::testing::AssertionResult allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                return ::testing::AssertionFailure() << "channel " << channel << ", sample " << i << " is " << audio.getSample (channel, i);
    return ::testing::AssertionSuccess();
}

// Where a channel is loudest (the first such sample).
inline int loudestSampleOf (const juce::AudioBuffer<float>& audio, int channel)
{
    int loudest = 0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (channel, i)) > std::abs (audio.getSample (channel, loudest)))
            loudest = i;
    return loudest;
}

// The first sample of a channel louder than this level; -1 for none.
inline int firstSampleAbove (const juce::AudioBuffer<float>& audio, int channel, float level)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (channel, i)) > level)
            return i;
    return -1;
}

// Where an echo starts: the first output sample after the input impulse (at sample 0) that
// reaches a tenth of the loudest one; -1 for none.
inline int onsetOfEcho (const juce::AudioBuffer<float>& output)
{
    float loudest = 0.0f;
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 1; i < output.getNumSamples(); ++i)
            loudest = std::max (loudest, std::abs (output.getSample (channel, i)));
    if (loudest <= 1.0e-4f)
        return -1;

    for (int i = 1; i < output.getNumSamples(); ++i)
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            if (std::abs (output.getSample (channel, i)) >= 0.1f * loudest)
                return i;
    return -1;
}

// How many colours an image shows, sampled every `step` pixels each way.
inline size_t coloursIn (const juce::Image& image, int step)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += step)
        for (int x = 0; x < image.getWidth(); x += step)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}

//==============================================================================
// The part of a grab of the whole editor that these base bounds of the 1200-wide canvas cover, at
// the grab's scale (nothing from an invalid grab).
inline juce::Image editorRegion (const juce::Image& image, juce::Rectangle<double> baseBounds)
{
    if (! image.isValid())
        return {};
    const double scale = image.getWidth() / 1200.0;
    return image.getClippedImage (baseBounds.transformedBy (juce::AffineTransform::scale ((float) scale)).toNearestInt());
}

//==============================================================================
// Grabs the editor's window until every expectation `check` makes of one grab holds
// (nembra_test::eventually: the plug-in paints on its own message loop, after an open, a resize or
// a change its timer shows); `lastGrab`, where given, gets the grab the last look made.
inline ::testing::AssertionResult grabUntil (HostedEditor& editor,
                                             const std::function<void (const juce::Image&, nembra_test::Look&)>& check,
                                             juce::Image* lastGrab = nullptr, int patienceMs = nembra_test::eventualPatienceMs)
{
    return nembra_test::eventually ([&] (nembra_test::Look& look)
    {
        const auto image = editor.grab();
        if (lastGrab != nullptr)
            *lastGrab = image;
        if (! image.isValid())
            look.that (false) << "no window to grab";
        else
            check (image, look);
    }, patienceMs, 20);
}

// How long the plug-in plays on once 0.5 s of full-scale stereo noise stops, at the settings it
// holds: samples from the end of the noise to the last output sample above -80 dBFS, listening
// for `listenSamples` of silence, block by block through the host.
inline int ringAfterNoise (Plugin& plugin, int listenSamples, int blockSize = 512)
{
    juce::Random random (2027);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const int noiseSamples = (int) (plugin.instance().getSampleRate() * 0.5);
    for (int done = 0; done < noiseSamples; done += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        plugin.process (block, midi);
    }

    int lastLoud = -1;
    for (int done = 0; done < listenSamples; done += blockSize)
    {
        block.clear();
        plugin.process (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (std::abs (block.getSample (channel, i)) > 1.0e-4f)
                    lastLoud = done + i;
    }
    return lastLoud + 1;
}

// Settings for a tail check: typed into the host's fields, as the plug-in reads the texts.
struct TailSettings
{
    const char* what;
    std::vector<std::pair<const char*, const char*>> typed;
    bool closeToTheRing; // the reported tail stays within a few times what is measured
};

// At each rate, the tail the host reads at these settings (on a fresh instance) covers what the
// plug-in plays once its input stops (listening well past the reported tail), and where asked is
// not far above it: at most three times the ring and a block.
inline void expectTailCoversTheRing (Plugin& plugin, std::initializer_list<double> rates, const TailSettings& setting)
{
    constexpr int blockSize = 512;
    for (const double rate : rates)
    {
        SCOPED_TRACE (juce::String (setting.what) + " at " + juce::String (rate) + " Hz");
        plugin.prepare (rate, blockSize);
        for (const auto& [id, text] : setting.typed)
        {
            auto& parameter = parameterOrStandIn (plugin, id);
            plugin.setNormalised (parameter, plugin.valueForText (parameter, text));
        }
        renderSilence (plugin, blockSize, blockSize); // the edits arrive with a block

        const double reported = plugin.instance().getTailLengthSeconds() * rate;
        const int listen = (int) std::min (reported * 1.25 + rate, 200.0 * rate);
        const int ring = ringAfterNoise (plugin, listen, blockSize);
        EXPECT_GT (ring, 0) << "nothing rings at all: the check would prove nothing";
        EXPECT_GE (reported, (double) ring) << "reported " << reported << " samples, rings for " << ring;
        if (setting.closeToTheRing)
        {
            EXPECT_LE (reported, 3.0 * ring + blockSize) << "reported " << reported << " samples, rings for " << ring;
        }
    }
}

} // namespace TestHost
