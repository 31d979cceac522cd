// Nembra Spindra: the whole processBlock (engine, MIDI-learn dispatch) beside the engine alone.
#include "bench/ProcessorBench.h"
#include "products/spindra/NembraSpindraAudioProcessor.h"

NEMBRA_PROCESSOR_BENCHMARKS (NembraSpindraAudioProcessor, "Spindra")
