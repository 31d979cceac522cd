// What every built plug-in must do for a DAW, whatever the product: one test per bundle.
#include "tests/host/ProductChecks.h"
#include "framework/controls/tests/SamePixels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
using controls_test::samePixels;

class EveryBundle : public ::testing::TestWithParam<TestHost::Bundle>
{
};

// The processor's own plain value of this parameter, as its chunk carries it; NaN when the chunk
// has none.
double chunkValueOf (TestHost::Plugin& plugin, juce::AudioProcessorParameter& parameter)
{
    const auto id = plugin.info (parameter).vst3Id;
    for (const auto& [paramId, value] : TestHost::chunkValuesOf (plugin))
        if (TestHost::vst3ParamIdFor (paramId) == id)
            return value;
    return std::numeric_limits<double>::quiet_NaN();
}

void processSilence (TestHost::Plugin& plugin, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> audio (2, 256);
    audio.clear();
    plugin.process (audio, midi);
}

// A key of the product's settings file, as an earlier session left it (no instance may be alive:
// each writes its own copy back when it goes).
::testing::AssertionResult setInSettings (const juce::String& productName, const juce::String& key, const juce::String& value)
{
    const auto file = TestHost::settingsFileOf (productName);
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, TestHost::settingsFileOptions());
    settings.setValue (key, value);
    if (! settings.save())
        return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();
    return ::testing::AssertionSuccess();
}

// The user's preset folder of the product (in the test's private HOME).
juce::File userPresetFolderOf (const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Velquor")
        .getChildFile (productName)
        .getChildFile ("User Presets");
}

TEST_P (EveryBundle, LoadsUnderItsProductNameAndTheMakersName)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().name, GetParam().productName);
    EXPECT_EQ (plugin->description().manufacturerName, "Velquor");
    EXPECT_EQ (plugin->description().pluginFormatName, "VST3");
    EXPECT_TRUE (plugin->instance().acceptsMidi());
    EXPECT_TRUE (plugin->instance().hasEditor());
}

TEST_P (EveryBundle, ProcessesNoiseAtSeveralRatesAndBlockSizesIntoFiniteAudio)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = { { 44100.0, 512 }, { 48000.0, 64 }, { 96000.0, 1000 }, { 22050.0, 1 } };

    juce::Random random (7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        plugin->prepare (c.sampleRate, c.blockSize);

        const auto input = TestHost::stereoNoise (c.blockSize == 1 ? 2000 : (int) c.sampleRate / 2, random);
        const auto output = plugin->render (input, c.blockSize);
        ASSERT_TRUE (TestHost::allFinite (output));
        EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.0f) << "nothing came out";
        plugin->release();
    }
}

TEST_P (EveryBundle, RestoresItsOwnHostStateIntoAFreshInstance)
{
    auto first = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (first, nullptr);

    // Move every parameter of the processor away from its default.
    const auto parameters = first->processorParameters();
    ASSERT_FALSE (parameters.empty());
    for (auto* parameter : parameters)
        first->setNormalised (*parameter, parameter->getDefaultValue() > 0.5f ? 0.25f : 0.75f);

    const auto state = first->getState();
    ASSERT_GT (state.getSize(), 0u);

    auto second = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (second, nullptr);
    second->setState (state);

    const auto restoredParameters = second->processorParameters();
    ASSERT_EQ (restoredParameters.size(), parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto& original = *parameters[i];
        auto& restored = *restoredParameters[i];
        EXPECT_EQ (second->textAt (restored, restored.getValue()), first->textAt (original, original.getValue()))
            << original.getName (100);
    }
    EXPECT_EQ (second->pluginChunk(), first->pluginChunk());
}

TEST_P (EveryBundle, OpensItsEditorTwiceAndThePixelsComeFromThePlugIn)
{
    NEMBRA_NEEDS_X_DISPLAY();

    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 512);

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening == 0 ? "first opening" : "second opening");
        auto editor = plugin->openEditor();
        ASSERT_NE (editor, nullptr);
        const auto bounds = editor->bounds();
        EXPECT_GT (bounds.getWidth(), 100);
        EXPECT_GT (bounds.getHeight(), 100);

        // Once the plug-in has painted. The host's wrapper paints nothing of its own: the colours
        // are the plug-in's drawing.
        juce::Image image;
        EXPECT_TRUE (TestHost::grabUntil (*editor, [&bounds] (const juce::Image& shown, nembra_test::Look& look)
        {
            look.equal (shown.getBounds(), bounds.withZeroOrigin()) << "the grab's size";
            const auto colours = TestHost::coloursIn (shown, 3);
            look.that (colours > 20u) << "the window looks blank: " << colours << " colours";
        }, &image));

        if (opening == 0)
            TestHost::writeArtefact (image, TestHost::testNameOf ({ GetParam(), 0 }) + "-hosted-editor.png");
    }
}

// Slot 0 (the first parameter in every product) learnt to controller 74 in the settings file. The
// controller moves the parameter in the very block that carries it, with no message loop and no
// later block in between: whether the host's transport plays or not (JUCE's wrapper drops the host's
// echo of a plug-in's own change while it plays) and whether the host bypasses the plug-in or not,
// at more than one rate.
TEST_P (EveryBundle, LearntControllerMovesItsParameterInItsOwnBlockPlayingOrNotBypassedOrNot)
{
    const auto& productName = GetParam().productName;
    TestHost::forgetSettings (productName);
    ASSERT_TRUE (TestHost::learnInSettings (productName, { { 0, 74 } }));

    // Where the parameter goes when the host itself sets it to its ends.
    double top = 0.0, bottom = 0.0;
    {
        auto reference = TestHost::loadOrFail (GetParam().bundle);
        ASSERT_NE (reference, nullptr);
        reference->prepare (44100.0, 256);
        auto& first = *reference->processorParameters().front();
        reference->setNormalised (first, 1.0f);
        processSilence (*reference);
        top = chunkValueOf (*reference, first);
        reference->setNormalised (first, 0.0f);
        processSilence (*reference);
        bottom = chunkValueOf (*reference, first);
        ASSERT_NE (top, bottom);
    }

    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    auto& first = *plugin->processorParameters().front();
    auto& hostBypass = *plugin->instance().getBypassParameter();

    struct Case
    {
        const char* what;
        bool playing;
        bool bypassed;
    };
    const Case cases[] = {
        { "transport playing", true, false },
        { "transport stopped", false, false },
        { "transport playing, bypassed by the host", true, true },
        { "transport stopped, bypassed by the host", false, true },
    };

    TestHost::TempoHead playing (120.0, true), stopped (120.0, false);
    int controllerValue = 127;
    for (const double rate : { 44100.0, 96000.0 })
    {
        plugin->prepare (rate, 256);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (rate) + " Hz");
            // The host puts the parameter at the other end first.
            plugin->setPlayHead (c.playing ? &playing : &stopped);
            plugin->setNormalised (hostBypass, c.bypassed ? 1.0f : 0.0f);
            plugin->setNormalised (first, controllerValue == 127 ? 0.0f : 1.0f);
            processSilence (*plugin);
            ASSERT_DOUBLE_EQ (chunkValueOf (*plugin, first), controllerValue == 127 ? bottom : top);

            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, controllerValue), 100);
            processSilence (*plugin, midi);
            EXPECT_DOUBLE_EQ (chunkValueOf (*plugin, first), controllerValue == 127 ? top : bottom)
                << "controller 74 at " << controllerValue;
            controllerValue = 127 - controllerValue;
        }
    }
    plugin->setPlayHead (nullptr);
    plugin.reset();
    TestHost::expectLearntInSettings (productName, { { 0, 74 } });
}

// Text with no number in it, typed into the host's field of any parameter, leaves the parameter
// where it is: the plug-in hands the host the value it holds (JUCE's own parse reads 0, the start
// of the range). Each parameter is put at 70 % of its range first.
TEST_P (EveryBundle, TypedTextWithNoNumberLeavesEveryParameterWhereItIs)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);
    for (auto* parameter : plugin->processorParameters())
    {
        const auto id = plugin->info (*parameter).name;
        for (const auto* typed : { "abc", ",", "", " ", "ms", "-" })
        {
            SCOPED_TRACE (id + " typed \"" + typed + "\"");
            plugin->setNormalised (*parameter, 0.7f);
            processSilence (*plugin);
            TestHost::pumpMessages (20);
            const auto before = TestHost::chunkValuesOf (*plugin);
            const auto held = chunkValueOf (*plugin, *parameter);
            ASSERT_FALSE (std::isnan (held));

            const auto read = plugin->valueForText (*parameter, typed);
            plugin->setNormalised (*parameter, read);
            processSilence (*plugin);
            EXPECT_EQ (chunkValueOf (*plugin, *parameter), held);
            EXPECT_EQ (TestHost::chunkValuesOf (*plugin), before); // and nothing else moved
        }
    }
}

// Every text a parameter shows, typed back into the host's field (or stored as an automation
// point's text and read again), gives the value that shows that text again: at 41 points of the
// range, typed with the parameter at either end (a text read as nothing would keep the end it
// stands at), as shown and in the other letter cases and spacing that a name may be typed in.
TEST_P (EveryBundle, EveryTextItShowsTypedBackShowsTheSameText)
{
    struct Spelling
    {
        const char* what;
        juce::String (*spell) (const juce::String&);
    };
    static const Spelling spellings[] = {
        { "as shown", [] (const juce::String& t) { return t; } },
        { "in lower case", [] (const juce::String& t) { return t.toLowerCase(); } },
        { "in upper case", [] (const juce::String& t) { return t.toUpperCase(); } },
        { "without spaces", [] (const juce::String& t) { return t.removeCharacters (" "); } },
        { "spaced out", [] (const juce::String& t) { return "  " + t.replace (" ", "   ") + " "; } },
    };

    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);
    for (auto* parameter : plugin->processorParameters())
    {
        const auto name = plugin->info (*parameter).name;
        juce::StringArray shown;
        for (int point = 0; point <= 40; ++point)
            shown.addIfNotAlreadyThere (plugin->textAt (*parameter, (float) point / 40.0f));

        for (const float end : { 0.0f, 1.0f })
        {
            plugin->setNormalised (*parameter, end);
            processSilence (*plugin);
            for (const auto& text : shown)
                for (const auto& spelling : spellings)
                {
                    const auto typed = spelling.spell (text);
                    const auto readBack = plugin->textAt (*parameter, plugin->valueForText (*parameter, typed));
                    EXPECT_EQ (readBack, text) << name << " at " << end << ": \"" << typed << "\" (" << text << " "
                                               << spelling.what << ")";
                }
        }
    }
}

// A host lists the one program under its name (Steinberg's validator fails an empty one).
TEST_P (EveryBundle, ListsItsOneProgramUnderTheProductsName)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->programNames(), std::vector<juce::String> { GetParam().productName });
}

// A default preset whose file name holds characters that a legal path name would lose (JUCE's
// createLegalPathName drops " # @ , ; : < > * ^ | ?) loads in the next instance, and a chunk
// naming it restores its values and its name.
TEST_P (EveryBundle, DefaultPresetNamedWithHashAndPunctuationLoadsAndRestores)
{
    const auto& productName = GetParam().productName;
    TestHost::forgetSettings (productName);
    const auto preset = userPresetFolderOf (productName).getChildFile ("Lead #2, @home; 3:4.xml");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());

    std::map<juce::String, double> saved;
    {
        auto source = TestHost::loadOrFail (GetParam().bundle);
        ASSERT_NE (source, nullptr);
        for (auto* parameter : source->processorParameters())
            source->setNormalised (*parameter, parameter->getDefaultValue() > 0.5f ? 0.25f : 0.75f);
        processSilence (*source);
        saved = TestHost::chunkValuesOf (*source);
        const auto chunk = source->pluginChunk();
        auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("presetName", preset.getFullPathName());
        ASSERT_TRUE (xml->writeTo (preset));
    }
    ASSERT_TRUE (setInSettings (productName, "defaultPreset", preset.getFullPathName()));

    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (TestHost::chunkValuesOf (*plugin), saved) << "the default preset did not load";
    EXPECT_EQ (TestHost::chunkPresetNameOf (*plugin), preset.getFullPathName());

    const auto state = plugin->getState();
    plugin.reset();
    TestHost::forgetSettings (productName);
    auto reopened = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (reopened, nullptr);
    ASSERT_NE (TestHost::chunkValuesOf (*reopened), saved);
    reopened->setState (state);
    EXPECT_EQ (TestHost::chunkValuesOf (*reopened), saved);
    EXPECT_EQ (TestHost::chunkPresetNameOf (*reopened), preset.getFullPathName());
}

// A settings file whose "defaultPreset" names another product's preset (its whole state, every value
// moved from its default): each product starts as an instance with no default preset does.
TEST_P (EveryBundle, DefaultPresetOfAnotherProductLeavesANewInstanceAsWithoutOne)
{
    const auto& bundles = TestHost::builtBundles();
    if (bundles.size() < 2)
        GTEST_SKIP() << "no other product built";
    const auto& productName = GetParam().productName;
    const auto own = std::find_if (bundles.begin(), bundles.end(),
                                   [&] (const TestHost::Bundle& b) { return b.productName == productName; });
    ASSERT_NE (own, bundles.end());
    const auto& other = std::next (own) != bundles.end() ? *std::next (own) : bundles.front();

    TestHost::forgetSettings (productName);
    const auto preset = userPresetFolderOf (productName).getChildFile (other.productName + " Lead.xml");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    {
        auto source = TestHost::loadOrFail (other.bundle);
        ASSERT_NE (source, nullptr);
        for (auto* parameter : source->processorParameters())
            source->setNormalised (*parameter, parameter->getDefaultValue() > 0.5f ? 0.25f : 0.75f);
        processSilence (*source);
        const auto chunk = source->pluginChunk();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("presetName", "");
        ASSERT_TRUE (xml->writeTo (preset));
    }

    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        TestHost::forgetSettings (productName);
        const auto startedWithout = [&]
        {
            auto plugin = TestHost::loadOrFail (GetParam().bundle);
            if (plugin == nullptr)
                return std::map<juce::String, double>();
            plugin->prepare (rate, 256);
            processSilence (*plugin);
            return TestHost::chunkValuesOf (*plugin);
        }();
        ASSERT_FALSE (startedWithout.empty());

        ASSERT_TRUE (setInSettings (productName, "defaultPreset", preset.getFullPathName()));
        auto plugin = TestHost::loadOrFail (GetParam().bundle);
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (rate, 256);
        processSilence (*plugin);
        EXPECT_EQ (TestHost::chunkValuesOf (*plugin), startedWithout) << "another product's preset was taken";
        EXPECT_EQ (TestHost::chunkPresetNameOf (*plugin), "");
        plugin.reset();
    }
    preset.getParentDirectory().deleteRecursively();
    TestHost::forgetSettings (productName);
}

// The plug-in has painted its editor: an X window it has not painted yet grabs as one colour.
void painted (const juce::Image& shown, nembra_test::Look& look)
{
    const auto colours = TestHost::coloursIn (shown, 3);
    look.that (colours > 20u) << "the editor is not painted: " << colours << " colours";
}

// The preset box in a grab of the whole editor: base bounds (400, 14, 400, 40) of the 1200-wide
// canvas, at the editor's scale.
juce::Image presetBoxIn (const juce::Image& image)
{
    return TestHost::editorRegion (image, { 400.0, 14.0, 400.0, 40.0 });
}

// Restored from a project, a preset named with a character a legal path drops ("Lead #2") shows in
// the box as the same preset does when it is the default preset of a new instance; another preset
// shows otherwise there.
TEST_P (EveryBundle, PresetNamedWithAHashShowsInThePresetBoxWhenAProjectRestoresIt)
{
    NEMBRA_NEEDS_X_DISPLAY();

    const auto& productName = GetParam().productName;
    TestHost::forgetSettings (productName);
    const auto folder = userPresetFolderOf (productName);
    ASSERT_TRUE (folder.createDirectory());
    const auto lead2 = folder.getChildFile ("Lead #2.xml"), lead3 = folder.getChildFile ("Lead #3.xml");

    // Two chunks of the product's own state, each naming one of the two presets, which hold it.
    std::map<juce::File, juce::MemoryBlock> chunkNaming;
    {
        auto source = TestHost::loadOrFail (GetParam().bundle);
        ASSERT_NE (source, nullptr);
        const auto chunk = source->pluginChunk();
        for (const auto& preset : { lead2, lead3 })
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            ASSERT_NE (xml, nullptr);
            xml->setAttribute ("presetName", preset.getFullPathName());
            ASSERT_TRUE (xml->writeTo (preset));
            juce::MemoryBlock named;
            juce::AudioProcessor::copyXmlToBinary (*xml, named);
            chunkNaming[preset] = named;
        }
    }

    // The box of a fresh instance with its editor open, once the painted editor shows in it what
    // `shows` expects: a restore off the plug-in's own message thread reaches the box on that
    // thread, and a window not painted yet differs from every box. The last grab's box either way.
    using BoxCheck = std::function<void (const juce::Image& box, nembra_test::Look&)>;
    const auto boxOfAFreshInstance = [&] (std::function<void (TestHost::Plugin&)> restore, const BoxCheck& shows)
    {
        auto plugin = TestHost::loadOrFail (GetParam().bundle);
        if (plugin == nullptr)
            return juce::Image();
        plugin->prepare (44100.0, 512);
        restore (*plugin);
        auto editor = plugin->openEditor();
        if (editor == nullptr)
            return juce::Image();
        juce::Image grab;
        EXPECT_TRUE (TestHost::grabUntil (*editor, [&shows] (const juce::Image& shown, nembra_test::Look& look)
        {
            painted (shown, look);
            shows (presetBoxIn (shown), look);
        }, &grab));
        editor.reset();
        return presetBoxIn (grab);
    };
    const auto restoreNothing = [] (TestHost::Plugin&) {};

    const auto nothingRestored = boxOfAFreshInstance (restoreNothing, [] (const juce::Image&, nembra_test::Look&) {});
    ASSERT_TRUE (nothingRestored.isValid());

    ASSERT_TRUE (setInSettings (productName, "defaultPreset", lead2.getFullPathName()));
    const auto defaultLead2 = boxOfAFreshInstance (restoreNothing, [&] (const juce::Image& box, nembra_test::Look& look)
                                                   { look.that (! samePixels (box, nothingRestored)) << "the default preset shows nothing of its own"; });
    TestHost::forgetSettings (productName); // no default preset below: what shows is the restore's

    const auto restoredLead2 = boxOfAFreshInstance ([&] (TestHost::Plugin& p) { p.setPluginChunk (chunkNaming[lead2]); },
                                                    [&] (const juce::Image& box, nembra_test::Look& look)
                                                    { look.that (samePixels (box, defaultLead2)) << "the restored preset shows otherwise than itself as the default"; });
    boxOfAFreshInstance ([&] (TestHost::Plugin& p) { p.setPluginChunk (chunkNaming[lead3]); },
                         [&] (const juce::Image& box, nembra_test::Look& look)
                         {
                             look.that (! samePixels (box, nothingRestored)) << "the restore never reached the box";
                             look.that (! samePixels (box, restoredLead2)) << "the box does not show the preset's name";
                         });
    TestHost::writeArtefact (restoredLead2, TestHost::testNameOf ({ GetParam(), 0 }) + "-restored-lead-2-preset-box.png");
    folder.deleteRecursively();
}

//==============================================================================
// Where a switch turns the effect off and on again: its engine must not start from what it held
// before. Each case runs at two rates and block sizes.
struct RateAndBlock
{
    double sampleRate;
    int blockSize;
};
constexpr RateAndBlock switchRates[] = { { 44100.0, 512 }, { 96000.0, 256 } };

// -60 dBFS. What a switched-on effect may play for silence; stale states left in the wet path
// play tens of dB above it.
constexpr float silenceLevel = 0.001f;

// A block of noise comes out as it went in, only as late as the reported latency: the effect is
// off (the samples the latency brings from before the block are not compared).
void expectPassesThroughAsLateAsReported (TestHost::Plugin& plugin, int blockSize, juce::Random& random)
{
    const int latency = plugin.instance().getLatencySamples();
    ASSERT_LT (latency, blockSize);
    const auto input = TestHost::stereoNoise (blockSize, random);
    const auto output = plugin.render (input, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = latency; i < blockSize; ++i)
            ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i - latency), 1.0e-6f)
                << "the effect is still on: channel " << channel << ", sample " << i;
}

// The loudest sample the plug-in plays for this much stereo silence.
float peakForSilence (TestHost::Plugin& plugin, int numSamples, int blockSize)
{
    juce::AudioBuffer<float> silence (2, numSamples);
    silence.clear();
    const auto output = plugin.render (silence, blockSize);
    return output.getMagnitude (0, output.getNumSamples());
}

juce::String inDecibels (float level) { return juce::String (juce::Decibels::gainToDecibels (level, -200.0f), 1) + " dBFS"; }

// A second of full-scale noise with the effect running, then `offSwitch` turns it off (`off` is
// its value then, `running` the other) over half a second of silence and lets it run again: silence
// in plays silence, not the lines and filters as they stood before.
void expectSilenceOnceItRunsAgain (TestHost::Plugin& plugin, juce::AudioProcessorParameter& offSwitch, float running, float off,
                                   const char* what)
{
    juce::Random random (26);
    for (const auto& [rate, blockSize] : switchRates)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
        plugin.prepare (rate, blockSize);
        plugin.setNormalised (offSwitch, running);
        plugin.render (TestHost::stereoNoise ((int) rate, random), blockSize);

        plugin.setNormalised (offSwitch, off);
        expectPassesThroughAsLateAsReported (plugin, blockSize, random);
        TestHost::renderSilence (plugin, (int) rate / 2, blockSize);

        plugin.setNormalised (offSwitch, running);
        const float peak = peakForSilence (plugin, (int) rate / 2, blockSize);
        EXPECT_LT (peak, silenceLevel) << what << ", silence plays at " << inDecibels (peak);
    }
}

// The host's bypass: the wrapper's bypass switch, as a DAW sets it.
TEST_P (EveryBundle, PlaysSilenceForSilenceOnceTheHostsBypassEnds)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    expectSilenceOnceItRunsAgain (*plugin, *plugin->instance().getBypassParameter(), 0.0f, 1.0f, "after the host's bypass");
}

// The plug-in's own Effect switch.
TEST_P (EveryBundle, PlaysSilenceForSilenceWhenItsEffectComesBackOn)
{
    auto plugin = TestHost::loadOrFail (GetParam().bundle);
    ASSERT_NE (plugin, nullptr);
    auto& effect = TestHost::parameterOrStandIn (*plugin, "Bypass");
    ASSERT_EQ (plugin->textAt (effect, 1.0f), "On");
    expectSilenceOnceItRunsAgain (*plugin, effect, 1.0f, 0.0f, "with Effect back on");
}

INSTANTIATE_TEST_SUITE_P (Built, EveryBundle, ::testing::ValuesIn (TestHost::builtBundles()), TestHost::testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (EveryBundle);
} // namespace
