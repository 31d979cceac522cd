#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Heap allocations made on an audio thread while a plug-in processes, told apart by who made them.
//
// The counting hook (tests/realtime/AllocationCounter.h) hands every counted allocation's call
// stack to a Ledger, which keeps each distinct stack once with its count, in fixed storage (it runs
// inside malloc). Afterwards attribute() resolves the frames that lie in the plug-in's shared
// object against that object's own symbol table (the .symtab: our symbols are hidden, so dladdr
// cannot name them) and calls an allocation ours when any frame in the plug-in belongs to a
// function outside JUCE, the VST3 SDK and the standard library. JUCE's VST3 wrapper allocates on
// every process call (7.0.5: its buffer mapper); those stacks hold JUCE frames only and are
// counted apart. Allocations of the host side (the test executable) are not the plug-in's at all,
// nor is the dynamic loader's first-use thread-local storage of the plug-in on a new thread.
namespace Battery
{
class AllocationLedger
{
public:
    static constexpr int maxFrames = 32;
    static constexpr int maxStacks = 128;

    // Sets this ledger as the calling thread's observer (nullptr: none).
    static void observeOnThisThread (AllocationLedger* ledger);
    static bool hooksAvailable();

    void clear();
    void noteCall() { ++calls; }
    int64_t processCalls() const { return calls; }
    int64_t allocations() const { return total.load(); }

    struct Stack
    {
        void* frames[maxFrames];
        int depth = 0;
        uint64_t hash = 0;
        int64_t count = 0;
    };

    struct Attribution
    {
        int64_t ours = 0, juces = 0, hosts = 0, loaders = 0, unrecorded = 0;
        std::string oursReport; // each stack of ours, symbolised, innermost first
        struct OurStack
        {
            int64_t count;
            std::string frames;
        };
        std::vector<OurStack> oursStacks;
    };

    // Which allocations came from our code inside the given shared object.
    Attribution attribute (const juce::File& sharedObject) const;

private:
    static void observe (void* context, void* const* frames, int depth);

    Stack stacks[maxStacks];
    std::atomic<int64_t> total { 0 };
    std::atomic<int64_t> overflow { 0 };
    int64_t calls = 0;
};

// The plug-in's shared object inside a VST3 bundle.
juce::File sharedObjectOf (const juce::File& bundle);

// True when the mangled symbol belongs to JUCE, the VST3 SDK or the C++ runtime (exposed for the
// attribution's own test).
bool isForeignSymbol (const char* mangledName);
} // namespace Battery
