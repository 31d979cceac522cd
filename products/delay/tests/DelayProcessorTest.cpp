// The delay processor in process: what each parameter writes into the engine, the tempo taken
// from the play head, and the two conversions between Time and SyncTIME.
#include "framework/editor/tests/ProductTestSupport.h"
#include "products/delay/NembraDelayAudioProcessor.h"
#include "tests/host/TempoHead.h"

#include <optional>

namespace
{
// Each test starts from a fresh processor that the fixture prepares at blockSize; runBlock and
// setInTree then drive it the way a host and the editor would.
class DelayProcessorTest : public product_tests::ProcessorFixture<NembraDelayAudioProcessor>
{
protected:
    void SetUp() override { prepareANewProcessor (blockSize); }

    // As the editor's knob leaves it, once the parameter tree has caught up.
    void setInTree (const char* id, float value)
    {
        // Writes the plain value straight onto the tree child whose "id" property matches, with no
        // undo manager. The conversions tested below start from the value left here.
        processor->parameters.state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
    }

    // The head is attached before the block so that processBlock can read the tempo from it, and
    // it stays attached afterwards. The audio is two channels of silence one block long, and the
    // MIDI buffer is empty.
    void runBlock (juce::AudioPlayHead* head)
    {
        processor->setPlayHead (head);
        juce::AudioBuffer<float> audio (2, blockSize);
        audio.clear();
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
    }

    // Used both to prepare the processor and to size each buffer, so every block matches the
    // prepared size.
    static constexpr int blockSize = 64;
};

using TestHost::TempoHead;

// A play head that has nothing to say at all.
class SilentHead final : public juce::AudioPlayHead
{
public:
    // An empty Optional: the processor sees a play head but gets no position from it.
    juce::Optional<PositionInfo> getPosition() const override { return {}; }
};

// Each case sets one plain value and reads one engine field straight after. Cases that share an id
// overwrite each other in order. SyncTIME 18 is "11/16", which is 66 ticks. Feedback and Mix are
// divided by 100. Bypass is inverted: 0 gives bypassed 1. PingPong 1 and -1 put a gain of 0.5 on
// one path and 0 on its partner, and -0.5 gives gainRL 0.375.
TEST_F (DelayProcessorTest, EachParameterWritesItsEngineField)
{
    auto& engine = processor->engine;
    const product_tests::EngineFieldCase cases[] = {
        { "Time", 1234.0f, [&] { return engine.timeMs.load(); }, 1234.0f },
        { "SyncTIME", 18.0f, [&] { return engine.syncTicks.load(); }, 66.0f },
        { "Feedback", 127.0f, [&] { return engine.feedback.load(); }, 1.27f },
        { "Feedback", 56.0f, [&] { return engine.feedback.load(); }, 0.56f },
        { "Spin", 100.0f, [&] { return engine.spinDepth.load(); }, 0.0025f },
        { "Spin", 50.0f, [&] { return engine.lfoIncrement.load(); }, 0.5f * engine.lfoBaseIncrement.load() },
        { "Mix", 25.0f, [&] { return engine.mix.load(); }, 0.25f },
        { "Sync", 0.0f, [&] { return (float) engine.syncOn.load(); }, 0.0f },
        { "Sync", 0.0f, [&] { return (float) processor->syncEnabled.load(); }, 0.0f },
        { "Sync", 1.0f, [&] { return (float) engine.syncOn.load(); }, 1.0f },
        { "Sync", 1.0f, [&] { return (float) processor->syncEnabled.load(); }, 1.0f },
        { "Bypass", 0.0f, [&] { return (float) engine.bypassed.load(); }, 1.0f },
        { "Bypass", 1.0f, [&] { return (float) engine.bypassed.load(); }, 0.0f },
        { "PingPong", 1.0f, [&] { return engine.gainRL.load(); }, 0.5f },
        { "PingPong", 1.0f, [&] { return engine.gainLR.load(); }, 0.0f },
        { "PingPong", -1.0f, [&] { return engine.gainLL.load(); }, 0.5f },
        { "PingPong", -1.0f, [&] { return engine.gainRR.load(); }, 0.0f },
        { "PingPong", -0.5f, [&] { return engine.gainRL.load(); }, 0.375f },
    };
    for (const auto& c : cases)
    {
        setPlainAsAChange (c.id, c.value);
        EXPECT_FLOAT_EQ (c.field(), c.expected) << c.id << " = " << c.value;
    }
}

TEST_F (DelayProcessorTest, HasOneProgramNamedAfterTheProductThatNeitherSwitchingNorRenamingChanges)
{
    // Gives the state snapshot a value that was set, so a program switch that reset parameters
    // would show in the comparison.
    setPlain ("Feedback", 90.0f);
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Nembra Delay");
    // Index 3 is outside the single program, and both this call and the rename must leave the
    // program and the saved state unchanged.
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "Renamed");

    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Nembra Delay");
    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (after, before);
    // 86400 seconds is one day.
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 86400.0);
}

TEST_F (DelayProcessorTest, APrepareAtAnotherRateHandsTheCurrentValuesToTheEngineAgain)
{
    setPlain ("Spin", 50.0f);
    setPlain ("Feedback", 90.0f);
    // Preparing again at 96000 Hz follows the two parameter writes, so the engine fields have to
    // be filled in again from the current values rather than left at what prepare sets.
    processor->prepareToPlay (96000.0, blockSize);

    // The engine's prepare resets its LFO rate for the new rate; the refresh puts Spin's back.
    EXPECT_FLOAT_EQ (processor->engine.lfoIncrement.load(), 0.5f * processor->engine.lfoBaseIncrement.load());
    EXPECT_FLOAT_EQ (processor->engine.feedback.load(), 0.9f);
    EXPECT_EQ (processor->engine.numInputChannels.load(), 2);
}

TEST_F (DelayProcessorTest, OnlySyncIsAMetaParameter)
{
    for (auto* parameter : processor->getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID();
        // Exactly one parameter, the one with id "Sync", may report itself as a meta parameter.
        EXPECT_EQ (parameter->isMetaParameter(), id == "Sync") << id;
    }
}

TEST_F (DelayProcessorTest, TakesTheTempoFromThePlayHeadAndKeepsTheLastOneReported)
{
    TempoHead at90 (90.0), noTempo (std::nullopt), atZero (0.0), atHalf (0.5), at140 (140.0);
    SilentHead silent;
    struct Step
    {
        const char* what;
        juce::AudioPlayHead* head;
        float hostBpm;
        float engineBpm;
    };
    const Step steps[] = {
        { "no play head on a fresh instance", nullptr, 120.0f, 120.0f },
        { "a tempo", &at90, 90.0f, 90.0f },
        { "a play head without a position", &silent, 90.0f, 90.0f },
        { "a position without a tempo", &noTempo, 90.0f, 90.0f },
        { "a tempo of 0", &atZero, 90.0f, 90.0f },
        { "no play head", nullptr, 90.0f, 90.0f },
        { "a tempo below 1", &atHalf, 0.5f, 1.0f },
        { "a new tempo", &at140, 140.0f, 140.0f },
    };
    for (const auto& step : steps)
    {
        runBlock (step.head);
        EXPECT_FLOAT_EQ (processor->getHostBpm(), step.hostBpm) << step.what;
        EXPECT_FLOAT_EQ (processor->engine.bpm.load(), step.engineBpm) << step.what;
    }
}

// The time is ticks * 2500 / bpm ms, rounded to whole ms and held within 10 to 4000. Examples: 1
// tick at 120 gives 20.8, stored as 21. 12 ticks at 90 give 333.3, stored as 333. 1 tick at 300
// gives 8.3, raised to 10.
TEST_F (DelayProcessorTest, SyncToTimeSetsTheTimeOfTheDivisionAtTheHostTempo)
{
    struct Case
    {
        double bpm;
        int division;
        float timeMs; // as the Time parameter holds it: whole ms, 10 to 4000
    };
    const Case cases[] = {
        { 120.0, 10, 500.0f }, { 120.0, 33, 4000.0f }, { 60.0, 33, 4000.0f }, // 60 bpm asks for 8000 ms
        { 120.0, 0, 21.0f },   { 90.0, 7, 333.0f },    { 200.0, 22, 1200.0f }, { 300.0, 0, 10.0f },
    };
    for (const auto& c : cases)
    {
        TempoHead head (c.bpm);
        runBlock (&head);
        setInTree ("SyncTIME", (float) c.division);
        processor->syncToTime();
        // The conversion must update both the Time parameter and the engine field.
        EXPECT_FLOAT_EQ (plain ("Time"), c.timeMs) << c.division << " at " << c.bpm;
        EXPECT_FLOAT_EQ (processor->engine.timeMs.load(), c.timeMs) << c.division << " at " << c.bpm;
    }
}

// Ticks are ms * bpm / 2500, truncated, and then the nearest division is taken. Examples: 500 ms
// at 120 is 24 ticks, which is "1/4" at index 10. 4000 ms at 120 is 192 ticks, the last entry.
TEST_F (DelayProcessorTest, TimeToSyncSelectsTheNearestDivisionAtTheHostTempo)
{
    struct Case
    {
        double bpm;
        float timeMs;
        int division;
    };
    const Case cases[] = {
        { 120.0, 500.0f, 10 },  { 120.0, 10.0f, 0 },   // 0.48 ticks, truncated to 0
        { 120.0, 1375.0f, 18 }, // 66 ticks, "11/16"
        { 120.0, 1250.0f, 17 }, // 60 ticks: 4 from "1/1 T", 6 from "9/16"
        { 60.0, 1000.0f, 10 },  { 120.0, 4000.0f, 33 },
    };
    for (const auto& c : cases)
    {
        TempoHead head (c.bpm);
        runBlock (&head);
        setInTree ("Time", c.timeMs);
        processor->timeToSync();
        EXPECT_FLOAT_EQ (plain ("SyncTIME"), (float) c.division) << c.timeMs << " ms at " << c.bpm;
        // The engine has to receive the ticks of the division that was chosen, not the ticks
        // computed from the time.
        EXPECT_FLOAT_EQ (processor->engine.syncTicks.load(), (float) DelaySync::syncDivisionTicks (c.division));
    }
}
} // namespace
