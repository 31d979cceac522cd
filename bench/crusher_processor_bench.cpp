// Nembra Crusher: the whole processBlock (engine, MIDI-learn dispatch) beside the engine alone.
#include "bench/ProcessorBench.h"
#include "products/crusher/NembraCrusherAudioProcessor.h"

NEMBRA_PROCESSOR_BENCHMARKS (NembraCrusherAudioProcessor, "Crusher")
