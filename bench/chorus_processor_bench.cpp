// Nembra Chorus: the whole processBlock (engine, MIDI-learn dispatch) beside the engine alone.
#include "bench/ProcessorBench.h"
#include "products/chorus/NembraChorusAudioProcessor.h"

NEMBRA_PROCESSOR_BENCHMARKS (NembraChorusAudioProcessor, "Chorus")
