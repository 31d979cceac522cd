#pragma once
// A product's whole processBlock (the processor, its MIDI-learn dispatch, the engine with its
// meters) beside the engine alone, both on one processor at its defaults, so that the difference is
// what the processor adds per block. Each product registers the pair in bench/<product>_processor_bench.cpp:
//
//     NEMBRA_PROCESSOR_BENCHMARKS (NembraDelayAudioProcessor, "Delay")
//
// which names them BM_ProcessorDelay/whole and BM_ProcessorDelay/engine (bench/run_bench.py pairs them).

#include "bench/AudioBench.h"
#include "bench/JuceBench.h"
#include "framework/processor/tests/ScopedPrivateHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace processor_bench
{
// JUCE's message machinery, which the parameter tree needs, and a private home folder: a processor
// writes its settings file there, never into the user's own, and reads no default preset installed
// on the machine. The session stays up until the process ends: shut down from a static destructor,
// JUCE would walk its list of objects deleted at shutdown after that list (a function-local static
// made later, by the first painted text) is gone.
inline void startJuceOnce()
{
    static const auto* session = new ScopedPrivateHome ("nembra-bench-home", ScopedPrivateHome::Juce::started);
    juce::ignoreUnused (session);
}

template <typename Processor>
struct Rig
{
    Rig()
    {
        startJuceOnce();
        processor = std::make_unique<Processor>();
        processor->setRateAndBufferSizeDetails (kBenchRate, kBenchBlock);
        processor->prepareToPlay (kBenchRate, kBenchBlock);

        input = nembra::bench::noiseBuffer (kBenchBlock, 0.5f, 1);
        block.makeCopyOf (input);
        // A controller no parameter has learnt: the dispatch walks every slot for it.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);

        for (int i = 0; i < 200; ++i) // past the smoothers' start and with the lines filled
            whole();
    }

    void whole()
    {
        block.makeCopyOf (input, true);
        processor->processBlock (block, midi);
    }

    void engineAlone()
    {
        block.makeCopyOf (input, true);
        processor->engine.process (block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples());
    }

    std::unique_ptr<Processor> processor;
    juce::AudioBuffer<float> input, block;
    juce::MidiBuffer midi;
};

// One block per iteration through `step` (Rig::whole or Rig::engineAlone) of a rig of its own.
template <typename Processor, void (Rig<Processor>::*step)()>
void timeRig (benchmark::State& state)
{
    Rig<Processor> rig;
    nembra::bench::timeBlocks (state, 0, [&]
    {
        (rig.*step)();
        benchmark::DoNotOptimize (rig.block.getReadPointer (0));
    });
}

template <typename Processor>
bool registerPair (const char* product)
{
    const std::string base = std::string ("BM_Processor") + product;
    benchmark::RegisterBenchmark ((base + "/whole").c_str(), timeRig<Processor, &Rig<Processor>::whole>);
    benchmark::RegisterBenchmark ((base + "/engine").c_str(), timeRig<Processor, &Rig<Processor>::engineAlone>);
    return true;
}
} // namespace processor_bench

#define NEMBRA_PROCESSOR_BENCHMARKS(ProcessorClass, productLabel) \
    [[maybe_unused]] static const bool nembraProcessorBenchmarks##ProcessorClass = \
        processor_bench::registerPair<ProcessorClass> (productLabel);
