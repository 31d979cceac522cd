#include "products/delay/NembraDelayAudioProcessor.h"

#include "products/delay/NembraDelayAudioProcessorEditor.h"

#include <NembraDelayInfo.h>

#include <cmath>

namespace
{
constexpr ProductProcessor::Identity delayIdentity { NembraDelayInfo::name, "DelayParams", 86400.0 };

template <typename Value>
void relaxedStore (std::atomic<Value>& field, Value value)
{
    field.store (value, std::memory_order_relaxed);
}

using Processor = NembraDelayAudioProcessor;
using namespace DelaySync;

// In MIDI-learn slot order.
// id, name, unit label, start, end, step, root degree, default, value text, text parse, change,
// kind, whole values
constexpr ParameterRow<Processor> parameterTable[] = {
    { "Time", "Time", "ms", 10.0f, 4000.0f, 0.0f, 2.0f, 500.0f, intValueToText, nullptr,
      [] (Processor& p, float v) { relaxedStore (p.engine.timeMs, v); }, ParameterKind::plain, true },
    { "SyncTIME", "SyncTime", " ", 0.0f, (float) (divisions.size() - 1), 1.0f, 0.0f, (float) defaultDivision,
      syncDivisionText, syncDivisionFromText,
      [] (Processor& p, float v) { relaxedStore (p.engine.syncTicks, (float) syncDivisionTicks ((int) v)); } },
    { "Feedback", "Feedback", "%", 0.0f, 127.0f, 1.0f, 0.0f, 56.0f, nullptr, nullptr,
      [] (Processor& p, float v) { relaxedStore (p.engine.feedback, v * 0.01f); } },
    { "Tone", "Tone", " ", 0.0f, 127.0f, 1.0f, 0.0f, 64.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.engine.setTone (v); } },
    { "Spin", "Spin", "%", 0.0f, 100.0f, 1.0f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.engine.setSpin (v); } },
    { "Mix", "Mix", "%", 0.0f, 100.0f, 1.0f, 0.0f, 50.0f, nullptr, nullptr,
      [] (Processor& p, float v) { relaxedStore (p.engine.mix, v * 0.01f); } },
    { "Sync", "Sync", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, onOffFromText,
      [] (Processor& p, float v)
      {
          relaxedStore (p.engine.syncOn, v != 0.0f);
          relaxedStore (p.syncEnabled, v >= 0.5f);
      },
      ParameterKind::meta },
    { "Bypass", "Effect", " ", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, onOffText, onOffFromText,
      [] (Processor& p, float v) { relaxedStore (p.engine.bypassed, v == 0.0f); } },
    { "TapeMode", "Delay Type", " ", 0.0f, (float) (delayTypes.size() - 1), 1.0f, 0.0f, 0.0f, delayTypeName, delayTypeFromText,
      [] (Processor& p, float v) { p.engine.setType ((unsigned int) (int) (v + 0.5f)); } },
    { "PingPong", "PingPong", " ", -1.0f, 1.0f, 0.02f, 0.0f, 0.0f, nullptr, nullptr,
      [] (Processor& p, float v) { p.engine.setPingPong (v); } },
};
} // namespace

NembraDelayAudioProcessor::NembraDelayAudioProcessor() : EngineProcessor (delayIdentity)
{
    addParameters (parameterTable, *this);
    completeConstruction();
}

void NembraDelayAudioProcessor::takeTempoFromHost()
{
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return;

    if (const auto position = hostPlayHead->getPosition())
        if (const auto bpm = position->getBpm())
            if (*bpm != 0.0)
                hostBpm.store ((float) *bpm, std::memory_order_relaxed);
}

void NembraDelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    takeTempoFromHost();
    relaxedStore (engine.bpm, std::max (1.0f, hostBpm.load (std::memory_order_relaxed)));
    processWithEngine (buffer, midiMessages);
}

juce::AudioProcessorEditor* NembraDelayAudioProcessor::createEditor()
{
    return new NembraDelayAudioProcessorEditor (*this);
}

// The Sync toggle's click runs these.
void NembraDelayAudioProcessor::syncToTime()
{
    const auto index = (int) (float) getParameterValueInTree ("SyncTIME");
    setSyncedValue ("Time", (double) DelaySync::divisionToMs (index, getHostBpm()));
}

void NembraDelayAudioProcessor::timeToSync()
{
    const auto time = (float) getParameterValueInTree ("Time");
    setSyncedValue ("SyncTIME", DelaySync::msToDivision (time, getHostBpm()));
}

// A gesture of its own, as a drag is, for hosts that record touch automation or undo per gesture.
// Only the user's click on Sync comes here, never a host's callback, so the host hears it at once.
void NembraDelayAudioProcessor::setSyncedValue (const juce::String& id, const juce::var& value)
{
    setParameterValueAsGesture (id, value);
}

void NembraDelayAudioProcessor::readLegacyState (juce::InputStream& input)
{
    readLegacyHeader (input);

    const float time = input.readFloat();
    setParameterValueInTree ("Time", (double) time);

    // The grid step is the division whose ticks equal the whole part of the stored time. A time
    // that no int can hold (garbage, NaN) matches none and must not be cast: it takes the fallback.
    const bool fitsAnInt = std::abs (time) < 2.0e9f;
    setParameterValueInTree ("SyncTIME", fitsAnInt ? DelaySync::findSyncDivision ((int) time)
                                                   : DelaySync::fallbackDivision);

    readLegacyValues (input, { "Feedback", "Tone", "Spin", "Mix", "Sync", "Bypass", "TapeMode", "PingPong" });
}
