#include "framework/presets/SharedSettings.h"

namespace
{
// The base class reads the file; saving is this class's own.
juce::PropertiesFile::Options neverSaving (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    options.processLock = nullptr;
    return options;
}

// The file as it is on disk, written back in JUCE's form by save(), once.
juce::PropertiesFile::Options savingOnRequest (juce::PropertiesFile::Options options)
{
    options.millisecondsBeforeSaving = -1;
    options.processLock = nullptr;
    return options;
}

// One lock per product and user: every save of that user's file takes it, whichever process or
// plug-in format saves. JUCE keeps its lock files in a folder all users share.
juce::String lockNameFor (const juce::PropertiesFile::Options& options)
{
    return juce::File::createLegalFileName (options.applicationName + " settings "
                                            + juce::SystemStats::getLogonName());
}

// JUCE's lock is the platform's file lock, which on POSIX systems a process holds once however many
// handles it opens: instances in this process take turns here first.
juce::CriticalSection& savesInThisProcess()
{
    static juce::CriticalSection lock;
    return lock;
}

// Long enough for any save of a file this small; a process that holds the lock longer has hung,
// and the save goes on without it.
constexpr int lockTimeoutMs = 2000;

bool holdsSameEntry (const juce::StringPairArray& a, const juce::StringPairArray& b, const juce::String& key)
{
    const bool inA = a.containsKey (key), inB = b.containsKey (key);
    return inA == inB && (! inA || a[key] == b[key]);
}

void copyEntry (const juce::StringPairArray& from, juce::StringPairArray& to, const juce::String& key)
{
    if (from.containsKey (key))
        to.set (key, from[key]);
    else
        to.remove (juce::StringRef (key));
}

// The keys that still hold the value they were given unless changed elsewhere.
juce::StringArray keysStillAsGiven (const juce::StringPairArray& current, const juce::StringPairArray& given)
{
    juce::StringArray keys;
    for (const auto& key : given.getAllKeys())
        if (current.containsKey (key) && current[key] == given[key])
            keys.add (key);
    return keys;
}
} // namespace

SharedSettingsFile::SharedSettingsFile (const Options& optionsToUse)
    : juce::PropertiesFile (neverSaving (optionsToUse)),
      storage (optionsToUse),
      lastSynced (getAllProperties()),
      valuesUnlessChangedElsewhere (optionsToUse.ignoreCaseOfKeyNames),
      fileLock (lockNameFor (optionsToUse))
{
}

SharedSettingsFile::~SharedSettingsFile()
{
    saveChanges();
}

void SharedSettingsFile::propertyChanged()
{
    juce::PropertiesFile::propertyChanged(); // tells the change listeners; the base saves nothing

    if (storage.millisecondsBeforeSaving > 0)
        saveTimer.startTimer (storage.millisecondsBeforeSaving);
    else if (storage.millisecondsBeforeSaving == 0)
        saveChanges();
}

void SharedSettingsFile::setValueUnlessChangedElsewhere (const juce::String& key, const juce::var& value)
{
    setValue (key, value);
    valuesUnlessChangedElsewhere.set (key, getValue (key));
}

void SharedSettingsFile::readAgain (const juce::StringArray& keys)
{
    const juce::ScopedLock propertiesLock (getLock());
    // Every save replaces the file whole (a new file renamed over it), so a read sees one save or
    // the next, never half of one: no lock between instances here.
    juce::PropertiesFile onDisk (getFile(), neverSaving (storage));
    if (! onDisk.isValidFile())
        return;

    auto& disk = onDisk.getAllProperties();
    auto& current = getAllProperties();
    const auto unlessChangedElsewhere = keysStillAsGiven (current, valuesUnlessChangedElsewhere);

    bool changed = false;
    for (const auto& key : keys)
    {
        if (unlessChangedElsewhere.contains (key))
        {
            if (holdsSameEntry (disk, lastSynced, key))
                continue; // still this instance's to fill in at its save
        }
        else if (! holdsSameEntry (current, lastSynced, key))
        {
            continue; // this instance's own change, not saved yet
        }

        changed = changed || ! holdsSameEntry (current, disk, key);
        copyEntry (disk, current, key);
        copyEntry (disk, lastSynced, key);
        valuesUnlessChangedElsewhere.remove (juce::StringRef (key));
    }

    if (changed)
        sendChangeMessage();
}

bool SharedSettingsFile::saveChanges()
{
    saveTimer.stopTimer();
    if (storage.doNotSave)
        return false;

    const juce::ScopedLock propertiesLock (getLock());
    auto& current = getAllProperties();
    const auto keysUnlessChangedElsewhere = keysStillAsGiven (current, valuesUnlessChangedElsewhere);

    juce::StringArray changedKeys;
    for (const auto& key : current.getAllKeys())
        if (! holdsSameEntry (current, lastSynced, key) && ! keysUnlessChangedElsewhere.contains (key))
            changedKeys.add (key);
    for (const auto& key : lastSynced.getAllKeys())
        if (! current.containsKey (key) && ! keysUnlessChangedElsewhere.contains (key))
            changedKeys.add (key);

    if (changedKeys.isEmpty() && keysUnlessChangedElsewhere.isEmpty())
    {
        valuesUnlessChangedElsewhere.clear();
        setNeedsToBeSaved (false);
        return true;
    }

    const juce::ScopedLock processLock (savesInThisProcess());
    const bool locked = fileLock.enter (lockTimeoutMs);

    juce::PropertiesFile onDisk (getFile(), savingOnRequest (storage));
    auto& disk = onDisk.getAllProperties();
    // A file that exists but reads as no settings file gets this instance's whole copy, as it
    // would from JUCE's own save.
    if (! onDisk.isValidFile())
        changedKeys = current.getAllKeys();

    for (const auto& key : changedKeys)
    {
        if (current.containsKey (key))
            onDisk.setValue (key, current[key]);
        else
            onDisk.removeValue (key);
    }
    for (const auto& key : keysUnlessChangedElsewhere)
        if (holdsSameEntry (disk, lastSynced, key) && current.containsKey (key))
            onDisk.setValue (key, current[key]);

    const bool written = ! onDisk.needsToBeSaved() || onDisk.save();
    onDisk.setNeedsToBeSaved (false);

    if (locked)
        fileLock.exit();

    if (! written)
        return false;

    for (const auto& key : changedKeys)
        copyEntry (current, lastSynced, key);
    // What the file kept for these is what this instance reads from now on.
    for (const auto& key : keysUnlessChangedElsewhere)
    {
        copyEntry (disk, current, key);
        copyEntry (disk, lastSynced, key);
    }
    valuesUnlessChangedElsewhere.clear();
    setNeedsToBeSaved (false);
    return true;
}

//==============================================================================
void ProductSettings::setStorageParameters (const juce::PropertiesFile::Options& newOptions)
{
    userSettings.reset();
    options = newOptions;
}

SharedSettingsFile* ProductSettings::getUserSettings()
{
    if (userSettings == nullptr && options.applicationName.isNotEmpty())
    {
        auto userOptions = options;
        userOptions.commonToAllUsers = false;
        userSettings = std::make_unique<SharedSettingsFile> (userOptions);
    }
    return userSettings.get();
}

bool ProductSettings::saveIfNeeded()
{
    return userSettings == nullptr || userSettings->saveChanges();
}
