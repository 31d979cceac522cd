#include "products/crusher/NembraCrusherAudioProcessor.h"

#include "products/crusher/NembraCrusherAudioProcessorEditor.h"

#include <NembraCrusherInfo.h>

namespace
{
constexpr ProductProcessor::Identity crusherIdentity { NembraCrusherInfo::name, "CrusherParams", 0.0 };

using Engine = nembra::crusher::CrusherEngine;
using Row = ParameterRow<Engine>;

// Table order numbers the MIDI-learn slots: "Bias" is slot 0, "ULaw" slot 8.
// id, name, unit label, start, end, step, root degree, default, value text, text parse, change
constexpr Row parameterTable[] = {
    { "Bias", "BIAS", "", 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, decimalsText<3>, nullptr,
      [] (Engine& e, float v) { e.params.bias.exchange (v); } },
    { "Bits", "Bits", " ", 1.0f, 16.0f, 1.0f, 0.0f, 16.0f, nullptr, nullptr,
      [] (Engine& e, float v) { e.params.bits.exchange (v); } },
    { "Dither", "Dither", " ", 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Engine& e, float v) { e.params.dither.exchange (v); } },
    { "InputFilter", "Filter In", " ", -60.0f, 60.0f, 1.0f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Engine& e, float v) { e.params.inputFilter.exchange (v); } },
    { "OutputFilter", "Filter Out", " ", -60.0f, 60.0f, 1.0f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Engine& e, float v) { e.params.outputFilter.exchange (v); } },
    { "Rate", "Sample Rate", "Hz", 44.1f, 44100.0f, 0.0f, 4.0f, 44100.0f, intValueToText, nullptr,
      [] (Engine& e, float v) { e.params.rate.exchange (v); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, 0.0f, 100.0f, nullptr, nullptr,
      [] (Engine& e, float v) { e.params.mix.exchange (v * 0.01f); } },
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, onOffFromText,
      [] (Engine& e, float v) { e.params.bypassed.exchange (v == 0.0f); } },
    { "ULaw", "ULaw", " ", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, onOffText, onOffFromText,
      [] (Engine& e, float v) { e.setMuLaw (v != 0.0f); } },
};
} // namespace

NembraCrusherAudioProcessor::NembraCrusherAudioProcessor() : EngineProcessor (crusherIdentity)
{
    addParameters (parameterTable, engine);

    // The engine's delay is the same at every rate and in every state; a host that asks before
    // the first prepare already gets it.
    setLatencySamples (engine.getLatencySamples());
    completeConstruction();
}

juce::AudioProcessorEditor* NembraCrusherAudioProcessor::createEditor()
{
    return new NembraCrusherAudioProcessorEditor (*this);
}

void NembraCrusherAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);
    // The table's order without ULaw, which keeps its value.
    readLegacyValues (input, { "Bias", "Bits", "Dither", "InputFilter", "OutputFilter", "Rate", "Mix", "Bypass" });
}
