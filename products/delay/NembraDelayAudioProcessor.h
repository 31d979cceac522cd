#pragma once

#include "framework/processor/EngineProcessor.h"
#include "products/delay/DelaySync.h"
#include "products/delay/engine/DelayEngine.h"

class NembraDelayAudioProcessor : public EngineProcessor<DelayEngine>
{
public:
    NembraDelayAudioProcessor();

    using juce::AudioProcessor::processBlock;
    // The engine's block, after the host's tempo.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    juce::AudioProcessorEditor* createEditor() override;

    void readLegacyState (juce::InputStream& input) override;

    // The time control follows the tempo grid, or the grid follows the time (editor, message thread).
    void syncToTime();
    void timeToSync();

    // The last non-zero tempo the host reported (read by the editor's thread too).
    float getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }

    std::atomic<bool> syncEnabled { false };
    std::atomic<float> hostBpm { 120.0f };

private:
    void takeTempoFromHost();
    void setSyncedValue (const juce::String& id, const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NembraDelayAudioProcessor)
};
