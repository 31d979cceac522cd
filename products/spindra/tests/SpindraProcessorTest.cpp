// The Spindra processor in process: the mode texts, what each parameter writes into the engine,
// whom a mode step notifies, and recalled button values on every road a state comes in by.
#include "framework/editor/tests/ProductTestSupport.h"
#include "framework/presets/StateFile.h"
#include "products/spindra/NembraSpindraAudioProcessor.h"

#include <functional>
#include <limits>

namespace
{
// Presets are redirected to a scratch folder for the whole suite. Each test then starts on a new
// processor prepared with 256.
class SpindraProcessorTest : public product_tests::ProcessorFixture<NembraSpindraAudioProcessor>
{
protected:
    static void SetUpTestSuite()
    {
        // Shared presets land in a folder of this run.
        scratch = PrivateHomeEnvironment::scratchFolder().getChildFile ("spindra");
        scratch.createDirectory();
        // The common data folder is moved into scratch, so factory presets written by these tests
        // land there. TearDownTestSuite points back to the run's own folder.
        ProductFolders::setCommonDataFolderForTests (scratch.getChildFile ("common"));
    }
    static void TearDownTestSuite() { PrivateHomeEnvironment::useTheRunsCommonDataFolder(); }

    void SetUp() override
    {
        // The default-preset test writes a factory default, and a new processor opens on that
        // file. Deleting it before each test keeps the other tests on plain defaults.
        factoryDefault().deleteFile();
        prepareANewProcessor (256);
    }

    static juce::File factoryDefault()
    {
        return ProductFolders::factoryPresetFolder ("Nembra Spindra").getChildFile ("New Sound.xml");
    }

    // A state tree of this product with Mode and the two buttons as given.
    static juce::ValueTree stateWith (float mode, float modeUp, float modeDown)
    {
        // The tree uses the SpindraParams and PARAM id/value form that setState takes here. It
        // carries only these three parameters.
        juce::ValueTree tree ("SpindraParams");
        for (const auto& [id, value] : { std::pair ("Mode", mode), std::pair ("ModeUp", modeUp), std::pair ("ModeDown", modeDown) })
        {
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", id, nullptr);
            child.setProperty ("value", value, nullptr);
            tree.appendChild (child, nullptr);
        }
        return tree;
    }

    // The scratch folder is shared by every test of the suite and set once in SetUpTestSuite.
    inline static juce::File scratch;
};

// What the processor tells the host's wrapper: it listens as an AudioProcessorListener.
class HostNotifications : public juce::AudioProcessorListener
{
public:
    // Each parameter-changed callback records its index, so a test can check exactly which
    // parameters the host was told about.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};
} // namespace

TEST (SpindraModeText, NamesTheFourModesAndNothingElse)
{
    struct Case { float value; const char* text; };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Values are named by rounding, with halves away from zero. So 0.5 and 2.5 round up to CHORUS
    // and TREMOLO, while −0.5 and 3.5 round out to −1 and 4 and read "err", as do the non-finite
    // values.
    const Case cases[] = {
        { 0.0f, "OFF" },   { 1.0f, "CHORUS" }, { 2.0f, "ENSEMBLE" }, { 3.0f, "TREMOLO" },
        { 2.5f, "TREMOLO" }, { 0.5f, "CHORUS" }, { 1.49f, "CHORUS" }, { -0.49f, "OFF" }, { 3.49f, "TREMOLO" },
        { -0.5f, "err" },  { 3.5f, "err" },    { 4.0f, "err" },      { -1.0f, "err" }, { 1.0e9f, "err" },
        { nan, "err" },    { inf, "err" },     { -inf, "err" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NembraSpindraAudioProcessor::modeName (c.value, 0), c.text) << c.value;
}

TEST_F (SpindraProcessorTest, EachParameterWritesItsEngineField)
{
    struct Case
    {
        const char* id;
        float value;
        std::function<float (const SpindraEngine&)> field;
        float expected;
    };
    // Depth, Rate and Mix are percentages scaled by 1/100, so 150 gives 1.5. Bypass is inverted: a
    // parameter value of 0 sets bypassed to true.
    const Case cases[] = {
        { "Depth", 150.0f, [] (const SpindraEngine& e) { return e.params.depth.load(); }, 1.5f },
        { "Rate", 36.0f, [] (const SpindraEngine& e) { return e.params.rate.load(); }, 0.36f },
        { "Mode", 1.0f, [] (const SpindraEngine& e) { return e.params.mode.load(); }, 1.0f },
        { "Mix", 25.0f, [] (const SpindraEngine& e) { return e.params.mix.load(); }, 0.25f },
        { "Stereo", 0.0f, [] (const SpindraEngine& e) { return e.params.stereo.load(); }, 0.0f },
        { "Bypass", 0.0f, [] (const SpindraEngine& e) { return e.params.bypassed.load() ? 1.0f : 0.0f; }, 1.0f },
        { "Bypass", 1.0f, [] (const SpindraEngine& e) { return e.params.bypassed.load() ? 1.0f : 0.0f; }, 0.0f },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.value);
        EXPECT_FLOAT_EQ (c.field (processor->engine), c.expected) << c.id << " " << c.value;
    }

    // And again after a prepare at another rate: the current values, not the defaults.
    processor->prepareToPlay (96000.0, 256);
    EXPECT_FLOAT_EQ (processor->engine.params.depth.load(), 1.5f);
    EXPECT_FLOAT_EQ (processor->engine.params.mix.load(), 0.25f);
    EXPECT_FLOAT_EQ (processor->engine.params.mode.load(), 1.0f);
}

TEST_F (SpindraProcessorTest, AStepTellsTheHostOfModeOnlyAndTheEndsTellNobody)
{
    const int modeIndex = processor->parameters.getParameter ("Mode")->getParameterIndex();
    HostNotifications host;
    processor->addListener (&host);

    struct Case { float from; bool up; float to; bool heard; };
    // At the ends (up from 3, down from 0) the mode stays put and no notification is sent. Every
    // real step notifies Mode's index only, never the button parameters.
    const Case cases[] = {
        { 3.0f, true, 3.0f, false }, { 0.0f, false, 0.0f, false },
        { 2.0f, true, 3.0f, true },  { 1.0f, false, 0.0f, true }, { 0.0f, true, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        setPlain ("Mode", c.from);
        // Clearing after setPlain leaves only the step's own notifications in the list.
        host.changed.clear();
        c.up ? processor->stepModeUp() : processor->stepModeDown();
        EXPECT_EQ (plain ("Mode"), c.to) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ (host.changed, c.heard ? std::vector<int> { modeIndex } : std::vector<int> {}) << c.from;
        // The engine's mode must follow within the same step call, before any block is processed.
        EXPECT_FLOAT_EQ (processor->engine.params.mode.load(), c.to) << "the engine follows in the same call";
    }
    processor->removeListener (&host);
}

TEST_F (SpindraProcessorTest, RecalledButtonValuesStepNothingOnAnyRoad)
{
    const auto heldPresetFile = [] (const char* name, const juce::ValueTree& tree)
    {
        auto file = scratch.getChildFile (name);
        file.replaceWithText (tree.toXmlString());
        return file;
    };
    // An older preset file without the magic: read from its first byte as version 0.
    const auto olderPresetFile = product_tests::writeOlderPreset (scratch.getChildFile ("Held.kbz"), std::nullopt, "Held",
                                                                  { 100.0f, 100.0f, 1.0f, 100.0f, 77.0f, 1.0f, 1.0f, 0.0f });

    struct Case
    {
        const char* what;
        std::function<void (NembraSpindraAudioProcessor&)> recall;
        float mode;
    };
    // A value of 1 recalled on a button must never count as a press, whether it arrives through a
    // tree, an older binary preset file or an XML preset file.
    const Case cases[] = {
        { "a preset's tree, up held on CHORUS",
          [] (NembraSpindraAudioProcessor& p) { p.setState (stateWith (1.0f, 1.0f, 0.0f)); }, 1.0f },
        { "a preset's tree, down held on ENSEMBLE",
          [] (NembraSpindraAudioProcessor& p) { p.setState (stateWith (2.0f, 0.0f, 1.0f)); }, 2.0f },
        { "an older preset file, up held on CHORUS",
          [&] (NembraSpindraAudioProcessor& p) { p.loadFromFile (olderPresetFile); }, 1.0f },
        { "an XML preset file, both held on TREMOLO",
          [&] (NembraSpindraAudioProcessor& p)
          { p.setState (loadStateTreeFromFile (heldPresetFile ("Held.xml", stateWith (3.0f, 1.0f, 1.0f)))); },
          3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Everything is zeroed first, so a recalled 1 is a rise from 0 — the case that would step
        // the mode if a recall counted as a press.
        setPlain ("ModeUp", 0.0f);
        setPlain ("ModeDown", 0.0f);
        setPlain ("Mode", 0.0f);
        c.recall (*processor);
        EXPECT_EQ (plain ("Mode"), c.mode);
        // Three refreshes and prepares, alternating between 48 kHz and 44.1 kHz, must all leave
        // the recalled mode unchanged.
        for (int i = 0; i < 3; ++i)
        {
            processor->refreshAllParameters();
            processor->prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 256);
        }
        EXPECT_EQ (plain ("Mode"), c.mode) << "after refreshes and prepares";
    }
    // The older file without the magic leaves the processor at legacy version 0.
    EXPECT_EQ (processor->legacyVersion, 0);

    // The next real press still steps, once: the release of the held button first, then a rise.
    setPlain ("ModeUp", 0.0f);
    setPlain ("ModeDown", 0.0f);
    setPlain ("ModeDown", 1.0f);
    EXPECT_EQ (plain ("Mode"), 2.0f);
}

TEST_F (SpindraProcessorTest, ADefaultPresetWithAHeldButtonOpensOnItsOwnMode)
{
    factoryDefault().getParentDirectory().createDirectory();
    // This is an assert because without the file the rest of the test would check nothing.
    ASSERT_TRUE (factoryDefault().replaceWithText (stateWith (1.0f, 1.0f, 0.0f).toXmlString()));
    auto fresh = std::make_unique<NembraSpindraAudioProcessor>();
    // The new processor takes Mode 1 from the default file while it is constructed, before any
    // prepare. The held ModeUp in the file does not step it.
    EXPECT_EQ (fresh->parameters.getRawParameterValue ("Mode")->load(), 1.0f);
    fresh->prepareToPlay (44100.0, 256);
    fresh->prepareToPlay (88200.0, 256);
    EXPECT_EQ (fresh->parameters.getRawParameterValue ("Mode")->load(), 1.0f);
    // The file opened at construction becomes the current preset path.
    EXPECT_EQ (fresh->currentPresetPath, factoryDefault());
}
