#pragma once

#include "framework/presets/PresetFolder.h"
#include "framework/presets/SharedSettings.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace juce
{
class FileChooser;
}

// The user and factory preset trees of one product, the current preset (kept in the processor so
// that it outlives the editor), loading and saving preset files and the preset menu's commands.
//
// Use from an editor: construct it on the processor, then bind the preset box to it
// (framework/presets/PresetMenu.h), and destroy them in the reverse order:
//
//     PresetManager presetManager { processor };                              // a ProductProcessor
//     ComboBoxImproved presetBox;
//     PresetManager::ComboBoxAttachment presetBoxAttachment { presetManager, presetBox };
//
// While the manager exists the processor's `presetManager` points to it. The manager, its
// listeners and the processor's current preset belong to the message thread; a host state restore
// on another thread reaches them through the processor's restoredCurrentPreset.
class PresetManager
{
public:
    // What the preset manager needs of a product processor.
    class Processor
    {
    public:
        Processor();
        virtual ~Processor();

        // The live state tree: a second handle on the processor's own data, not a copy.
        virtual juce::ValueTree getState() = 0;
        // Makes the tree the state and pushes every value into the engine; naming is the caller's.
        virtual void setState (const juce::ValueTree& newState) = 0;
        // Reads an older binary preset file.
        virtual void loadFromFile (const juce::File& file) = 0;
        // The state tree's type: the root element of the product's preset files.
        virtual juce::String getStateType() const = 0;
        // Sets "presetName" in the live state, which a host may be copying on another thread.
        virtual void setPresetNameInState (const juce::String& name) = 0;

        // currentPresetPath and presetManager are read and written on the message thread (and by
        // the processor's constructor, before anything else sees them); legacyPresetName by the
        // restores of the older stream, which the processor runs one at a time.
        juce::File currentPresetPath;
        juce::String legacyPresetName;
        ProductSettings* settings = nullptr;
        PresetManager* presetManager = nullptr;

        // The current preset a host state restore found, on whichever thread the host restores.
        // On the message thread it becomes current at once and the manager's listeners are told;
        // from another thread it is handed to the message thread, which does the same when it
        // gets there, unless a newer preset has become current there meanwhile.
        void restoredCurrentPreset (const juce::File& file);
        // Message thread: the file becomes the current preset; a restored one still on its way
        // to the message thread is dropped. Tells no one.
        void setCurrentPresetPath (const juce::File& file);

    private:
        class RestoredPresetHandover;
        std::unique_ptr<RestoredPresetHandover> restoredPresetHandover;

        JUCE_DECLARE_NON_COPYABLE (Processor)
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetListChanged() = 0;
        virtual void currentPresetChanged() = 0;
    };

    class ComboBoxAttachment;

    // What a command that asks the user for a file or folder wants of the chooser, and where the
    // chosen file goes (an empty file when the chooser was cancelled).
    struct ChooserRequest
    {
        juce::String title;
        juce::File startingPoint;
        juce::String filePattern;
        int flags = 0;
        std::function<void (const juce::File&)> deliverResult;
    };

    static constexpr const char* userPresetFolderKey = "userPresetFolder";
    static constexpr const char* defaultPresetKey = "defaultPreset";

    explicit PresetManager (Processor& processorToUse);
    virtual ~PresetManager();

    virtual juce::String getPresetFileExtension() const { return ".xml"; }
    virtual juce::String getLegacyPresetFileExtension() const { return ".kbz"; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void notifyPresetListChanged();
    void notifyCurrentPresetChanged();

    juce::File getUserPresetFolder() const;
    juce::File getFactoryPresetFolder() const;

    void rescanPresets();
    void sortPresets();

    void setCurrentPreset (const juce::File& file);
    void loadCurrentPreset();

    // What loading a preset file came to.
    enum class LoadResult
    {
        loaded,   // the file is the current preset now, its state the processor's
        noPreset, // no state of this product (another product's, damaged, empty): nothing changed
        gone      // no such file: nothing changed
    };
    // Only a preset that loads becomes the current one; anything else changes nothing. Tells no
    // one of a failure.
    LoadResult loadPreset (const juce::File& file);
    // A preset the user picked (the menu, "Load"): loaded, or else the user is told that the file
    // holds no preset; a file gone since the last scan leaves the list.
    void choosePreset (const juce::File& file);

    // The joined list: user presets take the flat indices 0 to U-1, factory presets the following.
    const juce::String* getPresetPath (int index) const;
    int getCurrentPresetIndex() const;
    void loadPreviousPreset();
    void loadNextPreset();

    void setUserPresetFolderSetting (const juce::String& path);
    void setDefaultPresetSetting (const juce::String& path);

    // The menu's commands and the results of their choosers.
    void savePreset();
    void launchSaveAsChooser();
    void writePresetFile (const juce::File& chosenFile);
    void launchLoadChooser();
    void loadChosenPreset (const juce::File& chosen);
    void setAsDefault();
    void showUserPresetFolder();
    void showFactoryPresetFolder();
    void changeUserPresetLocation();
    void userPresetLocationChosen (const juce::File& chosen);

    Processor& getProcessor() noexcept { return processor; }
    const PresetFolder& getUserPresets() const noexcept { return userPresets; }
    const PresetFolder& getFactoryPresets() const noexcept { return factoryPresets; }

    // Only these are rewritten in place by "Save"; letter case is ignored.
    bool hasPresetExtension (const juce::File& file) const;
    bool isInFactoryFolder (const juce::File& file) const;
    // XML whose root is not the product's state type: another product's preset, or no preset.
    bool holdsStateOfAnotherKind (const juce::File& file) const;

protected:
    // The hand-overs to the desktop. The manager opens a native chooser (held as the pending one,
    // so that a newer chooser or the manager's end cancels it), starts the system's file browser on
    // a folder and shows an alert; tests put themselves in their place.
    virtual void launchChooser (const ChooserRequest& request);
    virtual void revealFolder (const juce::File& folder);
    // A preset that could not be written: the user is told, in an alert window of the message loop.
    virtual void reportFailure (const juce::String& title, const juce::String& message);

private:
    juce::String getProductName() const;
    juce::PropertiesFile* getUserSettings() const;
    void openSaveAsChooser (const juce::File& startingPoint);
    void showFolder (const juce::File& folder);

    Processor& processor;
    PresetFolder userPresets;
    PresetFolder factoryPresets;
    std::vector<Listener*> listeners;
    std::unique_ptr<juce::FileChooser> pendingChooser;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
