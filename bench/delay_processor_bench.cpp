// Nembra Delay: the whole processBlock (tempo from the play head, engine, MIDI-learn dispatch)
// beside the engine alone.
#include "bench/ProcessorBench.h"
#include "products/delay/NembraDelayAudioProcessor.h"

NEMBRA_PROCESSOR_BENCHMARKS (NembraDelayAudioProcessor, "Delay")
