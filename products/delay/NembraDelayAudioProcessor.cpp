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
} // namespace

NembraDelayAudioProcessor::NembraDelayAudioProcessor() : ProductProcessor (delayIdentity)
{
    using namespace DelaySync;

    addParameter ("Time", "Time", "ms", rootSkewedRange (10.0f, 4000.0f, 2.0f, true), 500.0f,
                  intValueToText, {}, [this] (float v) { relaxedStore (engine.timeMs, v); });
    addParameter ("SyncTIME", "SyncTime", " ", linearRange (0.0f, (float) (syncDivisionCount() - 1), 1.0f),
                  (float) defaultDivision, syncDivisionText, {},
                  [this] (float v) { relaxedStore (engine.syncTicks, (float) syncDivisionTicks ((int) v)); });
    addParameter ("Feedback", "Feedback", "%", linearRange (0.0f, 127.0f, 1.0f), 56.0f, {}, {},
                  [this] (float v) { relaxedStore (engine.feedback, v * 0.01f); });
    addParameter ("Tone", "Tone", " ", linearRange (0.0f, 127.0f, 1.0f), 64.0f, {}, {},
                  [this] (float v) { engine.setTone (v); });
    addParameter ("Spin", "Spin", "%", linearRange (0.0f, 100.0f, 1.0f), 0.0f, {}, {},
                  [this] (float v) { engine.setSpin (v); });
    addParameter ("Mix", "Mix", "%", linearRange (0.0f, 100.0f, 1.0f), 50.0f, {}, {},
                  [this] (float v) { relaxedStore (engine.mix, v * 0.01f); });
    addMetaParameter ("Sync", "Sync", " ", linearRange (0.0f, 1.0f, 1.0f), 1.0f, onOffText, {},
                      [this] (float v)
                      {
                          relaxedStore (engine.syncOn, v != 0.0f);
                          relaxedStore (syncEnabled, v >= 0.5f);
                      });
    addParameter ("Bypass", "Effect", " ", linearRange (0.0f, 1.0f, 1.0f), 1.0f, onOffText, {},
                  [this] (float v) { relaxedStore (engine.bypassed, v == 0.0f); });
    addParameter ("TapeMode", "Delay Type", " ", linearRange (0.0f, (float) (delayTypes.size() - 1), 1.0f), 0.0f,
                  delayTypeName, {}, [this] (float v) { engine.setType ((unsigned int) (int) (v + 0.5f)); });
    addParameter ("PingPong", "PingPong", " ", linearRange (-1.0f, 1.0f, 0.02f), 0.0f, {}, {},
                  [this] (float v) { engine.setPingPong (v); });

    completeConstruction();
}

NembraDelayAudioProcessor::~NembraDelayAudioProcessor() = default;

void NembraDelayAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.numInputChannels = getTotalNumInputChannels();
    engine.prepare (sampleRate);
    refreshAllParameters();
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
    juce::ScopedNoDenormals noDenormals;

    takeTempoFromHost();
    relaxedStore (engine.bpm, std::max (1.0f, hostBpm.load (std::memory_order_relaxed)));
    engine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    dispatchMidiLearn (midiMessages);
}

juce::AudioProcessorEditor* NembraDelayAudioProcessor::createEditor()
{
    return new NembraDelayAudioProcessorEditor (*this);
}

void NembraDelayAudioProcessor::syncToTime()
{
    const auto index = (int) (float) getParameterValueInTree ("SyncTIME");
    setParameterValueInTree ("Time", (double) DelaySync::divisionToMs (index, getHostBpm()));
}

void NembraDelayAudioProcessor::timeToSync()
{
    const auto time = (float) getParameterValueInTree ("Time");
    setParameterValueInTree ("SyncTIME", DelaySync::msToDivision (time, getHostBpm()));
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

    for (const auto* id : { "Feedback", "Tone", "Spin", "Mix", "Sync", "Bypass", "TapeMode", "PingPong" })
        setParameterValueInTree (id, (double) input.readFloat());
}
