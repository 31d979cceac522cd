#include "products/compressor/NembraCompressorAudioProcessor.h"

#include "products/compressor/CompressorTexts.h"
#include "products/compressor/NembraCompressorAudioProcessorEditor.h"

#include <NembraCompressorInfo.h>

namespace
{
using nembra::compressor::CompressorEngine;

constexpr ProductProcessor::Identity compressorIdentity { NembraCompressorInfo::name, "CompressorParams", 0.0 };

// The order numbers the MIDI-learn slots and is the order of the older stream. Every change
// callback is one atomic exchange into the engine.
// id, name, unit label, start, end, step, root degree, default, value text, text parse, change
constexpr ParameterRow<CompressorEngine> parameterTable[] = {
    { "Attack", "Attack", "ms", 0.0f, 10.0f, 0.0f, 3.0f, 1.0f, decimalsText<2>, nullptr,
      [] (CompressorEngine& e, float v) { e.attackMs.exchange (v); } },
    { "Release", "Release", "ms", 10.0f, 1000.0f, 0.0f, 3.0f, 100.0f, decimalsText<1>, nullptr,
      [] (CompressorEngine& e, float v) { e.releaseMs.exchange (v); } },
    { "Threshold", "Threshold", "dB", -60.0f, 0.0f, 0.5f, 0.0f, -30.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.thresholdDb.exchange (v); } },
    { "Ratio", "Ratio", " ", 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, ratioText, ratioFromText,
      [] (CompressorEngine& e, float v) { e.ratioAmount.exchange (v); } },
    { "Out", "Out", "dB", -24.0f, 24.0f, 0.1f, 0.0f, 0.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.outDb.exchange (v); } },
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, onOffFromText,
      [] (CompressorEngine& e, float v) { e.bypassed.exchange (v == 0.0f); } },
    { "Choke", "Choke", "%", 0.0f, 100.0f, 1.0f, 0.0f, 50.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.chokeDb.exchange (12.0f - v * 0.18f); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, 0.0f, 100.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.mix.exchange (v * 0.01f); } },
};
} // namespace

NembraCompressorAudioProcessor::NembraCompressorAudioProcessor() : EngineProcessor (compressorIdentity)
{
    addParameters (parameterTable, engine);
    completeConstruction();
}

juce::AudioProcessorEditor* NembraCompressorAudioProcessor::createEditor()
{
    return new NembraCompressorAudioProcessorEditor (*this);
}

void NembraCompressorAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);
    // Every value is stored; one missing at the end of a short stream reads as 0.
    readLegacyValues (input, parameterTable);
}
