#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

// A product's settings file as one instance keeps it, while other instances keep the same file:
// beside it in the host, in the product's other plug-in formats, in other processes. Each holds its
// own copy, and a save reads the file again and writes back only the keys this instance changed
// since it last read or saved them: a copy read before another instance's change never undoes it.
// The file keeps the XML form of JUCE's PropertiesFile, which reads it as well.
//
// Saved a while after a change (the options' millisecondsBeforeSaving) and when destroyed, like a
// PropertiesFile, under a lock that every instance of this user's product takes for its save.
// Message thread only.
class SharedSettingsFile : public juce::PropertiesFile
{
public:
    explicit SharedSettingsFile (const Options& optionsToUse);
    ~SharedSettingsFile() override;

    // A value the file takes only where it still holds what this instance read for the key, or
    // like it nothing: what a first run fills in, without undoing a value another instance wrote
    // meanwhile. This instance reads the value at once; after the next save it reads what the
    // file kept.
    void setValueUnlessChangedElsewhere (const juce::String& key, const juce::var& value);

    // Takes the file's present value of these keys, which another instance may have saved since
    // this one read them. A key this instance has changed keeps its value until its save; a value
    // set unless changed elsewhere yields to one another instance saved meanwhile. The copy stays
    // as it is when the file cannot be read.
    void readAgain (const juce::StringArray& keys);

    // Writes this instance's changes into the file as the file is now. False when the file could
    // not be written; the changes are then kept for the next save.
    bool saveChanges();
    // The same, in place of the base's own (not virtual), which would write this instance's whole
    // copy: a save through a juce::PropertiesFile reference writes nothing.
    bool save() { return saveChanges(); }
    bool saveIfNeeded() { return saveChanges(); }

private:
    class SaveTimer : public juce::Timer
    {
    public:
        explicit SaveTimer (SharedSettingsFile& ownerToUse) : owner (ownerToUse) {}
        void timerCallback() override { owner.saveChanges(); }

    private:
        SharedSettingsFile& owner;
    };

    void propertyChanged() override;

    const Options storage; // the caller's options; the base's own copy never saves
    juce::StringPairArray lastSynced;  // the file's keys as this instance last read or wrote them
    // Each key setValueUnlessChangedElsewhere set since the last save, with the value it gave: a
    // key changed again since by a plain setValue (or removed) is this instance's own change.
    juce::StringPairArray valuesUnlessChangedElsewhere;
    juce::InterProcessLock fileLock;
    SaveTimer saveTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedSettingsFile)
};

// What a processor holds for its settings, in the manner of JUCE's ApplicationProperties: the
// options, and the user's settings file opened the first time it is asked for.
class ProductSettings
{
public:
    ProductSettings() = default;

    void setStorageParameters (const juce::PropertiesFile::Options& newOptions);
    const juce::PropertiesFile::Options& getStorageParameters() const noexcept { return options; }

    // Null until storage parameters with an application name are set.
    SharedSettingsFile* getUserSettings();
    bool saveIfNeeded();

private:
    juce::PropertiesFile::Options options;
    std::unique_ptr<SharedSettingsFile> userSettings;

    JUCE_DECLARE_NON_COPYABLE (ProductSettings)
};
