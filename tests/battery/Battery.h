#pragma once

#include "tests/battery/AudioThreadAllocations.h"
#include "tests/host/ProductChecks.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What every built plug-in must survive: the shared parts of the reliability battery. Each case
// is one GoogleTest over every built bundle (BatteryTest.cpp, BatteryEditorTest.cpp); each writes
// one row (case, result, figure) for its product, and battery_table prints the rows as one table
// per plug-in after the cases have run.
namespace Battery
{
//==============================================================================
// The table's rows, one file per product and case under NEMBRA_ARTEFACTS_DIR/battery.
struct Row
{
    std::string product, caseName, result, figure;
};

juce::File rowsFolder();
void writeRow (int order, const Row& row);

//==============================================================================
// Test inputs, block by block.
enum class Signal
{
    noise,         // -6 dBFS peaks
    loudNoise,     // +12 dBFS peaks
    fullScaleDc,
    fullScaleSquare, // 100 Hz
    silence
};
const char* nameOf (Signal signal);

class SignalSource
{
public:
    SignalSource (Signal signalToUse, double sampleRateToUse, juce::int64 seed = 1)
        : signal (signalToUse), sampleRate (sampleRateToUse), random (seed)
    {
    }
    void fill (juce::AudioBuffer<float>& block, int numChannels, int numSamples);

private:
    Signal signal;
    double sampleRate;
    juce::Random random;
    juce::int64 position = 0;
};

//==============================================================================
// What came out: non-finite and subnormal samples, the loudest finite one.
struct OutputStats
{
    juce::int64 samples = 0, nans = 0, infinities = 0, subnormals = 0;
    double peak = 0.0, sumOfSquares = 0.0;

    void add (const juce::AudioBuffer<float>& block, int numChannels, int numSamples);
    void add (const OutputStats& other);
    bool clean() const { return nans == 0 && infinities == 0 && subnormals == 0; }
    double rms() const { return samples > 0 ? std::sqrt (sumOfSquares / (double) samples) : 0.0; }
    std::string describe() const;
};

// Louder than this is a runaway, not a loud effect: +36 dBFS.
constexpr double outputBound = 64.0;

//==============================================================================
// One hosted instance of a bundle, and the audio thread's view of it.
class Rig
{
public:
    explicit Rig (const TestHost::Bundle& bundle);
    ~Rig();

    bool loaded() const { return host != nullptr; }
    TestHost::Plugin& plugin() { return *host; }
    juce::AudioPluginInstance& instance() { return host->instance(); }
    const TestHost::Bundle& bundle() const { return source; }

    // The processor's own parameters (not those JUCE's wrapper adds), in host order.
    const std::vector<juce::AudioProcessorParameter*>& parameters() const { return own; }
    // Those with a MIDI-learn slot (every one not labelled "Bool"), slot order.
    const std::vector<juce::AudioProcessorParameter*>& learnable() const { return learnableOwn; }
    juce::AudioProcessorParameter* parameter (const juce::String& id) const { return host->parameter (id); }
    // A selector: a discrete parameter with a handful of values (more than two, fewer than 100).
    static bool isSelector (const juce::AudioProcessorParameter& parameter);

    int channels() const;
    void prepare (double sampleRate, int maximumBlockSize);

    // One block through the plug-in: counted (allocations of the calling thread), checked.
    void process (juce::AudioBuffer<float>& block, int numSamples, juce::MidiBuffer& midi);
    void process (juce::AudioBuffer<float>& block, int numSamples);
    // Source into the plug-in for a number of samples, in blocks.
    void run (SignalSource& source, juce::int64 numSamples, int blockSize, OutputStats* stats = nullptr);

    // Host edits of every own parameter (normalised).
    void setAll (const std::vector<float>& values);
    void setAllRandom (juce::Random& random);

    // The processor's own state: its chunk as PARAM id -> value text, and the root's attributes.
    struct StateValues
    {
        juce::String rootType;
        std::map<juce::String, juce::String> values, attributes;
        bool operator== (const StateValues& other) const
        {
            return rootType == other.rootType && values == other.values && attributes == other.attributes;
        }
        bool operator!= (const StateValues& other) const { return ! (*this == other); }
        std::string differenceTo (const StateValues& other) const;
    };
    StateValues stateValues();
    static StateValues valuesOf (const juce::MemoryBlock& pluginChunk);

    OutputStats stats;
    AllocationLedger ledger;

private:
    TestHost::Bundle source;
    std::unique_ptr<TestHost::Plugin> host;
    std::vector<juce::AudioProcessorParameter*> own, learnableOwn;
    juce::MidiBuffer noMidi;
};

//==============================================================================
// Runs each job on a thread of its own (a host's audio thread, an automation thread, ...) while
// the calling thread, JUCE's message thread, keeps its message loop going; returns when all end.
void runWhilePumping (const std::vector<std::function<void()>>& jobs);

// MIDI learn as the editor's menu leaves it, in a fresh settings file of the product (the test's
// private home): each learnable slot i, up to maxLearntSlots, follows controller
// firstLearntController + i. Returns how many slots are learnt.
constexpr int firstLearntController = 20;
constexpr int maxLearntSlots = 80; // controllers 20..99
int learnEverySlotOf (const TestHost::Bundle& bundle);

std::string format (const char* pattern, ...);

//==============================================================================
// Faults of the plug-ins that the battery found and that are reported but not mended yet. A case
// that meets one names it in its row ("known fault: ...") instead of failing, so that the rest of
// the battery keeps guarding main; NEMBRA_BATTERY_STRICT=1 in the environment fails them as well.
// Mend the fault, then delete its line here.
struct KnownFault
{
    const char* product; // nullptr: every product (the fault is the framework's)
    const char* key;
    const char* what;
};
// None at present: a list of none is kept so that the next one is one line.
inline constexpr std::array<KnownFault, 0> knownFaults {};

//==============================================================================
// The fixture of every case: the bundle under test, a fresh settings folder, and the row.
class Case : public ::testing::TestWithParam<TestHost::Bundle>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Call once in the test: the case's place and name in the table.
    void caseIs (int order, const char* name);
    void figure (const std::string& text) { figureText = text; }

    // Fails the case when the fault is seen, unless it is a known one (see knownFaults).
    void expectNoFault (const char* key, bool seen, const std::string& detail);
    // EXPECTs that our code allocated nothing on the rig's audio thread; returns the figure's text.
    std::string realtime (Rig& rig);
    const juce::String& productName() const { return GetParam().productName; }

private:
    int caseOrder = -1;
    std::string caseName, figureText, knownSeen;
};

// The five products' state types: a chunk of another product carries one of them.
constexpr const char* stateTypes[] = { "DelayParams", "CrusherParams", "SpindraParams", "ChorusParams", "CompressorParams" };
} // namespace Battery
