/*
 * Tests the delay processor's learn slots (midiMap): how they are read from the shared settings
 * file, how an armed slot learns a controller, how dispatchMidiLearn turns controller messages
 * into parameter changes the host hears, and what reaches the file again. Tests seed the file with
 * writeSettings and read it with readSettings once the processors have been destroyed, which is
 * when their changes are expected to be there. Listeners are attached only around a dispatch, so a
 * log holds that call's announcements alone. Cases that reuse the file delete the settings folder
 * first, so one case cannot see another's file.
 */
#include "framework/processor/tests/ProcessorTestSupport.h"

#include <map>

using namespace processor_tests;

namespace
{
// The delay processor's slot count; the first-run test expects keys "0" to "9" in the file and no
// key "10".
constexpr int delaySlotCount = 10;

// Hears what the processor announces to the host: parameter index and normalised value.
struct AnnouncementLog : juce::AudioProcessorListener
{
    // Each reported change is kept in arrival order, repeats included, so a test can compare the
    // whole sequence at once.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        announced.emplace_back (index, value);
    }
    // Required by the listener interface; only parameter values matter to these tests.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> announced;
};

// The index that audioProcessorParameterChanged reports for this parameter, so expected
// announcements can be written by ID.
int parameterIndex (ProductProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter (id)->getParameterIndex();
}

// Each message gets its own sample position (0, 1, 2, ...) in list order, so a dispatch sees them
// in the order written; the test at 432 needs the first controller to arrive first.
juce::MidiBuffer bufferOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    int position = 0;
    for (const auto& message : messages)
        buffer.addEvent (message, position++);
    return buffer;
}

// Every slot's value in index order, so whole maps compare with one EXPECT_EQ; an armed slot shows
// as MidiLearnMap::learning.
std::vector<int32_t> slotsOf (const ProductProcessor& processor)
{
    std::vector<int32_t> slots;
    for (int slot = 0; slot < processor.midiMap.size(); ++slot)
        slots.push_back (processor.midiMap.get (slot));
    return slots;
}

class MidiLearnTest : public ProcessorTest
{
};
} // namespace

// With no settings written by the test, one processor built and destroyed leaves a file marked
// initialized with every slot present as -1 (unassigned) and no key past the last slot.
TEST_F (MidiLearnTest, FirstRunMarksTheFileAndWritesEverySlotUnassigned)
{
    {
        NembraDelayAudioProcessor processor;
        ASSERT_EQ (processor.midiMap.size(), delaySlotCount);
    }

    const auto settings = readSettings();
    EXPECT_EQ (settings->getIntValue ("initialized"), 1);
    for (int slot = 0; slot < delaySlotCount; ++slot)
    {
        ASSERT_TRUE (settings->containsKey (juce::String (slot))) << slot;
        EXPECT_EQ (settings->getIntValue (juce::String (slot)), -1) << slot;
    }
    EXPECT_FALSE (settings->containsKey (juce::String (delaySlotCount)));
}

// Stored slots are used only when "initialized" reads exactly "1": key "2" = "74" gives slot 2 the
// value 74 under "1", but -1 under "0" or "2".
TEST_F (MidiLearnTest, SlotsAreReadOnlyWhenTheFileIsMarkedInitialised)
{
    struct Case
    {
        const char* initialized;
        std::vector<int32_t> expectedSlots;
    };
    const std::vector<int32_t> stored { -1, -1, 74, -1, -1, 3, -1, -1, -1, 127 };
    const std::vector<int32_t> none (delaySlotCount, -1);
    const Case cases[] = { { "1", stored }, { "0", none }, { "2", none } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.initialized);
        // Deleting the folder keeps the previous case's file from being read instead of the one
        // written next.
        ProductFolders::settingsFolder (productName).deleteRecursively();
        writeSettings ({ { "initialized", c.initialized }, { "2", "74" }, { "5", "3" }, { "9", "127" } });

        {
            NembraDelayAudioProcessor processor;
            EXPECT_EQ (slotsOf (processor), c.expectedSlots);
        }
        // A file that was not marked is marked now, and its stale keys are overwritten.
        const auto settings = readSettings();
        // Every case leaves the file marked, and key "2" holds what the processor used: 74 kept
        // under "1", overwritten with -1 otherwise.
        EXPECT_EQ (settings->getIntValue ("initialized"), 1);
        EXPECT_EQ (settings->getIntValue ("2"), c.expectedSlots[2]);
    }
}

TEST_F (MidiLearnTest, ArmedSlotLearnsTheNextControllerOnAnyChannelAndTheNextInstanceKeepsIt)
{
    writeSettings ({ { "initialized", "1" } });
    {
        NembraDelayAudioProcessor processor;
        AnnouncementLog log;
        processor.addListener (&log);
        // Feedback must not already be 127, or the check at 357 would not show that the learning
        // message set it.
        ASSERT_NE (plainValue (processor, "Feedback"), 127.0f);

        // Slot 2 is the Feedback slot (see 370).
        processor.midiMap.startLearning (2);
        // Channel 5, controller 74, value 127: the armed slot takes 74 whatever the channel, and
        // the same message drives Feedback to its top, announced as 1.0.
        processor.dispatchMidiLearn (bufferOf ({ juce::MidiMessage::controllerEvent (5, 74, 127) }));
        processor.removeListener (&log);

        EXPECT_EQ (processor.midiMap.get (2), 74);
        // The dirty flag marks the map as changed since it was read, which is what gets it written
        // back.
        EXPECT_TRUE (processor.midiMap.dirty.load());
        const std::vector<std::pair<int, float>> expected { { parameterIndex (processor, "Feedback"), 1.0f } };
        EXPECT_EQ (log.announced, expected);
        // Set by the message itself, not left to the host's echo (which JUCE's wrapper drops while
        // the transport plays); the change callback has handed it to the engine.
        EXPECT_EQ (plainValue (processor, "Feedback"), 127.0f);
        // The plain value 127 reaches the engine as 1.27.
        EXPECT_FLOAT_EQ (processor.engine.feedback.load(), 1.27f);
    }

    // The learnt controller outlives the instance: written on destruction and read by the next
    // one.
    EXPECT_EQ (readSettings()->getIntValue ("2"), 74);
    NembraDelayAudioProcessor next;
    EXPECT_EQ (next.midiMap.get (2), 74);
}

TEST_F (MidiLearnTest, OnlyControllerMessagesReachTheSlotsTheyMatch)
{
    // Controller 74 is shared by slots 2 and 5; controller 10 sits on slot 7.
    writeSettings ({ { "initialized", "1" }, { "2", "74" }, { "5", "74" }, { "7", "10" } });
    NembraDelayAudioProcessor processor;
    const int feedback = parameterIndex (processor, "Feedback"); // slot 2
    const int mix = parameterIndex (processor, "Mix");           // slot 5
    const int bypass = parameterIndex (processor, "Bypass");     // slot 7

    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        std::vector<std::pair<int, float>> expected;
    };
    // A controller value v is announced as v/127 (64 gives about 0.504), on any channel; every
    // other kind of message carrying 74 announces nothing.
    const Case cases[] = {
        { "shared controller, value 0", juce::MidiMessage::controllerEvent (1, 74, 0), { { feedback, 0.0f }, { mix, 0.0f } } },
        { "channel 16", juce::MidiMessage::controllerEvent (16, 10, 127), { { bypass, 1.0f } } },
        { "value 64", juce::MidiMessage::controllerEvent (3, 10, 64), { { bypass, 64.0f / 127.0f } } },
        { "unmapped controller", juce::MidiMessage::controllerEvent (1, 75, 100), {} },
        { "note on number 74", juce::MidiMessage::noteOn (1, 74, (juce::uint8) 100), {} },
        { "note off number 74", juce::MidiMessage::noteOff (1, 74, (juce::uint8) 0), {} },
        { "polyphonic pressure 74", juce::MidiMessage::aftertouchChange (1, 74, 100), {} },
        { "program change 74", juce::MidiMessage::programChange (1, 74), {} },
        { "channel pressure", juce::MidiMessage::channelPressureChange (1, 74), {} },
        { "pitch wheel", juce::MidiMessage::pitchWheel (1, 74), {} },
    };

    // Dispatch must never change the slots, so every case compares against this snapshot.
    const auto slotsBefore = slotsOf (processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AnnouncementLog log;
        processor.addListener (&log);
        auto buffer = bufferOf ({ c.message });
        processor.dispatchMidiLearn (buffer);
        processor.removeListener (&log);

        EXPECT_EQ (log.announced, c.expected);
        // Announced values are normalised; the round trip through the parameter's range snaps one
        // to the parameter's nearest step, which is what the parameter is expected to hold.
        for (const auto& [index, value] : c.expected)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
            ASSERT_NE (parameter, nullptr);
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->convertTo0to1 (parameter->convertFrom0to1 (value)))
                << "parameter " << index << " is set as announced, to its nearest step";
        }
        // The slots stay as they were and the buffer keeps its one message unchanged:
        // dispatchMidiLearn only reads it.
        EXPECT_EQ (slotsOf (processor), slotsBefore);
        ASSERT_EQ (buffer.getNumEvents(), 1);
        EXPECT_EQ ((*buffer.begin()).getMessage().getDescription(), c.message.getDescription());
    }
    // Playing mapped controllers is not learning, so the map stays clean and is not rewritten.
    EXPECT_FALSE (processor.midiMap.dirty.load()) << "nothing was learnt";
}

// Slots 0 (Time) and 9 (PingPong) are armed together.
TEST_F (MidiLearnTest, EveryArmedSlotTakesTheSameControllerAndNotesDoNotTeach)
{
    writeSettings ({ { "initialized", "1" } });
    NembraDelayAudioProcessor processor;
    processor.midiMap.startLearning (0);
    processor.midiMap.startLearning (9);

    // A note and a pitch wheel do not teach: both slots stay armed.
    processor.dispatchMidiLearn (bufferOf ({ juce::MidiMessage::noteOn (1, 20, (juce::uint8) 90),
                                             juce::MidiMessage::pitchWheel (1, 300) }));
    EXPECT_EQ (processor.midiMap.get (0), MidiLearnMap::learning);
    EXPECT_EQ (processor.midiMap.get (9), MidiLearnMap::learning);

    AnnouncementLog log;
    processor.addListener (&log);
    // Controller 21 teaches both armed slots and, with value 0, sets both parameters to 0;
    // controller 22 arrives when no slot is armed and maps to none, so it announces nothing.
    processor.dispatchMidiLearn (bufferOf ({ juce::MidiMessage::controllerEvent (2, 21, 0),
                                             juce::MidiMessage::controllerEvent (2, 22, 127) }));
    processor.removeListener (&log);

    EXPECT_EQ (processor.midiMap.get (0), 21);
    EXPECT_EQ (processor.midiMap.get (9), 21) << "the first controller teaches, the second does not re-teach";
    const std::vector<std::pair<int, float>> expected { { parameterIndex (processor, "Time"), 0.0f },
                                                        { parameterIndex (processor, "PingPong"), 0.0f } };
    EXPECT_EQ (log.announced, expected);
}

TEST_F (MidiLearnTest, MenuActionsReachTheFileAsTheUserExpects)
{
    struct Case
    {
        const char* what;
        std::function<void (MidiLearnMap&)> action;
        int expectedInFile;
    };
    // Slot 3 starts at 20: arming drops the 20 and, with no controller taught, -1 is saved; a
    // detach saves -1; arming then stopping restores 20, so the file keeps it.
    const Case cases[] = {
        { "armed and never taught is saved unassigned", [] (MidiLearnMap& m) { m.startLearning (3); m.learn (0, 1); }, -1 },
        { "a detach sticks on its own", [] (MidiLearnMap& m) { m.detach (3); }, -1 },
        { "a stopped learn alone leaves the file", [] (MidiLearnMap& m) { m.startLearning (3); m.stopLearning (3); }, 20 },
        { "nothing done leaves the file", [] (MidiLearnMap&) {}, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProductFolders::settingsFolder (productName).deleteRecursively();
        writeSettings ({ { "initialized", "1" }, { "3", "20" } });
        {
            NembraDelayAudioProcessor processor;
            ASSERT_EQ (processor.midiMap.get (3), 20);
            c.action (processor.midiMap);
        }
        // The default -99 tells a missing key apart from an unassigned -1.
        EXPECT_EQ (readSettings()->getIntValue ("3", -99), c.expectedInFile);
    }
}

// Two instances in one host share the settings file. Each writes back the slots it changed, and
// only those: the one closed last no longer resets what the other learnt, on a first run (every
// slot filled in unassigned where no one wrote it) as after it, and a slot read before another
// instance changed it is not written back.
TEST_F (MidiLearnTest, TwoInstancesLearningDifferentSlotsKeepBothInEitherOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, juce::String>> settingsBefore; // none: the first run
        bool firstClosesFirst;
    };
    const Case cases[] = {
        { "first run, first closed first", {}, true },
        { "first run, second closed first", {}, false },
        { "slot 1 read as 5, first closed first", { { "initialized", "1" }, { "1", "5" } }, true },
        { "slot 1 read as 5, second closed first", { { "initialized", "1" }, { "1", "5" } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProductFolders::settingsFolder (productName).deleteRecursively();
        // Cases after the first run write the file directly with the processor's own options, so
        // only the listed keys exist.
        if (! c.settingsBefore.empty())
        {
            // The folder was deleted just above.
            settingsFile().getParentDirectory().createDirectory();
            juce::PropertiesFile file (settingsFile(), settingsOptions());
            for (const auto& [key, value] : c.settingsBefore)
                file.setValue (key, value);
            ASSERT_TRUE (file.save());
        }

        auto first = std::make_unique<NembraDelayAudioProcessor>();
        auto second = std::make_unique<NembraDelayAudioProcessor>();
        // Each instance learns a different slot: the first takes controller 7 on slot 0, the
        // second controller 8 on slot 1.
        first->midiMap.startLearning (0);
        first->dispatchMidiLearn (bufferOf ({ juce::MidiMessage::controllerEvent (1, 7, 100) }));
        second->midiMap.startLearning (1);
        second->dispatchMidiLearn (bufferOf ({ juce::MidiMessage::controllerEvent (1, 8, 100) }));
        ASSERT_EQ (first->midiMap.get (0), 7);
        ASSERT_EQ (second->midiMap.get (1), 8);

        // Either the first closes before the second, or the second closes first; the later reset
        // of an already emptied pointer does nothing.
        if (c.firstClosesFirst)
            first.reset();
        second.reset();
        first.reset();

        const auto settings = readSettings();
        EXPECT_EQ (settings->getIntValue ("initialized"), 1);
        EXPECT_EQ (settings->getIntValue ("0", -99), 7);
        EXPECT_EQ (settings->getIntValue ("1", -99), 8);
        // A first run fills the rest in; after it no one had a reason to write them.
        const int untouched = c.settingsBefore.empty() ? -1 : -99;
        for (int slot = 2; slot < delaySlotCount; ++slot)
            EXPECT_EQ (settings->getIntValue (juce::String (slot), -99), untouched) << slot;
    }
}

// The slot index comes from an exact, case-sensitive ID match: "time" and the empty ID give -1, as
// does an unknown one.
TEST_F (MidiLearnTest, SlotLookupIsByExactParameterId)
{
    NembraDelayAudioProcessor processor;
    const std::map<juce::String, int> cases { { "Time", 0 }, { "SyncTIME", 1 }, { "Feedback", 2 }, { "PingPong", 9 },
                                              { "time", -1 }, { "Nope", -1 }, { "", -1 } };
    for (const auto& [id, slot] : cases)
        EXPECT_EQ (processor.getMidiLearnIndex (id), slot) << id;
}

// A map with one slot (index 0): index 1 and -1 lie outside, so the set and detach change nothing,
// both read unassigned and the map stays clean.
TEST_F (MidiLearnTest, MapOutsideItsSlotsReadsUnassignedAndIgnoresWrites)
{
    MidiLearnMap map;
    map.addSlot();
    map.set (1, 5);
    map.detach (-1);
    EXPECT_EQ (map.get (1), MidiLearnMap::unassigned);
    EXPECT_EQ (map.get (-1), MidiLearnMap::unassigned);
    EXPECT_FALSE (map.dirty.load());
}
