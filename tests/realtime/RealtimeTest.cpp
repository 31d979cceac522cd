// The audio thread allocates nothing and our code on it takes no lock.
//
// Allocations and mutex locks are counted by hooks on malloc and pthread_mutex_lock, on the
// processing thread only (AllocationCounter.h).
//
// In process, the delay processor itself is driven with audio, automation and MIDI controllers:
// its processBlock must allocate nothing at all, and take locks only inside JUCE's parameter
// notification (the listener locks a learnt controller's change and an automated change go
// through), told apart by where each lock is taken from.
//
// Through the VST3 host, JUCE's wrapper makes heap allocations of its own on every process call
// (7.0.5 allocates once per call mapping the buffers). Those are not ours, so each product is
// driven exactly like a trivial JUCE plug-in (tests/fixtures/null_plugin: the same buses, ten
// parameters, controllers setting parameters on the audio thread as MIDI learn does), with the same
// audio, automation and MIDI: whatever the product allocates beyond that fixture is ours, and
// must be nothing.
#include "framework/controls/tests/ControlsTestUtil.h"
#include "framework/processor/ProductProcessor.h"
#include "products/delay/NembraDelayAudioProcessor.h"
#include "tests/host/ProductChecks.h"
#include "tests/realtime/AllocationCounter.h"

#include <cstdlib>
#include <set>
#include <thread>

namespace
{
// Runs a job on a thread of its own, as a host's audio thread runs the plug-in.
template <typename Job>
void onAudioThread (Job&& job)
{
    std::thread audio (std::forward<Job> (job));
    audio.join();
}

#define SKIP_WITHOUT_HOOKS()                                                                      \
    if (! AllocationCounter::available())                                                         \
    GTEST_SKIP() << "the counting hooks are off under the sanitizers"

TEST (CountingHooks, SeeAllocationsAndLocksOnTheCountingThreadOnly)
{
    SKIP_WITHOUT_HOOKS();
    std::mutex mutex;
    AllocationCounter::Counts counted;
    {
        AllocationCounter::Scope scope;
        auto* block = static_cast<char*> (std::malloc (10));
        std::free (block);
        std::vector<int> vector (100);
        { const std::lock_guard<std::mutex> lock (mutex); }
        onAudioThread ([] { std::vector<int> elsewhere (100); }); // another thread: not counted
        counted = scope.counts();
    }
    // malloc, the vector, and what starting a thread allocates here; exactly one lock.
    EXPECT_GE (counted.allocations, 2);
    EXPECT_EQ (counted.locks, 1);

    // Nothing is counted once the scope is gone.
    AllocationCounter::Scope later;
    EXPECT_EQ (later.counts().allocations, 0);
}

//==============================================================================
// The delay processor itself, no wrapper: exactly nothing.
class DelayInProcess : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        processor = std::make_unique<NembraDelayAudioProcessor>();
        processor->prepareToPlay (44100.0, blockSize);
        audio.setSize (2, blockSize);
        midi.ensureSize (1024);

        // Time, SyncTIME, Tone and TapeMode learnt to controllers 20 to 23.
        const std::pair<const char*, int> learnt[] = { { "Time", 20 }, { "SyncTIME", 21 }, { "Tone", 22 }, { "TapeMode", 23 } };
        for (const auto& [id, controller] : learnt)
            processor->midiMap.set (processor->getMidiLearnIndex (id), controller);
    }

    void fillBlock (int block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                audio.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        midi.clear();
        if (block % 3 == 0)
        {
            for (int controller = 20; controller <= 23; ++controller)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + block % 16, controller, random.nextInt (128)), block % blockSize);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 7);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 99, 1), 9); // learnt by nobody
        }
    }

    // One block as a host delivers it: audio and MIDI (fillBlock), then on odd blocks host
    // automation of every parameter, arriving on the audio thread between the blocks as a wrapper
    // delivers it. The scope counts from the automation to the end of the block; inspect reads it.
    template <typename Inspect>
    void processAutomated (int block, Inspect&& inspect)
    {
        fillBlock (block);
        AllocationCounter::Scope scope;
        if (block % 2 == 1)
            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());
        processor->processBlock (audio, midi);
        inspect (scope);
    }

    std::unique_ptr<NembraDelayAudioProcessor> processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    juce::Random random { 11 };
};

TEST_F (DelayInProcess, ProcessBlockAllocatesNothingWithAudioAutomationAndMidiLearn)
{
    SKIP_WITHOUT_HOOKS();
    // A slot still learning takes the next controller on the audio thread.
    processor->midiMap.set (processor->getMidiLearnIndex ("Mix"), MidiLearnMap::learning);

    int64_t allocations = 0;
    onAudioThread ([&]
    {
        for (int block = 0; block < 300; ++block)
            processAutomated (block, [&] (const AllocationCounter::Scope& scope) { allocations += scope.counts().allocations; });
    });

    EXPECT_EQ (allocations, 0);
    if (allocations != 0)
        AllocationCounter::printFirstAllocationStacks();
    EXPECT_NE (processor->midiMap.get (processor->getMidiLearnIndex ("Mix")), MidiLearnMap::learning);
}

// The places where JUCE's own parameter notification locks (the parameter's listener list, the
// parameter tree's adapter), learnt from a bare parameter tree whose listener does nothing.
std::set<const void*> jucesNotificationLockSites()
{
    controls_test::ParameterHost bare;
    struct Quiet final : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override {}
    } quiet;

    bare.state.addParameterListener ("feedback", &quiet);
    auto* parameter = bare.state.getParameter ("feedback");

    std::set<const void*> sites;
    onAudioThread ([&]
    {
        AllocationCounter::Scope scope;
        for (const float value : { 0.1f, 0.9f, 0.9f })
        {
            parameter->setValueNotifyingHost (value);
            parameter->sendValueChangedMessageToListeners (1.0f - value);
        }
        for (const auto* site : scope.lockSites())
            sites.insert (site);
    });
    bare.state.removeParameterListener ("feedback", &quiet);
    return sites;
}

TEST_F (DelayInProcess, ProcessBlockLocksOnlyWhereJucesParameterNotificationLocks)
{
    SKIP_WITHOUT_HOOKS();
    const auto allowed = jucesNotificationLockSites();
    ASSERT_FALSE (allowed.empty()) << "the hook does not see JUCE's listener lock";

    AllocationCounter::Counts audioOnly, unlearnt;
    int64_t locks = 0;
    std::vector<const void*> elsewhere;

    onAudioThread ([&]
    {
        fillBlock (1); // audio, no MIDI
        {
            AllocationCounter::Scope scope;
            processor->processBlock (audio, midi);
            audioOnly = scope.counts();
        }

        fillBlock (1);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 99, 64), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
        {
            AllocationCounter::Scope scope;
            processor->processBlock (audio, midi);
            unlearnt = scope.counts();
        }

        // Learnt controllers and host automation, whose notifications run the change callbacks.
        for (int block = 0; block < 60; ++block)
            processAutomated (block, [&] (const AllocationCounter::Scope& scope)
            {
                locks += scope.counts().locks;
                for (const auto* site : scope.lockSites())
                    if (allowed.count (site) == 0)
                        elsewhere.push_back (site);
            });
    });

    EXPECT_EQ (audioOnly.locks, 0);
    EXPECT_EQ (unlearnt.locks, 0);
    EXPECT_GT (locks, 0);
    EXPECT_TRUE (elsewhere.empty()) << elsewhere.size() << " locks taken outside JUCE's notification, the first at "
                                    << elsewhere.front();
}

//==============================================================================
// Every built plug-in through the host, against the trivial fixture.
struct HostedRun
{
    int64_t allocations = 0;
    int blocks = 0;
};

// The processor's own value of the parameter in slot 0 (learnt to controller 20), read from its
// state chunk and normalised through the plug-in's own parser.
float firstSlotValueInState (TestHost::Plugin& plugin)
{
    const auto chunk = plugin.pluginChunk();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    auto* first = plugin.processorParameters().front();
    if (xml != nullptr)
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            if (TestHost::vst3ParamIdFor (child->getStringAttribute ("id")) == plugin.info (*first).vst3Id)
                return plugin.valueForText (*first, child->getStringAttribute ("value"));
    return -1.0f;
}

HostedRun driveThroughHost (const juce::File& bundle, bool learnt)
{
    constexpr int blockSize = 256;
    constexpr int blocks = 400;
    HostedRun run;

    auto plugin = TestHost::loadOrFail (bundle);
    if (plugin == nullptr)
        return run;
    plugin->prepare (48000.0, blockSize);

    auto automated = plugin->processorParameters();
    automated.resize (std::min<size_t> (automated.size(), 8));

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    juce::Random random (5);

    onAudioThread ([&]
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    audio.setSample (channel, i, random.nextFloat() - 0.5f);
            midi.clear();
            if (block % 2 == 0)
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, random.nextInt (128)), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (2, 21, random.nextInt (128)), 17);
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 30);
            }

            AllocationCounter::Scope scope;
            if (block % 3 == 1)
                for (auto* parameter : automated)
                    plugin->setNormalised (*parameter, random.nextFloat());
            plugin->process (audio, midi);
            run.allocations += scope.counts().allocations;
            ++run.blocks;
        }
    });

    // The learnt controller did reach the processor: controller 20 at 0 moves slot 0 to its start.
    if (learnt)
    {
        // The host hands its queued automation to the edit controller first (reading the state
        // flushes it), so that none of it lands after the controller; the controller then sets
        // slot 0 in the very block that carries it.
        plugin->getState();
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 20, 0), 0);
        plugin->process (audio, midi);
        EXPECT_NEAR (firstSlotValueInState (*plugin), 0.0f, 1.0e-3f) << "controller 20 did not reach slot 0";
    }
    return run;
}

class EveryBundleInRealTime : public ::testing::TestWithParam<TestHost::Bundle>
{
};

TEST_P (EveryBundleInRealTime, AllocatesNothingBeyondWhatJucesWrapperAllocatesForATrivialPlugin)
{
    SKIP_WITHOUT_HOOKS();
    // Slots 0 and 1 learnt to controllers 20 and 21, as the editor's MIDI-learn menu would leave them.
    ASSERT_TRUE (TestHost::learnInSettings (GetParam().productName, { { 0, 20 }, { 1, 21 } }));

    const auto baseline = driveThroughHost (juce::File (NEMBRA_NULL_FIXTURE_BUNDLE), false);
    const auto product = driveThroughHost (GetParam().bundle, true);
    ASSERT_GT (baseline.blocks, 0);
    ASSERT_EQ (product.blocks, baseline.blocks);

    RecordProperty ("juce_allocations_per_block", juce::String ((double) baseline.allocations / baseline.blocks, 2).toStdString());
    EXPECT_LE (product.allocations, baseline.allocations)
        << GetParam().productName << " allocated " << product.allocations << " times in " << product.blocks
        << " blocks; the trivial JUCE plug-in " << baseline.allocations;
}

INSTANTIATE_TEST_SUITE_P (Built, EveryBundleInRealTime, ::testing::ValuesIn (TestHost::builtBundles()), TestHost::testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (EveryBundleInRealTime);
} // namespace
