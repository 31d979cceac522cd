#include "products/chorus/NembraChorusAudioProcessor.h"

#include "products/chorus/NembraChorusAudioProcessorEditor.h"

#include <NembraChorusInfo.h>

namespace
{
constexpr ProductProcessor::Identity chorusIdentity { NembraChorusInfo::name, "ChorusParams", 0.0 };

using Params = ChorusEngine::EngineParams;

// In this order: it numbers the MIDI-learn slots "0" (Time) to "6" (Bypass). Time and Rate run
// over the cube root of their value. The stores run on whichever thread changed the parameter.
// id, name, unit label, start, end, step, root degree, default, value text, text parse, change
constexpr ParameterRow<Params> parameterTable[] = {
    { "Time", "Time", "ms", 0.0f, 25.0f, 0.0f, 3.0f, 2.96f, decimalsText<2>, nullptr,
      [] (Params& p, float v) { p.timeMs.exchange (v); } },
    { "Rate", "Rate", "Hz", 0.0f, 10.0f, 0.0f, 3.0f, 0.41f, decimalsText<2>, nullptr,
      [] (Params& p, float v) { p.rateHz.exchange (v); } },
    { "Depth", "Depth", "%", 0.0f, 100.0f, 1.0f, 0.0f, 60.0f, nullptr, nullptr,
      [] (Params& p, float v) { p.depth.exchange (v * 0.01f); } },
    { "Feedback", "Feedback", "%", -100.0f, 100.0f, 1.0f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Params& p, float v) { p.feedback.exchange (v * 0.01f); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, 0.0f, 50.0f, nullptr, nullptr,
      [] (Params& p, float v) { p.mix.exchange (v * 0.01f); } },
    { "Stereo", "Stereo", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, onOffFromText,
      [] (Params& p, float v) { p.stereo.exchange (v != 0.0f); } },
    // Shown as "Effect": 1 runs the effect, 0 bypasses it.
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, onOffFromText,
      [] (Params& p, float v) { p.bypassed.exchange (v == 0.0f); } },
};
} // namespace

NembraChorusAudioProcessor::NembraChorusAudioProcessor() : EngineProcessor (chorusIdentity)
{
    addParameters (parameterTable, engine.params);
    completeConstruction();
}

juce::AudioProcessorEditor* NembraChorusAudioProcessor::createEditor()
{
    return new NembraChorusAudioProcessorEditor (*this);
}

void NembraChorusAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);
    readLegacyValues (input, { "Time", "Rate", "Depth", "Feedback", "Mix", "Bypass", "Stereo" });
}
