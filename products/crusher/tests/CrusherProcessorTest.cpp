// The crusher processor in process: what each parameter writes into the engine, the MIDI-learn
// slots, the refresh on a new prepare, and the host's bypass.
#include "framework/editor/tests/ProductTestSupport.h"
#include "products/crusher/NembraCrusherAudioProcessor.h"

#include <algorithm>

namespace
{
class CrusherProcessorTest : public product_tests::ProcessorFixture<NembraCrusherAudioProcessor>
{
protected:
    void SetUp() override { prepareANewProcessor (blockSize); }

    static constexpr int blockSize = 512;
};

TEST_F (CrusherProcessorTest, EachParameterWritesItsEngineField)
{
    auto& engine = processor->engine;
    auto& params = engine.params;
    const product_tests::EngineFieldCase cases[] = {
        { "Bias", 0.3f, [&] { return params.bias.load(); }, 0.3f },
        { "Bits", 5.0f, [&] { return params.bits.load(); }, 5.0f },
        { "Dither", 0.25f, [&] { return params.dither.load(); }, 0.25f },
        { "InputFilter", -7.0f, [&] { return params.inputFilter.load(); }, -7.0f },
        { "OutputFilter", 12.0f, [&] { return params.outputFilter.load(); }, 12.0f },
        { "Rate", 1000.0f, [&] { return params.rate.load(); }, 1000.0f },
        { "Mix", 50.0f, [&] { return params.mix.load(); }, 0.5f },
        { "Bypass", 0.0f, [&] { return (float) params.bypassed.load(); }, 1.0f },
        { "Bypass", 1.0f, [&] { return (float) params.bypassed.load(); }, 0.0f },
        { "ULaw", 1.0f, [&] { return (float) engine.muLawFlags[0].load(); }, 1.0f },
        { "ULaw", 1.0f, [&] { return (float) engine.muLawFlags[1].load(); }, 1.0f },
        { "ULaw", 0.0f, [&] { return (float) engine.muLawFlags[1].load(); }, 0.0f },
    };
    for (const auto& c : cases)
    {
        setPlainAsAChange (c.id, c.value);
        EXPECT_NEAR (c.field(), c.expected, 1.0e-6f * std::max (1.0f, c.expected)) << c.id << " = " << c.value;
    }
}

// Older preset files, as the preset manager hands them over: with the magic and a version, or
// read from their first byte as version 0.
TEST_F (CrusherProcessorTest, ReadsOlderPresetFilesWithOrWithoutTheirMagic)
{
    const auto folder = PrivateHomeEnvironment::scratchFolder().getNonexistentChildFile ("crusher-presets", "");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* what;
        bool magic;
        int version;
    };
    const Case cases[] = { { "with the magic", true, 7 }, { "without it", false, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPlain ("ULaw", 1.0f);
        const auto file = product_tests::writeOlderPreset (folder.getChildFile (juce::String (c.what) + ".kbz"),
                                                          c.magic ? std::optional<int> (c.version) : std::nullopt, "Grit",
                                                          { 0.5f, 4.0f, 0.75f, 12.0f, -24.0f, 1500.0f, 80.0f, 0.0f });

        processor->currentPresetPath = file; // as the preset manager sets it first
        processor->loadFromFile (file);

        const std::pair<const char*, float> expected[] = { { "Bias", 0.5f },  { "Bits", 4.0f },          { "Dither", 0.75f },
                                                           { "InputFilter", 12.0f }, { "OutputFilter", -24.0f },
                                                           { "Rate", 1500.0f }, { "Mix", 80.0f },          { "Bypass", 0.0f },
                                                           { "ULaw", 1.0f } };
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (plain (id), value, 1.0e-6f * std::max (1.0f, value)) << id;
        EXPECT_EQ (processor->legacyVersion, c.version);
        EXPECT_EQ (processor->parameters.state.getProperty ("presetName").toString(), file.getFullPathName());
        // And the engine has them.
        EXPECT_EQ (processor->engine.params.bits.load(), 4.0f);
        EXPECT_TRUE (processor->engine.params.bypassed.load());

        setPlain ("Bits", 16.0f);
        setPlain ("Bypass", 1.0f);
    }
    folder.deleteRecursively();
}

TEST_F (CrusherProcessorTest, NumbersItsMidiLearnSlotsInTableOrder)
{
    const char* ids[] = { "Bias", "Bits", "Dither", "InputFilter", "OutputFilter", "Rate", "Mix", "Bypass", "ULaw" };
    ASSERT_EQ (processor->midiMap.size(), (int) std::size (ids));
    for (int slot = 0; slot < (int) std::size (ids); ++slot)
        EXPECT_EQ (processor->getMidiLearnIndex (ids[slot]), slot) << ids[slot];
}

TEST_F (CrusherProcessorTest, APrepareAtAnotherRateHandsTheCurrentValuesToTheEngineAgain)
{
    setPlain ("Bits", 3.0f);
    setPlain ("Mix", 20.0f);
    setPlain ("ULaw", 1.0f);
    // Anything in the control block that the parameters did not put there is overwritten.
    processor->engine.params.bits.store (99.0f);
    processor->engine.params.mix.store (-1.0f);
    processor->engine.setMuLaw (false);

    processor->prepareToPlay (96000.0, blockSize);
    EXPECT_EQ (processor->engine.params.bits.load(), 3.0f);
    EXPECT_FLOAT_EQ (processor->engine.params.mix.load(), 0.2f);
    EXPECT_TRUE (processor->engine.muLawFlags[0].load());
    EXPECT_EQ (processor->engine.params.rate.load(), 44100.0f);
    EXPECT_EQ (processor->getLatencySamples(), 65);
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
}

// The host's own bypass runs the dry line that the effect runs beside its wet path: the output
// stays as late and continuous across the switch, and the wet path starts again from cleared
// filters when the host lets the effect run again, as after the Effect switch.
TEST_F (CrusherProcessorTest, HostBypassKeepsTheDryLineRunningAndRestartsTheWetPath)
{
    setPlain ("Mix", 0.0f);
    juce::MidiBuffer midi;
    juce::Random random (5);
    juce::AudioBuffer<float> noise (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);

    auto block = noise;
    processor->processBlock (block, midi);

    block.clear();
    processor->processBlockBypassed (block, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
        {
            const float expected = i < 65 ? noise.getSample (channel, blockSize - 65 + i) : 0.0f;
            ASSERT_EQ (block.getSample (channel, i), expected) << "channel " << channel << ", sample " << i;
        }

    // Wet again, on silence: filters still holding the noise would replay it.
    setPlain ("Mix", 100.0f);
    block.clear();
    processor->processBlock (block, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (block.getSample (channel, i), 0.0f) << "channel " << channel << ", sample " << i;
}

TEST_F (CrusherProcessorTest, LearntControllersStillArriveWhileTheHostBypasses)
{
    processor->midiMap.startLearning (5); // Rate
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 40, 64), 3);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    processor->processBlockBypassed (block, midi);
    EXPECT_EQ (processor->midiMap.get (5), 40);
    EXPECT_EQ (midi.getNumEvents(), 1) << "the block's MIDI stays as it was";
}
} // namespace
