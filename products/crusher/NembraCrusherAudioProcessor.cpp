#include "products/crusher/NembraCrusherAudioProcessor.h"

#include "products/crusher/NembraCrusherAudioProcessorEditor.h"

#include <NembraCrusherInfo.h>

namespace
{
constexpr ProductProcessor::Identity crusherIdentity { NembraCrusherInfo::name, "CrusherParams", 0.0 };

using Engine = nembra::crusher::CrusherEngine;

enum class ValueText
{
    parameterDefault, // JUCE's own text: as many decimals as the step has
    threeDecimals,
    wholeNumber,
    onOff
};

ValueToText valueToTextFor (ValueText text)
{
    switch (text)
    {
        case ValueText::threeDecimals: return [] (float value, int) { return decimalsValueToText (value, 3); };
        case ValueText::wholeNumber: return intValueToText;
        case ValueText::onOff: return onOffText;
        case ValueText::parameterDefault: break;
    }
    return {};
}

struct ParameterRow
{
    const char* id;
    const char* name;
    const char* unitLabel;
    float start, end;
    float step;       // of a linear range; 0 for a continuous one
    float rootDegree; // 0: linear; else the root-skewed range of this degree
    float defaultValue;
    ValueText text;
    void (*store) (Engine&, float);
};

// Table order numbers the MIDI-learn slots: "Bias" is slot 0, "ULaw" slot 8.
constexpr ParameterRow parameterTable[] = {
    { "Bias", "BIAS", "", 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, ValueText::threeDecimals,
      [] (Engine& e, float v) { e.params.bias.exchange (v); } },
    { "Bits", "Bits", " ", 1.0f, 16.0f, 1.0f, 0.0f, 16.0f, ValueText::parameterDefault,
      [] (Engine& e, float v) { e.params.bits.exchange (v); } },
    { "Dither", "Dither", " ", 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, ValueText::parameterDefault,
      [] (Engine& e, float v) { e.params.dither.exchange (v); } },
    { "InputFilter", "Filter In", " ", -60.0f, 60.0f, 1.0f, 0.0f, 0.0f, ValueText::parameterDefault,
      [] (Engine& e, float v) { e.params.inputFilter.exchange (v); } },
    { "OutputFilter", "Filter Out", " ", -60.0f, 60.0f, 1.0f, 0.0f, 0.0f, ValueText::parameterDefault,
      [] (Engine& e, float v) { e.params.outputFilter.exchange (v); } },
    { "Rate", "Sample Rate", "Hz", 44.1f, 44100.0f, 0.0f, 4.0f, 44100.0f, ValueText::wholeNumber,
      [] (Engine& e, float v) { e.params.rate.exchange (v); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, 0.0f, 100.0f, ValueText::parameterDefault,
      [] (Engine& e, float v) { e.params.mix.exchange (v * 0.01f); } },
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueText::onOff,
      [] (Engine& e, float v) { e.params.bypassed.exchange (v == 0.0f); } },
    { "ULaw", "ULaw", " ", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, ValueText::onOff,
      [] (Engine& e, float v) { e.setMuLaw (v != 0.0f); } },
};

// The older stream's values, in their stored order; ULaw is not among them and keeps its value.
constexpr const char* legacyOrder[] = { "Bias", "Bits", "Dither", "InputFilter", "OutputFilter", "Rate", "Mix", "Bypass" };
} // namespace

NembraCrusherAudioProcessor::NembraCrusherAudioProcessor() : ProductProcessor (crusherIdentity)
{
    for (const auto& row : parameterTable)
    {
        const auto range = row.rootDegree > 0.0f ? rootSkewedRange (row.start, row.end, row.rootDegree)
                                                 : linearRange (row.start, row.end, row.step);
        addParameter (row.id, row.name, row.unitLabel, range, row.defaultValue, valueToTextFor (row.text), {},
                      [this, store = row.store] (float v) { store (engine, v); });
    }

    // The engine's delay is the same at every rate and in every state; a host that asks before
    // the first prepare already gets it.
    setLatencySamples (engine.getLatencySamples());
    completeConstruction();
}

NembraCrusherAudioProcessor::~NembraCrusherAudioProcessor() = default;

void NembraCrusherAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
    // The output is this late behind the input, dry, wet or bypassed: reported, so that a host
    // keeps the track in time with the others.
    setLatencySamples (engine.getLatencySamples());
    refreshAllParameters();
}

void NembraCrusherAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    processWithEngine (engine, buffer, midiMessages);
}

void NembraCrusherAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    engine.processBypassed (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    // As after the Effect switch: the wet path starts again from cleared filters when the host
    // lets the effect run again, while the dry line has kept running.
    engine.wasBypassed = true;
    // The knobs still turn while the host bypasses the effect, learnt controllers included.
    dispatchMidiLearn (midiMessages);
}

juce::AudioProcessorEditor* NembraCrusherAudioProcessor::createEditor()
{
    return new NembraCrusherAudioProcessorEditor (*this);
}

void NembraCrusherAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);
    for (const auto* id : legacyOrder)
        setParameterValueInTree (id, (double) input.readFloat());
}
