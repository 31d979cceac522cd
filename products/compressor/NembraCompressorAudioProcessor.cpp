#include "products/compressor/NembraCompressorAudioProcessor.h"

#include "products/compressor/CompressorTexts.h"
#include "products/compressor/NembraCompressorAudioProcessorEditor.h"

#include <NembraCompressorInfo.h>

namespace
{
using nembra::compressor::CompressorEngine;

constexpr ProductProcessor::Identity compressorIdentity { NembraCompressorInfo::name, "CompressorParams", 0.0 };

using TextFunction = juce::String (*) (float, int);
using ParseFunction = float (*) (const juce::String&);
using StoreFunction = void (*) (CompressorEngine&, float);

juce::String twoDecimals (float value, int) { return decimalsValueToText (value, 2); }
juce::String oneDecimal (float value, int) { return decimalsValueToText (value, 1); }

struct ParameterRow
{
    const char* id;
    const char* name;
    const char* unitLabel;
    float start, end, interval;
    float rootDegree; // 0: linear with the interval as its step
    float defaultValue;
    TextFunction valueToText; // nullptr: the parameter's own text
    ParseFunction textToValue; // nullptr: the parameter's own number parse
    StoreFunction store;       // the change callback: one atomic exchange into the engine
};

// The order numbers the MIDI-learn slots and is the order of the older stream.
constexpr ParameterRow parameterTable[] = {
    { "Attack", "Attack", "ms", 0.0f, 10.0f, 0.0f, 3.0f, 1.0f, twoDecimals, nullptr,
      [] (CompressorEngine& e, float v) { e.attackMs.exchange (v); } },
    { "Release", "Release", "ms", 10.0f, 1000.0f, 0.0f, 3.0f, 100.0f, oneDecimal, nullptr,
      [] (CompressorEngine& e, float v) { e.releaseMs.exchange (v); } },
    { "Threshold", "Threshold", "dB", -60.0f, 0.0f, 0.5f, 0.0f, -30.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.thresholdDb.exchange (v); } },
    { "Ratio", "Ratio", " ", 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, ratioText, ratioFromText,
      [] (CompressorEngine& e, float v) { e.ratioAmount.exchange (v); } },
    { "Out", "Out", "dB", -24.0f, 24.0f, 0.1f, 0.0f, 0.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.outDb.exchange (v); } },
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, nullptr,
      [] (CompressorEngine& e, float v) { e.bypassed.exchange (v == 0.0f); } },
    { "Choke", "Choke", "%", 0.0f, 100.0f, 1.0f, 0.0f, 50.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.chokeDb.exchange (12.0f - v * 0.18f); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, 0.0f, 100.0f, nullptr, nullptr,
      [] (CompressorEngine& e, float v) { e.mix.exchange (v * 0.01f); } },
};

juce::NormalisableRange<float> rangeOf (const ParameterRow& row)
{
    return row.rootDegree != 0.0f ? rootSkewedRange (row.start, row.end, row.rootDegree)
                                  : linearRange (row.start, row.end, row.interval);
}
} // namespace

NembraCompressorAudioProcessor::NembraCompressorAudioProcessor() : ProductProcessor (compressorIdentity)
{
    for (const auto& row : parameterTable)
        addParameter (row.id, row.name, row.unitLabel, rangeOf (row), row.defaultValue, row.valueToText,
                      row.textToValue, [this, store = row.store] (float v) { store (engine, v); });

    completeConstruction();
}

NembraCompressorAudioProcessor::~NembraCompressorAudioProcessor() = default;

void NembraCompressorAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
    // Both paths, on and off, come out one millisecond of whole samples late (the look-ahead):
    // the host aligns the track by exactly what the lines delay.
    setLatencySamples (engine.getLatencySamples());
    refreshAllParameters();
}

void NembraCompressorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    processWithEngine (engine, buffer, midiMessages);
}

juce::AudioProcessorEditor* NembraCompressorAudioProcessor::createEditor()
{
    return new NembraCompressorAudioProcessorEditor (*this);
}

void NembraCompressorAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);
    // Every value is stored; one missing at the end of a short stream reads as 0.
    for (const auto& row : parameterTable)
        setParameterValueInTree (row.id, (double) input.readFloat());
}
