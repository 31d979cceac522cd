// The chorus processor in process: what each parameter writes into the engine, what a prepare
// hands over, the blocks reaching the engine, and an older preset file read from disk.
#include "framework/editor/tests/ProductTestSupport.h"
#include "products/chorus/NembraChorusAudioProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
class ChorusProcessorTest : public product_tests::ProcessorFixture<NembraChorusAudioProcessor>
{
protected:
    void SetUp() override { prepareANewProcessor (blockSize); }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor->parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return p != nullptr ? *p : *processor->parameters.getParameter ("Time");
    }

    void setTyped (const char* id, const char* text)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.getValueForText (text));
    }

    static constexpr int blockSize = 256;
};

TEST_F (ChorusProcessorTest, EachParameterStoresItsEngineField)
{
    auto& p = processor->engine.params;
    struct Case
    {
        const char* id;
        const char* typed; // as a host or the knob's label hands it over
        std::function<float()> field;
        float expected;
    };
    const Case cases[] = {
        { "Time", "12.5", [&] { return p.timeMs.load(); }, 12.5f },
        { "Time", "30", [&] { return p.timeMs.load(); }, 25.0f }, // clamped to the range
        { "Time", "-3", [&] { return p.timeMs.load(); }, 0.0f },
        { "Rate", "7.25", [&] { return p.rateHz.load(); }, 7.25f },
        { "Depth", "35", [&] { return p.depth.load(); }, 0.35f },
        { "Feedback", "-100", [&] { return p.feedback.load(); }, -1.0f },
        { "Feedback", "100", [&] { return p.feedback.load(); }, 1.0f },
        { "Feedback", "-42", [&] { return p.feedback.load(); }, -0.42f },
        { "Mix", "80", [&] { return p.mix.load(); }, 0.8f },
        { "Stereo", "0", [&] { return (float) p.stereo.load(); }, 0.0f },
        { "Stereo", "1", [&] { return (float) p.stereo.load(); }, 1.0f },
        { "Bypass", "0", [&] { return (float) p.bypassed.load(); }, 1.0f }, // Effect off
        { "Bypass", "1", [&] { return (float) p.bypassed.load(); }, 0.0f },
    };
    for (const auto& c : cases)
    {
        // From the other end first, so that the parameter tree sees a change.
        parameter (c.id).setValueNotifyingHost (parameter (c.id).getValueForText (c.typed) < 0.5f ? 1.0f : 0.0f);
        setTyped (c.id, c.typed);
        EXPECT_NEAR (c.field(), c.expected, 1.0e-5f) << c.id << " typed " << c.typed;
    }
}

TEST_F (ChorusProcessorTest, PrepareReplacesTheEnginesOwnStartValuesWithTheParameters)
{
    // Before its first prepare the engine holds its constructed values, not the parameters'.
    NembraChorusAudioProcessor fresh;
    EXPECT_FLOAT_EQ (fresh.engine.params.timeMs.load(), 3.7f);
    EXPECT_FLOAT_EQ (fresh.engine.params.mix.load(), 0.005f);

    fresh.prepareToPlay (48000.0, blockSize);
    auto& p = fresh.engine.params;
    EXPECT_NEAR (p.timeMs.load(), 2.96f, 1.0e-6f);
    EXPECT_NEAR (p.rateHz.load(), 0.41f, 1.0e-6f);
    EXPECT_FLOAT_EQ (p.depth.load(), 0.6f);
    EXPECT_FLOAT_EQ (p.feedback.load(), 0.0f);
    EXPECT_FLOAT_EQ (p.mix.load(), 0.5f);
    EXPECT_TRUE (p.stereo.load());
    EXPECT_FALSE (p.bypassed.load());
}

TEST_F (ChorusProcessorTest, ASecondPrepareHandsTheCurrentValuesAndTheInputCountAgain)
{
    setPlain ("Feedback", 50.0f);
    setPlain ("Stereo", 0.0f);
    // Values the engine lost meanwhile come back from the parameters, not from the defaults.
    processor->engine.params.feedback.store (0.0f);
    processor->engine.params.stereo.store (true);

    ASSERT_TRUE (processor->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor->prepareToPlay (96000.0, blockSize);
    EXPECT_EQ (processor->engine.numInputChannels, 1);
    EXPECT_FLOAT_EQ (processor->engine.params.feedback.load(), 0.5f);
    EXPECT_FALSE (processor->engine.params.stereo.load());
    EXPECT_FLOAT_EQ (processor->engine.inverseFs, 1.0f / 96000.0f);

    ASSERT_TRUE (processor->setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } }));
    processor->prepareToPlay (44100.0, blockSize);
    EXPECT_EQ (processor->engine.numInputChannels, 2);
}

TEST_F (ChorusProcessorTest, EveryBlockReachesTheEngineAndTheMidiIsLeftAsItCame)
{
    juce::AudioBuffer<float> audio (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        audio.setSample (1, i, -0.25f * std::sin (0.05f * (float) i));
    }
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 20, 64), 9);
    const juce::MidiBuffer midiBefore (midi);

    processor->processBlock (audio, midi);

    EXPECT_NEAR (processor->engine.inputPeakL.load(), 0.5f, 1.0e-3f);
    EXPECT_NEAR (processor->engine.inputPeakR.load(), 0.25f, 1.0e-3f);
    EXPECT_GT (processor->engine.outputPeakL.load(), 0.0f);
    product_tests::expectSameMidi (midi, midiBefore);
}

// Tens of milliseconds from the lines and the band limits; the feedback loop adds as many trips
// round the line as it needs to fade, seconds for full feedback round a long line. (Checked against
// what it really plays through the host.)
TEST_F (ChorusProcessorTest, TheTailFollowsTheFeedbackAndTheTime)
{
    const double atDefaults = processor->getTailLengthSeconds();
    EXPECT_GT (atDefaults, 0.03);
    EXPECT_LT (atDefaults, 0.1);

    struct Case { float time, depth, feedback; double shortest, longest; };
    const Case cases[] = {
        { 25.0f, 0.0f, 100.0f, 12.0, 60.0 },
        { 25.0f, 0.0f, -100.0f, 12.0, 60.0 },
        { 25.0f, 100.0f, 100.0f, 24.0, 120.0 }, // the sweep's far end is twice as long
        { 25.0f, 0.0f, 50.0f, 0.9, 3.0 },
        { 0.0f, 0.0f, 100.0f, 0.03, 0.5 },
    };
    for (const auto& c : cases)
    {
        setPlain ("Time", c.time);
        setPlain ("Depth", c.depth);
        setPlain ("Feedback", c.feedback);
        const double tail = processor->getTailLengthSeconds();
        EXPECT_GT (tail, c.shortest) << c.time << " ms, " << c.depth << " %, feedback " << c.feedback;
        EXPECT_LT (tail, c.longest) << c.time << " ms, " << c.depth << " %, feedback " << c.feedback;
    }
}

TEST_F (ChorusProcessorTest, OnlyOneProgramNamedAfterTheProduct)
{
    EXPECT_EQ (processor->getName(), "Nembra Chorus");
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "Nembra Chorus");
    for (auto* p : processor->getParameters())
        EXPECT_FALSE (p->isMetaParameter()) << p->getName (32);
}

// Older binary presets on disk, as the preset manager hands them over: the values in their own
// order (Bypass before Stereo), with or without the magic, the missing ones 0; the name stored is
// the file's path, not the one inside.
TEST_F (ChorusProcessorTest, OlderPresetFilesSetTheirValuesInTheirOwnOrder)
{
    const auto folder = PrivateHomeEnvironment::scratchFolder().getNonexistentChildFile ("older presets", "");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* what;
        bool withMagic;
        std::vector<float> stored;
        std::vector<float> expected; // Time, Rate, Depth, Feedback, Mix, Bypass, Stereo
    };
    const Case cases[] = {
        { "with the magic", true, { 14.0f, 3.5f, 70.0f, -25.0f, 65.0f, 1.0f, 0.0f }, { 14.0f, 3.5f, 70.0f, -25.0f, 65.0f, 1.0f, 0.0f } },
        { "without the magic", false, { 9.0f, 0.5f, 20.0f, 40.0f, 35.0f, 0.0f, 1.0f }, { 9.0f, 0.5f, 20.0f, 40.0f, 35.0f, 0.0f, 1.0f } },
        { "ending after Mix", true, { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }, { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 0.0f } },
    };
    const char* order[] = { "Time", "Rate", "Depth", "Feedback", "Mix", "Bypass", "Stereo" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = product_tests::writeOlderPreset (folder.getNonexistentChildFile ("Preset", ".kbz"),
                                                          c.withMagic ? std::optional<int> (2) : std::nullopt,
                                                          "Inside Name", c.stored);

        processor->currentPresetPath = file;
        processor->loadFromFile (file);

        for (size_t i = 0; i < std::size (order); ++i)
            EXPECT_FLOAT_EQ (plain (order[i]), c.expected[i]) << order[i];
        // And the engine follows.
        EXPECT_FLOAT_EQ (processor->engine.params.timeMs.load(), c.expected[0]);
        EXPECT_EQ (processor->engine.params.bypassed.load(), c.expected[5] == 0.0f);
        EXPECT_EQ (processor->engine.params.stereo.load(), c.expected[6] != 0.0f);
        EXPECT_EQ (processor->getState().getProperty ("presetName").toString(), file.getFullPathName());
    }
    folder.deleteRecursively();
}
} // namespace
