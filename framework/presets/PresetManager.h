#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PresetManager
{
public:
    // What the preset manager needs of a product processor.
    class Processor
    {
    public:
        virtual ~Processor() = default;

        // The live state tree: a second handle on the processor's own data, not a copy.
        virtual juce::ValueTree getState() = 0;
        // Makes the tree the state and pushes every value into the engine; naming is the caller's.
        virtual void setState (const juce::ValueTree& newState) = 0;
        // Reads an older binary preset file.
        virtual void loadFromFile (const juce::File& file) = 0;

        juce::File currentPresetPath;
        juce::String legacyPresetName;
        juce::ApplicationProperties* settings = nullptr;
        PresetManager* presetManager = nullptr;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetListChanged() {}
        virtual void currentPresetChanged() {}
    };

    explicit PresetManager (Processor& processorToUse);
    ~PresetManager();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void notifyPresetListChanged() { listeners.call ([] (Listener& l) { l.presetListChanged(); }); }
    void notifyCurrentPresetChanged() { listeners.call ([] (Listener& l) { l.currentPresetChanged(); }); }

    Processor& getProcessor() noexcept { return processor; }

private:
    Processor& processor;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
