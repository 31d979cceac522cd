#pragma once

#include "framework/processor/ProductProcessor.h"

#include <type_traits>
#include <utility>

// A product processor around its engine, held by value: what every product does with it. The
// engine is prepared for the host's rate (after the input channel count, where it takes one) and
// then handed every parameter's value again; each block runs through it in place. An engine that
// delays its output (getLatencySamples) reports that latency, and one with a bypass path of its
// own (processBypassed) runs the host's bypass through it, so that the output stays as late
// either way. Every engine keeps `wasBypassed`, the Effect switch as its last block saw it, and
// starts from a cleared state when it comes back on: the host's bypass sets it too, so that what
// the engine held before the host's bypass never plays after it.
//
// A product derives from EngineProcessor<ItsEngine>, describes its parameters in its constructor
// and adds its editor and its reader of the older stream.
template <typename Engine>
class EngineProcessor : public ProductProcessor
{
public:
    explicit EngineProcessor (const Identity& identityToUse) : ProductProcessor (identityToUse) {}

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    void prepareToPlay (double sampleRate, int) override
    {
        if constexpr (takesInputChannelCount)
            engine.numInputChannels = getTotalNumInputChannels();
        engine.prepare (sampleRate);
        if constexpr (delaysItsOutput)
            setLatencySamples (engine.getLatencySamples());
        refreshAllParameters();
    }

    // An engine that works out how long it rings after its input stops (tailSeconds) reports that.
    double currentTailSeconds() const override
    {
        if constexpr (reportsItsTail)
            return engine.tailSeconds();
        else
            return ProductProcessor::currentTailSeconds();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override
    {
        processWithEngine (buffer, midiMessages);
    }

    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override
    {
        if constexpr (hasBypassPath)
        {
            juce::ScopedNoDenormals noDenormals;
            engine.processBypassed (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
        }
        else
        {
            juce::AudioProcessor::processBlockBypassed (buffer, midiMessages);
        }
        // As after the Effect switch: the effect starts again from a cleared state when the host
        // lets it run again (a path that kept the output late has kept running). A plain flag of
        // the audio thread's; the engine clears at the start of its next block.
        engine.wasBypassed = true;
        // The knobs still turn while the host bypasses the effect, learnt controllers included.
        dispatchMidiLearn (midiMessages);
    }

    Engine engine;

protected:
    // What every product's processBlock does: the engine over the whole buffer in place, then the
    // MIDI-learn pass over the block's MIDI (left as it is).
    void processWithEngine (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midiMessages)
    {
        juce::ScopedNoDenormals noDenormals;
        engine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
        dispatchMidiLearn (midiMessages);
    }

private:
    template <typename E, typename = void>
    struct TakesInputChannelCount : std::false_type {};
    template <typename E>
    struct TakesInputChannelCount<E, std::void_t<decltype (std::declval<E&>().numInputChannels)>> : std::true_type {};

    template <typename E, typename = void>
    struct DelaysItsOutput : std::false_type {};
    template <typename E>
    struct DelaysItsOutput<E, std::void_t<decltype (std::declval<const E&>().getLatencySamples())>> : std::true_type {};

    template <typename E, typename = void>
    struct HasBypassPath : std::false_type {};
    template <typename E>
    struct HasBypassPath<E, std::void_t<decltype (std::declval<E&>().processBypassed (nullptr, 0, 0))>> : std::true_type {};

    template <typename E, typename = void>
    struct ReportsItsTail : std::false_type {};
    template <typename E>
    struct ReportsItsTail<E, std::void_t<decltype (std::declval<const E&>().tailSeconds())>> : std::true_type {};

    static constexpr bool takesInputChannelCount = TakesInputChannelCount<Engine>::value;
    static constexpr bool delaysItsOutput = DelaysItsOutput<Engine>::value;
    static constexpr bool hasBypassPath = HasBypassPath<Engine>::value;
    static constexpr bool reportsItsTail = ReportsItsTail<Engine>::value;
    // The host's bypass must come out as late as the effect: a bypass path of its own is what
    // keeps it so.
    static_assert (! delaysItsOutput || hasBypassPath, "an engine that delays its output needs a bypass path");

    JUCE_DECLARE_NON_COPYABLE (EngineProcessor)
};
