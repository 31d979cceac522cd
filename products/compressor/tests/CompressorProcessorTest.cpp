// The compressor processor in process: what each parameter stores into the engine, what the first
// and every later prepare hand over, older preset files read from disk, and the block pass.
#include "framework/editor/tests/ProductTestSupport.h"
#include "products/compressor/NembraCompressorAudioProcessor.h"

#include <functional>

namespace
{
class CompressorProcessorTest : public product_tests::ProcessorFixture<NembraCompressorAudioProcessor>
{
protected:
    CompressorProcessorTest() { processor = std::make_unique<NembraCompressorAudioProcessor>(); }
};

TEST_F (CompressorProcessorTest, EachParameterStoresItsEngineField)
{
    processor->prepareToPlay (44100.0, 256);
    auto& engine = processor->engine;
    const product_tests::EngineFieldCase cases[] = {
        { "Attack", 0.25f, [&] { return engine.attackMs.load(); }, 0.25f },
        { "Release", 640.0f, [&] { return engine.releaseMs.load(); }, 640.0f },
        { "Threshold", -12.5f, [&] { return engine.thresholdDb.load(); }, -12.5f },
        { "Ratio", 0.75f, [&] { return engine.ratioAmount.load(); }, 0.75f },
        { "Out", -3.5f, [&] { return engine.outDb.load(); }, -3.5f },
        { "Bypass", 0.0f, [&] { return (float) engine.bypassed.load(); }, 1.0f }, // Effect off
        { "Bypass", 1.0f, [&] { return (float) engine.bypassed.load(); }, 0.0f },
        { "Choke", 100.0f, [&] { return engine.chokeDb.load(); }, -6.0f }, // 12 - 0.18 v
        { "Choke", 0.0f, [&] { return engine.chokeDb.load(); }, 12.0f },
        { "Choke", 50.0f, [&] { return engine.chokeDb.load(); }, 3.0f },
        { "Mix", 100.0f, [&] { return engine.mix.load(); }, 1.0f },
        { "Mix", 25.0f, [&] { return engine.mix.load(); }, 0.25f },
    };
    for (const auto& c : cases)
    {
        setPlainAsAChange (c.id, c.value);
        EXPECT_FLOAT_EQ (c.field(), c.expected) << c.id << " = " << c.value;
    }
}

// The engine is built with values of its own (attack 1.2 ms, mix 1 %, ...) that no parameter has:
// the first prepare replaces them with the parameters' values, and a later prepare at another
// rate hands over the current ones again along with the new look-ahead.
TEST_F (CompressorProcessorTest, EveryPrepareHandsTheCurrentValuesAndTheLookAheadOver)
{
    auto& engine = processor->engine;
    ASSERT_FLOAT_EQ (engine.mix.load(), 0.01f) << "the engine's own construction value";

    processor->prepareToPlay (44100.0, 256);
    struct Field
    {
        const char* what;
        std::function<float()> field;
        float expected;
    };
    const Field defaults[] = {
        { "attack", [&] { return engine.attackMs.load(); }, 1.0f },
        { "release", [&] { return engine.releaseMs.load(); }, 100.0f },
        { "threshold", [&] { return engine.thresholdDb.load(); }, -30.0f },
        { "ratio", [&] { return engine.ratioAmount.load(); }, 0.5f },
        { "out", [&] { return engine.outDb.load(); }, 0.0f },
        { "bypassed", [&] { return (float) engine.bypassed.load(); }, 0.0f },
        { "choke", [&] { return engine.chokeDb.load(); }, 3.0f },
        { "mix", [&] { return engine.mix.load(); }, 1.0f },
    };
    for (const auto& f : defaults)
        EXPECT_FLOAT_EQ (f.field(), f.expected) << f.what;
    EXPECT_EQ (processor->getLatencySamples(), 44);

    setPlain ("Choke", 100.0f);
    setPlain ("Mix", 40.0f);
    engine.chokeDb.store (0.0f); // as if the engine had lost them
    engine.mix.store (0.0f);
    processor->prepareToPlay (96000.0, 256);
    EXPECT_FLOAT_EQ (engine.chokeDb.load(), -6.0f);
    EXPECT_FLOAT_EQ (engine.mix.load(), 0.4f);
    EXPECT_EQ (processor->getLatencySamples(), 96);
    EXPECT_EQ (engine.getLatencySamples(), 96);
}

TEST_F (CompressorProcessorTest, ProcessBlockRunsTheEngineAndLeavesTheMidiAsItIs)
{
    setPlain ("Bypass", 0.0f); // off: the look-ahead delay alone shows the engine ran
    processor->prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> audio (2, 128);
    audio.clear();
    audio.setSample (0, 10, 0.5f);
    audio.setSample (1, 20, -0.25f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 30, 99), 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 50);
    const auto midiBefore = midi;

    processor->processBlock (audio, midi);

    EXPECT_FLOAT_EQ (audio.getSample (0, 10 + 48), 0.5f);
    EXPECT_FLOAT_EQ (audio.getSample (1, 20 + 48), -0.25f);
    EXPECT_EQ (audio.getSample (0, 10), 0.0f);
    product_tests::expectSameMidi (midi, midiBefore);
}

//==============================================================================
// Older preset files on disk reach the processor through loadFromFile: any file, with the magic
// or read from its first byte, and the name stored is the path the caller made current.
TEST_F (CompressorProcessorTest, OlderPresetFilesAreReadWithAndWithoutTheMagic)
{
    struct Case
    {
        const char* what;
        bool magic;
        int version;
    };
    const Case cases[] = { { "with the magic", true, 7 }, { "without it, from byte 0", false, 0 } };
    const float values[] = { 3.0f, 450.0f, -24.5f, 0.875f, 6.0f, 0.0f, 100.0f, 55.0f };
    const char* ids[] = { "Attack", "Release", "Threshold", "Ratio", "Out", "Bypass", "Choke", "Mix" };

    const auto folder = PrivateHomeEnvironment::scratchFolder().getChildFile ("User Presets");
    folder.createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor = std::make_unique<NembraCompressorAudioProcessor>();
        processor->legacyVersion = 99;

        const auto file = product_tests::writeOlderPreset (
            folder.getChildFile (juce::String ("Old ") + (c.magic ? "magic" : "bare") + ".kbz"),
            c.magic ? std::optional<int> (c.version) : std::nullopt, "Name Inside", { std::begin (values), std::end (values) });

        processor->currentPresetPath = file;
        processor->loadFromFile (file);

        for (size_t i = 0; i < std::size (ids); ++i)
            EXPECT_FLOAT_EQ (plain (ids[i]), values[i]) << ids[i];
        EXPECT_EQ (processor->legacyVersion, c.version);
        EXPECT_EQ (processor->getState().getProperty ("presetName").toString(), file.getFullPathName());
        // The values reached the engine as well.
        EXPECT_FLOAT_EQ (processor->engine.ratioAmount.load(), 0.875f);
        EXPECT_FLOAT_EQ (processor->engine.chokeDb.load(), -6.0f);
        EXPECT_TRUE (processor->engine.bypassed.load());
    }
}
} // namespace

//==============================================================================
// The host's own bypass runs the look-ahead line alone, as the Effect switch does: the output is as
// late as the effect's, at every rate, so that a host switching it keeps the track in time.
TEST_F (CompressorProcessorTest, HostBypassDelaysByTheReportedLatencyAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        processor = std::make_unique<NembraCompressorAudioProcessor>();
        processor->prepareToPlay (rate, 256);
        const int latency = processor->getLatencySamples();
        ASSERT_EQ (latency, (int) (rate / 1000.0));

        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        block.setSample (0, 30, 0.5f);
        block.setSample (1, 40, -0.25f);
        juce::MidiBuffer midi;
        processor->processBlockBypassed (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float expected = i == (channel == 0 ? 30 : 40) + latency ? (channel == 0 ? 0.5f : -0.25f) : 0.0f;
                ASSERT_EQ (block.getSample (channel, i), expected) << "channel " << channel << ", sample " << i;
            }
        EXPECT_EQ (processor->engine.gainReductionDb.load(), 0.0f);
    }
}

// Let run again after the host's bypass, the detector starts from nothing, as after the Effect
// switch: silence then shows no gain reduction, where a held envelope would still be releasing.
TEST_F (CompressorProcessorTest, AfterTheHostsBypassTheDetectorStartsAfresh)
{
    processor->prepareToPlay (44100.0, 512);
    juce::Random random (3);
    juce::AudioBuffer<float> noise (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (channel, i, 0.9f * (2.0f * random.nextFloat() - 1.0f));
        processor->processBlock (noise, midi);
    }
    ASSERT_LT (processor->engine.gainReductionDb.load(), -6.0f) << "loud noise is compressed";

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    processor->processBlockBypassed (silence, midi);
    silence.clear();
    processor->processBlock (silence, midi);
    // (Within the engine's denormal guards.)
    EXPECT_NEAR (processor->engine.gainReductionDb.load(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (processor->engine.envelopeDb, 0.0f, 1.0e-6f);
}

TEST_F (CompressorProcessorTest, LearntControllersStillArriveWhileTheHostBypasses)
{
    processor->prepareToPlay (44100.0, 256);
    processor->midiMap.startLearning (2); // Threshold
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (4, 52, 100), 7);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    processor->processBlockBypassed (block, midi);
    EXPECT_EQ (processor->midiMap.get (2), 52);
    EXPECT_EQ (midi.getNumEvents(), 1) << "the block's MIDI stays as it was";
}
