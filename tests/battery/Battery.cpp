/*
 * Runs the shared parts of every battery case. A Rig loads a bundle and feeds it blocks from a
 * SignalSource through process, which files the block's allocations in the rig's AllocationLedger
 * and folds its output into OutputStats; run repeats that over a length of signal. Case gives each
 * test a fresh settings folder, turns seen faults into failures or known-fault notes, and builds
 * the realtime figure from the ledger. In TearDown it writes the case's row to a file and stdout.
 */
#include "tests/battery/Battery.h"

#include "tests/realtime/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace Battery
{
//==============================================================================
std::string format (const char* pattern, ...)
{
    char text[1024];
    va_list arguments;
    va_start (arguments, pattern);
    // A longer result is cut to 1023 characters.
    std::vsnprintf (text, sizeof (text), pattern, arguments);
    va_end (arguments);
    return text;
}

juce::File rowsFolder()
{
    const auto* folder = std::getenv ("NEMBRA_ARTEFACTS_DIR");
    return (folder != nullptr ? juce::File (folder) : juce::File::getSpecialLocation (juce::File::tempDirectory))
        .getChildFile ("battery");
}

void writeRow (int order, const Row& row)
{
    // One folder per product; the file name starts with the order padded to two digits, so order 3
    // gives "03-", and the same order and case replace the earlier row.
    const auto folder = rowsFolder().getChildFile (TestHost::lettersAndDigitsOf (row.product));
    folder.createDirectory();
    const auto text = row.product + "\t" + row.caseName + "\t" + row.result + "\t" + row.figure + "\n";
    folder.getChildFile (juce::String (order).paddedLeft ('0', 2) + "-" + TestHost::lettersAndDigitsOf (row.caseName) + ".row")
        .replaceWithText (text);
    std::cout << "[battery] " << row.product << " | " << row.caseName << " | " << row.result << " | " << row.figure
              << std::endl;
}

//==============================================================================
const char* nameOf (Signal signal)
{
    switch (signal)
    {
        case Signal::noise: return "noise";
        case Signal::loudNoise: return "+12 dBFS noise";
        case Signal::fullScaleDc: return "full-scale DC";
        case Signal::fullScaleSquare: return "full-scale square";
        case Signal::silence: return "silence";
    }
    return "?";
}

void SignalSource::fill (juce::AudioBuffer<float>& block, int numChannels, int numSamples)
{
    // Square period in samples, at least 2: at 48000 Hz it is 480, 240 samples at +1 then 240 at
    // -1. position advances once per sample frame, so all channels share the square, while noise
    // draws per channel.
    const auto period = juce::jmax (2.0, sampleRate / 100.0);
    for (int i = 0; i < numSamples; ++i, ++position)
        for (int channel = 0; channel < numChannels; ++channel)
        {
            float value = 0.0f;
            switch (signal)
            {
                case Signal::noise: value = random.nextFloat() - 0.5f; break;
                // Uniform [-1, 1) noise scaled to the peak the enum calls +12 dBFS; plain noise
                // spans [-0.5, 0.5).
                case Signal::loudNoise: value = (random.nextFloat() * 2.0f - 1.0f) * 3.9810717f; break;
                case Signal::fullScaleDc: value = 1.0f; break;
                case Signal::fullScaleSquare: value = std::fmod ((double) position, period) < period * 0.5 ? 1.0f : -1.0f; break;
                case Signal::silence: break;
            }
            block.setSample (channel, i, value);
        }
}

//==============================================================================
void OutputStats::add (const juce::AudioBuffer<float>& block, int numChannels, int numSamples)
{
    // Non-finite and subnormal samples are only counted, not added to peak or energy, yet samples
    // counts them, once per channel per sample, so rms spreads the finite energy over all of them.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* data = block.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = data[i];
            switch (std::fpclassify (x))
            {
                case FP_NAN: ++nans; break;
                case FP_INFINITE: ++infinities; break;
                case FP_SUBNORMAL: ++subnormals; break;
                default:
                    peak = std::max (peak, (double) std::abs (x));
                    sumOfSquares += (double) x * (double) x;
                    break;
            }
        }
        samples += numSamples;
    }
}

void OutputStats::add (const OutputStats& other)
{
    samples += other.samples;
    nans += other.nans;
    infinities += other.infinities;
    subnormals += other.subnormals;
    peak = std::max (peak, other.peak);
    sumOfSquares += other.sumOfSquares;
}

std::string OutputStats::describe() const
{
    return format ("%lld samples: %lld NaN, %lld infinite, %lld subnormal, peak %.3g", (long long) samples,
                   (long long) nans, (long long) infinities, (long long) subnormals, peak);
}

//==============================================================================
Rig::Rig (const TestHost::Bundle& bundle) : source (bundle)
{
    // On a failed load host stays null and loaded() is false; the members that use host assume it
    // loaded.
    host = TestHost::loadOrFail (bundle.bundle);
    if (host == nullptr)
        return;
    const auto& all = host->instance().getParameters();
    // own follows host->parameters() order, looked up by index in the instance's full list;
    // learnableOwn leaves out those labelled "Bool", giving the learn slot order.
    for (const auto& info : host->parameters())
    {
        own.push_back (all[info.index]);
        if (info.label != "Bool")
            learnableOwn.push_back (all[info.index]);
    }
    noMidi.ensureSize (256);
}

Rig::~Rig() = default;

bool Rig::isSelector (const juce::AudioProcessorParameter& parameter)
{
    return parameter.isDiscrete() && parameter.getNumSteps() > 2 && parameter.getNumSteps() < 100;
}

int Rig::channels() const
{
    return juce::jmax (1, host->instance().getTotalNumInputChannels(), host->instance().getTotalNumOutputChannels());
}

void Rig::prepare (double sampleRate, int maximumBlockSize) { host->prepare (sampleRate, maximumBlockSize); }

void Rig::process (juce::AudioBuffer<float>& block, int numSamples, juce::MidiBuffer& midi)
{
    const int numChannels = channels();
    jassert (block.getNumChannels() >= numChannels && block.getNumSamples() >= numSamples);
    // A view over block's own channel pointers, so the plug-in writes into block.
    juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, numSamples);

    // Allocations are filed only inside this window, before the stats are gathered; noteCall then
    // feeds realtime's per-call average.
    AllocationLedger::observeOnThisThread (&ledger);
    {
        AllocationCounter::Scope counting;
        host->process (view, midi);
    }
    AllocationLedger::observeOnThisThread (nullptr);
    ledger.noteCall();
    stats.add (view, host->instance().getTotalNumOutputChannels(), numSamples);
}

void Rig::process (juce::AudioBuffer<float>& block, int numSamples)
{
    noMidi.clear();
    process (block, numSamples, noMidi);
}

void Rig::run (SignalSource& signal, juce::int64 numSamples, int blockSize, OutputStats* runStats)
{
    juce::AudioBuffer<float> block (channels(), blockSize);
    // stats is emptied so runStats gets this run alone, then earlier totals are merged back.
    // Example: 1000 samples in blocks of 256 run as 256, 256, 256 and 232.
    const auto before = stats;
    stats = {};
    for (juce::int64 done = 0; done < numSamples; done += blockSize)
    {
        const int count = (int) std::min<juce::int64> (blockSize, numSamples - done);
        signal.fill (block, channels(), count);
        process (block, count);
    }
    if (runStats != nullptr)
        *runStats = stats;
    auto all = before;
    all.add (stats);
    stats = all;
}

void Rig::setAll (const std::vector<float>& values)
{
    // Stops at the shorter list; parameters without a value keep theirs.
    for (size_t i = 0; i < own.size() && i < values.size(); ++i)
        host->setNormalised (*own[i], values[i]);
}

void Rig::setAllRandom (juce::Random& random)
{
    for (auto* parameter : own)
        host->setNormalised (*parameter, random.nextFloat());
}

Rig::StateValues Rig::valuesOf (const juce::MemoryBlock& chunk)
{
    StateValues result;
    // A chunk that isn't binary XML gets a rootType naming its size and empty maps, so two such
    // chunks of equal size compare equal.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr)
    {
        result.rootType = "(not binary XML: " + juce::String ((int) chunk.getSize()) + " bytes)";
        return result;
    }
    result.rootType = xml->getTagName();
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        result.attributes[xml->getAttributeName (i)] = xml->getAttributeValue (i);
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        result.values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
    return result;
}

Rig::StateValues Rig::stateValues() { return valuesOf (host->pluginChunk()); }

std::string Rig::StateValues::differenceTo (const StateValues& other) const
{
    std::string text;
    if (rootType != other.rootType)
        text += "root " + rootType.toStdString() + " -> " + other.rootType.toStdString() + "; ";
    // Once over values, once over attributes: changed or gone keys, then keys only the other has.
    // Example: {mix: 0.5} against {mix: 0.7, gain: 1} gives "mix 0.5 -> 0.7; gain (new) 1; ".
    for (const auto* maps : { &values, &attributes })
    {
        const auto& theirs = maps == &values ? other.values : other.attributes;
        for (const auto& [key, value] : *maps)
            if (auto found = theirs.find (key); found == theirs.end() || found->second != value)
                text += key.toStdString() + " " + value.toStdString() + " -> "
                        + (found == theirs.end() ? std::string ("(gone)") : found->second.toStdString()) + "; ";
        for (const auto& [key, value] : theirs)
            if (maps->count (key) == 0)
                text += key.toStdString() + " (new) " + value.toStdString() + "; ";
    }
    return text;
}

//==============================================================================
void runWhilePumping (const std::vector<std::function<void()>>& jobs)
{
    // The threads hold running and their job by reference, which outlive them since every thread
    // is joined before return; the calling thread pumps messages until the counter reaches zero.
    std::atomic<int> running { (int) jobs.size() };
    std::vector<std::thread> threads;
    for (const auto& job : jobs)
        threads.emplace_back ([&running, &job]
        {
            job();
            --running;
        });
    while (running.load() > 0)
        TestHost::pumpMessages (5);
    for (auto& thread : threads)
        thread.join();
}

int learnEverySlotOf (const TestHost::Bundle& bundle)
{
    int slots = 0;
    {
        Rig probe (bundle);
        // The probe Rig is gone before the settings are forgotten and rewritten. Example: 12
        // learnable parameters give slots 0 to 11 on controllers 20 to 31; an unloaded bundle
        // gives none.
        slots = probe.loaded() ? (int) std::min<size_t> (probe.learnable().size(), maxLearntSlots) : 0;
    }
    TestHost::forgetSettings (bundle.productName);
    std::vector<TestHost::Learnt> learnt;
    for (int slot = 0; slot < slots; ++slot)
        learnt.push_back ({ slot, firstLearntController + slot });
    EXPECT_TRUE (TestHost::learnInSettings (bundle.productName, learnt));
    return slots;
}

//==============================================================================
void Case::SetUp() { TestHost::forgetSettings (productName()); }

void Case::caseIs (int order, const char* name)
{
    caseOrder = order;
    caseName = name;
}

void Case::expectNoFault (const char* key, bool seen, const std::string& detail)
{
    if (! seen)
        return;
    // A seen fault fails unless a knownFaults entry matches its key and product, or has none, and
    // NEMBRA_BATTERY_STRICT isn't exactly "1"; with knownFaults empty every seen fault fails.
    const auto* strict = std::getenv ("NEMBRA_BATTERY_STRICT");
    const auto product = productName();
    const bool known = std::any_of (std::begin (knownFaults), std::end (knownFaults), [&] (const KnownFault& fault)
    {
        return std::strcmp (fault.key, key) == 0 && (fault.product == nullptr || product == fault.product);
    });
    if (known && (strict == nullptr || std::strcmp (strict, "1") != 0))
    {
        if (knownSeen.find (key) == std::string::npos)
            knownSeen += std::string (knownSeen.empty() ? "" : ", ") + key;
        std::cout << "[battery] known fault " << key << ": " << detail << std::endl;
        return;
    }
    ADD_FAILURE() << detail;
}

std::string Case::realtime (Rig& rig)
{
    // Without the hooks nothing is checked; the figure says so.
    if (! AllocationLedger::hooksAvailable())
        return "allocations not counted (sanitizer build)";
    const auto found = rig.ledger.attribute (sharedObjectOf (rig.bundle().bundle));
    int64_t fromLearnNotifications = 0;
    for (const auto& stack : found.oursStacks)
    {
        // A stack whose symbolised frames name both functions is a MIDI-learn notification; every
        // stack of ours is reported under one of the two keys.
        const bool learnNotification = stack.frames.find ("dispatchMidiLearn") != std::string::npos
                                       && stack.frames.find ("triggerAsyncUpdate") != std::string::npos;
        fromLearnNotifications += learnNotification ? stack.count : 0;
        expectNoFault (learnNotification ? "learn-notification-allocates" : "allocates-on-audio-thread", true,
                       "our code allocated on the audio thread, " + std::to_string (stack.count) + " time(s) at:\n" + stack.frames);
    }
    EXPECT_EQ (found.unrecorded, 0) << "more distinct allocating stacks than the ledger holds";
    // Floored at 1 so zero calls divide by 1; the inner format texts last until the outer format
    // returns.
    const auto calls = (double) std::max<juce::int64> (1, rig.ledger.processCalls());
    return format ("RT: %lld allocs of ours in %lld calls%s (JUCE wrapper %.2f/call%s)", (long long) found.ours,
                   (long long) rig.ledger.processCalls(),
                   fromLearnNotifications > 0 ? format (", %lld of them MIDI-learn notifications", (long long) fromLearnNotifications).c_str() : "",
                   (double) found.juces / calls,
                   found.loaders > 0 ? format (", loader TLS %lld", (long long) found.loaders).c_str() : "");
}

void Case::TearDown()
{
    // No row without caseIs. Precedence: failure, skip, pass, then known faults.
    if (caseOrder < 0)
        return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const bool skipped = info != nullptr && info->result()->Skipped();
    const auto result = HasFailure() ? std::string ("FAIL")
                        : skipped       ? std::string ("skipped")
                        : knownSeen.empty() ? std::string ("pass")
                                            : "known fault: " + knownSeen;
    writeRow (caseOrder, { productName().toStdString(), caseName, result, figureText });
}
} // namespace Battery
