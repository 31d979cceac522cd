#pragma once

#include "framework/presets/PresetManager.h"
#include "framework/processor/HostAnnouncer.h"
#include "framework/processor/MidiLearnMap.h"
#include "framework/processor/NksPlugin.h"
#include "framework/processor/ParameterKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <vector>

// The shape every product processor shares: parameters built from one table, a settings file
// with the MIDI-learn map, host state as binary XML of the state tree, the older binary stream,
// the default preset, and the NKS opcodes. A product derives from it, holds its engine by value,
// describes its parameters in its constructor (addParameter, addMetaParameter) and then calls
// completeConstruction(), which makes the parameter tree whole, in one go, from them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // the NKS face's FUnknown base; see NksPlugin.h
class ProductProcessor : public juce::AudioProcessor,
                         public PresetManager::Processor,
                         public juce::VSTCallbackHandler,
                         public nks::INKS1Plugin
{
public:
    struct Identity
    {
        const char* productName;   // also the settings file and the preset folders' name
        const char* stateType;     // the state tree's type and the root element of its XML
        double tailLengthSeconds;  // a fixed tail, for a product whose engine does not work out its own
    };

    static constexpr int32_t legacyMagic = 0x726c7156; // "Vqlr" read as a little-endian int32

    explicit ProductProcessor (const Identity& identityToUse);
    ~ProductProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return identity.productName; }
    void releaseResources() override {}
    // The product's tail at the current settings, cut to what a host can count: the VST3 wrapper
    // hands it over as a 32-bit count of samples, which a day overflows from 24.86 kHz up (and a
    // host would read 0); an endless tail gets the longest count.
    // JUCE 7's wrapper has no way to tell a host that the tail changed (no change detail or restart
    // flag carries it): hosts read it again when they choose (JUCE's own on every call, others when
    // they activate the plug-in).
    double getTailLengthSeconds() const override;
    // The tail in seconds before the cut: the Identity's, unless the product works out its own.
    // Called on whichever thread the host asks from.
    virtual double currentTailSeconds() const { return identity.tailLengthSeconds; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }

    // The engines handle a stereo pair, or one channel as both sides: the same layout in and out,
    // mono or stereo. A wider bus would leave channels no engine processes.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and validators list the one program by its name: the product's (nothing stores it).
    const juce::String getProgramName (int) override { return identity.productName; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // The live tree, with the parameters' latest values in it: the parameter tree copies them in
    // on a timer only, and a preset written right after a change must not miss it.
    juce::ValueTree getState() override;
    void setState (const juce::ValueTree& newState) override;
    void loadFromFile (const juce::File& file) override;
    juce::String getStateType() const override { return identity.stateType; }
    void setPresetNameInState (const juce::String& name) override;

    // Reads the older binary stream: readLegacyHeader, then the product's values in its own order.
    virtual void readLegacyState (juce::InputStream& input) = 0;

    //==============================================================================
    juce::pointer_sized_int handleVstPluginCanDo (juce::int32 index, juce::pointer_sized_int value,
                                                  void* ptr, float opt) override;
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                           void* ptr, float opt) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    intptr_t PLUGIN_API handleNksCall (int32_t index, intptr_t value, void* data, float opt) override;

    //==============================================================================
    // True while a host restore, a preset load, the default preset or a refresh of every parameter
    // is handing values to the change callbacks, on whichever thread does it: a callback that acts
    // on a change (rather than storing a value) tells a recalled value from a new one by it.
    bool isRestoringState() const noexcept { return restoring.load (std::memory_order_relaxed) > 0; }

    // The host hears this parameter's value again shortly, from the message thread: for a value set
    // in answer to another change, which may be happening inside the host's own callback
    // (HostAnnouncer). Any thread; no lock, no allocation.
    void announceToHostLater (const juce::AudioProcessorParameter& parameter) noexcept
    {
        hostAnnouncer.announceLater (parameter);
    }
    // What the announcer's timer does next, at once (message thread).
    void announcePendingToHost() { hostAnnouncer.announcePending(); }

    int getMidiLearnIndex (const juce::String& parameterID) const;
    void dispatchMidiLearn (const juce::MidiBuffer& midiMessages);
    void refreshAllParameters();

    const Identity identity;

private:
    // The parameter tree's place: it is made there, complete, by completeConstruction().
    class ParameterTreeSlot
    {
    public:
        ParameterTreeSlot() noexcept {}
        ~ParameterTreeSlot();

        // The tree itself from make() on; before that only the place it will take.
        juce::AudioProcessorValueTreeState& place() noexcept { return tree; }
        void make (juce::AudioProcessor& processor, const juce::Identifier& stateType,
                   juce::AudioProcessorValueTreeState::ParameterLayout layout);
        bool isMade() const noexcept { return made; }

    private:
        // A union member: its lifetime begins only when make() builds it in place, and a
        // reference bound to it before then names the tree from then on.
        union
        {
            juce::AudioProcessorValueTreeState tree;
        };
        bool made = false;

        JUCE_DECLARE_NON_COPYABLE (ParameterTreeSlot)
    };
    ParameterTreeSlot parameterTree;
    HostAnnouncer hostAnnouncer { *this }; // goes before the tree whose parameters it announces

public:
    // Every parameter, and the state tree. It exists from completeConstruction() on: a product's
    // constructor touches it only after that call.
    juce::AudioProcessorValueTreeState& parameters;
    MidiLearnMap midiMap;                      // its `dirty` flag is the map's write-back mark
    std::vector<juce::String> midiParamIDs;
    std::vector<juce::String> midiParamLabels; // kept beside the IDs, never read
    ProductSettings appProperties; // the settings file, shared with every other instance
    juce::File defaultPresetFile;
    int32_t legacyVersion = 0;

protected:
    // One parameter of the product's table, in table order. The parameter joins the tree when
    // completeConstruction() makes it; its change function is first called from then on.
    void addParameter (const juce::String& id, const juce::String& name, const juce::String& unitLabel,
                       juce::NormalisableRange<float> range, float defaultValue,
                       ValueToText valueToText, TextToValue textToValue, ChangeFunction change);
    void addMetaParameter (const juce::String& id, const juce::String& name, const juce::String& unitLabel,
                           juce::NormalisableRange<float> range, float defaultValue,
                           ValueToText valueToText, TextToValue textToValue, ChangeFunction change);

    // Every row of a parameter table, in table order; each change callback hands its value to target.
    template <typename Target, size_t numRows>
    void addParameters (const ParameterRow<Target> (&rows)[numRows], Target& target)
    {
        for (const auto& row : rows)
        {
            ChangeFunction change = [&target, store = row.change] (float v) { store (target, v); };
            if (row.kind == ParameterKind::meta)
                addMetaParameter (row.id, row.name, row.unitLabel, row.range(), row.defaultValue, row.valueToText,
                                  row.textToValue, std::move (change));
            else
                addParameter (row.id, row.name, row.unitLabel, row.range(), row.defaultValue, row.valueToText,
                              row.textToValue, std::move (change));
        }
    }

    // The last steps of construction, once the product has described its parameters: the
    // parameter tree is made from them, the MIDI-learn map read, the default preset loaded.
    void completeConstruction();

    void readLegacyHeader (juce::InputStream& input);
    // The older stream's plain values, one float each in the order given (a table's order, or the
    // product's own), each written unconverted into the state tree; a stream that ends early reads
    // 0 for the rest.
    void readLegacyValues (juce::InputStream& input, std::initializer_list<const char*> ids);
    template <typename Target, size_t numRows>
    void readLegacyValues (juce::InputStream& input, const ParameterRow<Target> (&rows)[numRows])
    {
        for (const auto& row : rows)
            setParameterValueInTree (row.id, (double) input.readFloat());
    }
    // Writes a plain value into the state tree's PARAM child of that id; a missing child, or a
    // value that is no finite number, drops it.
    void setParameterValueInTree (const juce::String& id, const juce::var& value);
    juce::var getParameterValueInTree (const juce::String& id);
    // The same for a change the user makes in the editor (a click that rewrites another
    // parameter): one complete gesture, as a drag is, so that the host records it as an edit of
    // its own (touch automation, undo). Nothing, not even a gesture, when the value stays.
    void setParameterValueAsGesture (const juce::String& id, const juce::var& value);

private:
    void describeParameter (std::unique_ptr<juce::AudioParameterFloat> parameter, const juce::String& unitLabel,
                            ChangeFunction change);
    void makeParameterTree();
    void initialiseSettings();
    void readMidiMapFromSettings();
    void writeMidiMapToSettings();
    void loadDefaultPreset();
    void installState (juce::ValueTree tree);

    // What the product's addParameter calls described, until the tree is made of it.
    struct ParameterDescription
    {
        std::unique_ptr<juce::AudioParameterFloat> parameter;
        juce::String unitLabel;
        ChangeFunction change;
    };
    std::vector<ParameterDescription> describedParameters;

    std::vector<juce::RangedAudioParameter*> midiSlotParameters; // one per slot, for the audio thread
    // What the settings file held for each slot when this instance read it (-1 on a first run),
    // and whether this was the product's first run: the write-back tells this instance's changes by it.
    std::vector<int32_t> midiSlotsAsRead;
    bool settingsFirstRun = false;
    std::vector<ParamChangeCallback::Ptr> paramCallbacks;
    std::atomic<int32_t> nksRefCount { 0 };
    std::atomic<int> restoring { 0 };
    // One restore at a time, whichever threads the host and the preset manager use: the state,
    // the older stream's fields and the current preset are replaced as one.
    juce::CriticalSection restoreLock;

    struct ScopedRestore
    {
        explicit ScopedRestore (std::atomic<int>& counterToUse) : counter (counterToUse) { counter.fetch_add (1); }
        ~ScopedRestore() { counter.fetch_sub (1); }
        std::atomic<int>& counter;
    };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductProcessor)
};
#pragma GCC diagnostic pop
