#include "products/chorus/NembraChorusAudioProcessor.h"

#include "products/chorus/NembraChorusAudioProcessorEditor.h"

#include <NembraChorusInfo.h>

namespace
{
constexpr ProductProcessor::Identity chorusIdentity { NembraChorusInfo::name, "ChorusParams", 0.0 };

using Params = ChorusEngine::EngineParams;

enum class Mapping
{
    cubeRoot, // rootSkewedRange of degree 3, clamped
    linear
};

enum class Text
{
    twoDecimals,
    juceDefault,
    onOff
};

struct ParameterRow
{
    const char* id;
    const char* name;
    const char* unitLabel;
    float start, end, step;
    Mapping mapping;
    float defaultValue;
    Text text;
    void (*store) (Params&, float); // runs on whichever thread changed the parameter
};

// In this order: it numbers the MIDI-learn slots "0" (Time) to "6" (Bypass).
constexpr ParameterRow parameterTable[] = {
    { "Time", "Time", "ms", 0.0f, 25.0f, 0.0f, Mapping::cubeRoot, 2.96f, Text::twoDecimals,
      [] (Params& p, float v) { p.timeMs.exchange (v); } },
    { "Rate", "Rate", "Hz", 0.0f, 10.0f, 0.0f, Mapping::cubeRoot, 0.41f, Text::twoDecimals,
      [] (Params& p, float v) { p.rateHz.exchange (v); } },
    { "Depth", "Depth", "%", 0.0f, 100.0f, 1.0f, Mapping::linear, 60.0f, Text::juceDefault,
      [] (Params& p, float v) { p.depth.exchange (v * 0.01f); } },
    { "Feedback", "Feedback", "%", -100.0f, 100.0f, 1.0f, Mapping::linear, 0.0f, Text::juceDefault,
      [] (Params& p, float v) { p.feedback.exchange (v * 0.01f); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, Mapping::linear, 50.0f, Text::juceDefault,
      [] (Params& p, float v) { p.mix.exchange (v * 0.01f); } },
    { "Stereo", "Stereo", " ", 0.0f, 1.0f, 1.0f, Mapping::linear, 1.0f, Text::onOff,
      [] (Params& p, float v) { p.stereo.exchange (v != 0.0f); } },
    // Shown as "Effect": 1 runs the effect, 0 bypasses it.
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, Mapping::linear, 1.0f, Text::onOff,
      [] (Params& p, float v) { p.bypassed.exchange (v == 0.0f); } },
};

constexpr const char* legacyOrder[] = { "Time", "Rate", "Depth", "Feedback", "Mix", "Bypass", "Stereo" };

juce::NormalisableRange<float> rangeOf (const ParameterRow& row)
{
    return row.mapping == Mapping::cubeRoot ? rootSkewedRange (row.start, row.end, 3.0f)
                                            : linearRange (row.start, row.end, row.step);
}

ValueToText textOf (Text text)
{
    switch (text)
    {
        case Text::twoDecimals: return [] (float v, int) { return decimalsValueToText (v, 2); };
        case Text::onOff: return onOffText;
        case Text::juceDefault: break;
    }
    return {};
}
} // namespace

NembraChorusAudioProcessor::NembraChorusAudioProcessor() : ProductProcessor (chorusIdentity)
{
    for (const auto& row : parameterTable)
        addParameter (row.id, row.name, row.unitLabel, rangeOf (row), row.defaultValue, textOf (row.text), {},
                      [this, store = row.store] (float v) { store (engine.params, v); });

    completeConstruction();
}

NembraChorusAudioProcessor::~NembraChorusAudioProcessor() = default;

void NembraChorusAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.numInputChannels = getTotalNumInputChannels();
    engine.prepare (sampleRate);
    refreshAllParameters();
}

void NembraChorusAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    processWithEngine (engine, buffer, midiMessages);
}

juce::AudioProcessorEditor* NembraChorusAudioProcessor::createEditor()
{
    return new NembraChorusAudioProcessorEditor (*this);
}

void NembraChorusAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);
    for (const auto* id : legacyOrder)
        setParameterValueInTree (id, (double) input.readFloat());
}
