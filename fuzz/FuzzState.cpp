// libFuzzer target over everything a host or a preset file can hand the state side: the host chunk
// (binary XML or the older stream), and the older stream read directly as a preset file would be.
//
// The first byte picks the road, the rest is the data:
//   0: setStateInformation with the bytes as they are
//   1: setStateInformation with "VC2!" and the length put in front (reaches the XML parser quickly)
//   2: setStateInformation with "Vqlr" put in front (the older stream through the host)
//   3: the product's readLegacyState over the bytes (an older preset file)
// After every input the processor must hold finite values inside their ranges, process a block
// into finite samples, and take its own chunk back unchanged.

#include "products/delay/NembraDelayAudioProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzz: %s\n", what);
        std::abort();
    }
}

struct Harness
{
    Harness()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.getStateInformation (baseline);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    NembraDelayAudioProcessor processor;
    juce::MemoryBlock baseline;
    static constexpr int blockSize = 64;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

juce::String valuesText (ProductProcessor& processor)
{
    juce::String text;
    for (auto* parameter : processor.getParameters())
        text << parameter->getValue() << " ";
    return text;
}

void checkInvariants (Harness& h)
{
    for (auto* parameter : h.processor.getParameters())
    {
        const float value = parameter->getValue();
        check (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter outside its range");
    }

    for (int channel = 0; channel < h.buffer.getNumChannels(); ++channel)
        for (int i = 0; i < Harness::blockSize; ++i)
            h.buffer.setSample (channel, i, std::sin ((float) i * 0.1f) * 0.5f);
    h.processor.processBlock (h.buffer, h.midi);
    for (int channel = 0; channel < h.buffer.getNumChannels(); ++channel)
        for (int i = 0; i < Harness::blockSize; ++i)
            check (std::isfinite (h.buffer.getSample (channel, i)), "non-finite output");

    juce::MemoryBlock chunk;
    h.processor.getStateInformation (chunk);
    const auto before = valuesText (h.processor);
    h.processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    check (valuesText (h.processor) == before, "own chunk not restored");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;
    auto& processor = harness.processor;
    processor.setStateInformation (harness.baseline.getData(), (int) harness.baseline.getSize());

    if (size == 0)
        return 0;

    const int road = data[0] % 4;
    const auto* payload = data + 1;
    const auto payloadSize = size - 1;

    juce::MemoryBlock wrapped;
    if (road == 1 || road == 2)
    {
        juce::MemoryOutputStream out (wrapped, false);
        if (road == 1)
        {
            out.write ("VC2!", 4);
            out.writeInt ((int) payloadSize);
        }
        else
        {
            out.write ("Vqlr", 4);
        }
        out.write (payload, payloadSize);
    }

    switch (road)
    {
        case 0:
            processor.setStateInformation (payload, (int) payloadSize);
            break;
        case 1:
        case 2:
            processor.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
            break;
        default:
        {
            juce::MemoryInputStream input (payload, payloadSize, false);
            processor.readLegacyState (input);
            break;
        }
    }

    checkInvariants (harness);
    return 0;
}
