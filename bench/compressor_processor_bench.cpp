// Nembra Compressor: the whole processBlock (engine, MIDI-learn dispatch) beside the engine alone.
#include "bench/ProcessorBench.h"
#include "products/compressor/NembraCompressorAudioProcessor.h"

NEMBRA_PROCESSOR_BENCHMARKS (NembraCompressorAudioProcessor, "Compressor")
