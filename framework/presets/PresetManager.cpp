#include "framework/presets/PresetManager.h"

#include "framework/presets/ProductFolders.h"
#include "framework/presets/StateFile.h"

#include <juce_audio_processors/juce_audio_processors.h> // the processor's name, the file chooser

#include <algorithm>

namespace
{
const juce::Identifier presetNameProperty ("presetName");
} // namespace

//==============================================================================
// The restored preset on its way to the message thread: the latest one waits under a lock of its
// own (never taken on the audio thread) until the message thread takes it.
class PresetManager::Processor::RestoredPresetHandover : private juce::AsyncUpdater
{
public:
    explicit RestoredPresetHandover (Processor& ownerToUse) : owner (ownerToUse) {}

    void handOver (const juce::File& file)
    {
        {
            const juce::ScopedLock lock (pendingLock);
            pending = file;
            hasPending = true;
        }
        triggerAsyncUpdate();
    }

    void drop()
    {
        const juce::ScopedLock lock (pendingLock);
        hasPending = false;
        pending = juce::File();
    }

private:
    void handleAsyncUpdate() override
    {
        juce::File file;
        {
            const juce::ScopedLock lock (pendingLock);
            if (! hasPending)
                return;
            file = pending;
            hasPending = false;
            pending = juce::File();
        }
        owner.currentPresetPath = file;
        if (owner.presetManager != nullptr)
            owner.presetManager->notifyCurrentPresetChanged();
    }

    Processor& owner;
    juce::CriticalSection pendingLock;
    juce::File pending;
    bool hasPending = false;
};

PresetManager::Processor::Processor() : restoredPresetHandover (std::make_unique<RestoredPresetHandover> (*this)) {}

PresetManager::Processor::~Processor() = default;

void PresetManager::Processor::restoredCurrentPreset (const juce::File& file)
{
    // With no message manager at all there is no other thread to hand it to.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
    {
        restoredPresetHandover->handOver (file);
        return;
    }

    setCurrentPresetPath (file);
    if (presetManager != nullptr)
        presetManager->notifyCurrentPresetChanged();
}

void PresetManager::Processor::setCurrentPresetPath (const juce::File& file)
{
    restoredPresetHandover->drop();
    currentPresetPath = file;
}

//==============================================================================
PresetManager::PresetManager (Processor& processorToUse)
    : processor (processorToUse),
      userPresets (this, getUserPresetFolder().getFullPathName()),
      factoryPresets (this, getFactoryPresetFolder().getFullPathName())
{
    rescanPresets();
    processor.presetManager = this;
}

PresetManager::~PresetManager()
{
    if (processor.presetManager == this)
        processor.presetManager = nullptr;
    pendingChooser.reset(); // a destroyed chooser never delivers its result
}

//==============================================================================
void PresetManager::addListener (Listener* listener)
{
    listeners.push_back (listener);
}

void PresetManager::removeListener (Listener* listener)
{
    const auto found = std::find (listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase (found);
}

// By index, so that a listener may remove itself while it is told.
void PresetManager::notifyPresetListChanged()
{
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->presetListChanged();
}

void PresetManager::notifyCurrentPresetChanged()
{
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->currentPresetChanged();
}

//==============================================================================
juce::String PresetManager::getProductName() const
{
    if (const auto* audioProcessor = dynamic_cast<const juce::AudioProcessor*> (&processor))
        return audioProcessor->getName();
    if (processor.settings != nullptr)
        return processor.settings->getStorageParameters().applicationName;
    return {};
}

juce::PropertiesFile* PresetManager::getUserSettings() const
{
    return processor.settings != nullptr ? processor.settings->getUserSettings() : nullptr;
}

juce::File PresetManager::getFactoryPresetFolder() const
{
    return ProductFolders::factoryPresetFolder (getProductName());
}

juce::File PresetManager::getUserPresetFolder() const
{
    const auto* file = getUserSettings();
    const auto setting = file != nullptr ? file->getValue (userPresetFolderKey) : juce::String();

    if (juce::File::isAbsolutePath (setting))
        return juce::File (setting);

    return ProductFolders::defaultUserPresetFolder (getProductName());
}

bool PresetManager::hasPresetExtension (const juce::File& file) const
{
    const auto name = file.getFileName();
    return name.endsWithIgnoreCase (getPresetFileExtension()) || name.endsWithIgnoreCase (getLegacyPresetFileExtension());
}

bool PresetManager::isInFactoryFolder (const juce::File& file) const
{
    return file.getFullPathName().startsWithIgnoreCase (getFactoryPresetFolder().getFullPathName()
                                                        + juce::File::getSeparatorString());
}

//==============================================================================
void PresetManager::rescanPresets()
{
    // A changed "userPresetFolder" setting takes effect here, also one another instance saved
    // since this one read the file; the factory folder stays.
    if (processor.settings != nullptr)
        if (auto* file = processor.settings->getUserSettings())
            file->readAgain ({ userPresetFolderKey });
    userPresets = PresetFolder (this, getUserPresetFolder().getFullPathName());

    userPresets.clear();
    factoryPresets.clear();
    userPresets.scan();
    factoryPresets.scan();
    userPresets.sort();
    factoryPresets.sort();

    notifyPresetListChanged();
}

void PresetManager::sortPresets()
{
    userPresets.sort();
    factoryPresets.sort();
    notifyPresetListChanged();
}

void PresetManager::setCurrentPreset (const juce::File& file)
{
    if (PresetFolder::isSamePath (file.getFullPathName(), processor.currentPresetPath.getFullPathName()))
        return;

    processor.setCurrentPresetPath (file);
    notifyCurrentPresetChanged();
}

bool PresetManager::holdsStateOfAnotherKind (const juce::File& file) const
{
    const auto xml = parseStateFile (file);
    return xml != nullptr && xml->getTagName() != processor.getStateType();
}

void PresetManager::loadCurrentPreset()
{
    loadPreset (processor.currentPresetPath);
}

PresetManager::LoadResult PresetManager::loadPreset (const juce::File& file)
{
    if (! file.existsAsFile())
        return LoadResult::gone;

    // The older binary stream never reads as XML, so XML is a state: the product's own, whatever
    // its attributes, or else no preset of this product.
    if (const auto xml = parseStateFile (file))
    {
        if (xml->getTagName() != processor.getStateType())
            return LoadResult::noPreset;

        // The name inside the file is never used: the file's own path is the preset's name.
        auto tree = juce::ValueTree::fromXml (*xml);
        tree.setProperty (presetNameProperty, file.getFullPathName(), nullptr);
        setCurrentPreset (file);
        processor.setState (tree);
        return LoadResult::loaded;
    }

    // Older binary presets were never ".xml": one that does not parse was cut short, edited by
    // hand or saved in another encoding, and its text read as the older stream would send every
    // value to its minimum. An empty file holds no preset of either kind.
    if (file.getSize() == 0 || file.getFileName().endsWithIgnoreCase (getPresetFileExtension())
        || ! juce::FileInputStream (file).openedOk())
        return LoadResult::noPreset;

    setCurrentPreset (file); // the older stream's reader names the state after the current preset
    processor.loadFromFile (file);
    return LoadResult::loaded;
}

void PresetManager::choosePreset (const juce::File& file)
{
    switch (loadPreset (file))
    {
        case LoadResult::loaded:
            break;
        case LoadResult::noPreset:
            reportFailure ("Load", "No preset of " + getProductName() + " could be loaded from\n" + file.getFullPathName());
            break;
        case LoadResult::gone:
            rescanPresets();
            break;
    }
}

const juce::String* PresetManager::getPresetPath (int index) const
{
    if (const auto* path = userPresets.getPresetPath (index))
        return path;
    return factoryPresets.getPresetPath (index - userPresets.getNumPresets());
}

int PresetManager::getCurrentPresetIndex() const
{
    const auto current = processor.currentPresetPath.getFullPathName();

    const auto user = userPresets.indexOf (current);
    if (user != -1)
        return user;

    const auto factory = factoryPresets.indexOf (current);
    return factory != -1 ? factory + userPresets.getNumPresets() : -1;
}

void PresetManager::loadPreviousPreset()
{
    userPresets.loadPrevious (userPresets.getNumPresets() + factoryPresets.getNumPresets());
    notifyPresetListChanged();
}

void PresetManager::loadNextPreset()
{
    userPresets.loadNext (userPresets.getNumPresets() + factoryPresets.getNumPresets());
    notifyPresetListChanged();
}

//==============================================================================
void PresetManager::setUserPresetFolderSetting (const juce::String& path)
{
    if (auto* file = getUserSettings())
        file->setValue (userPresetFolderKey, path);
}

void PresetManager::setDefaultPresetSetting (const juce::String& path)
{
    if (auto* file = getUserSettings())
        file->setValue (defaultPresetKey, path);
}

//==============================================================================
void PresetManager::savePreset()
{
    const auto current = processor.currentPresetPath;
    if (! current.existsAsFile())
        return;

    // The current path may come from a host project, so it can name any file: only a preset file
    // of ours is rewritten in place. Factory presets, another product's presets and anything else
    // go to the user folder.
    if (isInFactoryFolder (current) || ! hasPresetExtension (current) || holdsStateOfAnotherKind (current))
    {
        openSaveAsChooser (getUserPresetFolder().getChildFile (PresetFolder::getBaseName (current.getFullPathName())
                                                               + getPresetFileExtension()));
        return;
    }

    // "presetName" keeps its value; a ".kbz" user preset then holds XML.
    if (! writeStateFile (current, processor.getState()))
        reportFailure ("Save", "The preset could not be saved to\n" + current.getFullPathName());
}

void PresetManager::launchSaveAsChooser()
{
    const auto current = processor.currentPresetPath;

    if (current.getFullPathName().isEmpty() || ! current.exists())
    {
        openSaveAsChooser (getUserPresetFolder());
        return;
    }

    if (current.existsAsFile() && isInFactoryFolder (current))
        openSaveAsChooser (getUserPresetFolder().getChildFile (PresetFolder::getBaseName (current.getFullPathName())
                                                               + getPresetFileExtension()));
    else
        openSaveAsChooser (current.withFileExtension (getPresetFileExtension()));
}

void PresetManager::openSaveAsChooser (const juce::File& startingPoint)
{
    launchChooser ({ "Save as..", startingPoint, "*" + getPresetFileExtension(),
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                     [this] (const juce::File& chosen) { writePresetFile (chosen); } });
}

void PresetManager::writePresetFile (const juce::File& chosenFile)
{
    if (chosenFile.getFileName().isEmpty()) // a cancelled chooser
        return;

    // Only the Windows chooser adds the extension to a name typed without one, and the list shows
    // preset files only. The chooser warned about overwriting the name as typed, not this one: a
    // preset already there is not replaced unasked.
    auto chosen = chosenFile;
    if (! hasPresetExtension (chosen))
    {
        chosen = chosen.getSiblingFile (chosen.getFileName() + getPresetFileExtension());
        if (chosen.exists())
        {
            reportFailure ("Save as..", "A preset of that name is there already:\n" + chosen.getFullPathName()
                                            + "\nNothing was saved. To replace it, choose it by its full name.");
            return;
        }
    }

    // The file itself carries an empty name; the live state takes the file's path once it is written.
    auto unnamed = processor.getState().createCopy();
    unnamed.setProperty (presetNameProperty, juce::String(), nullptr);

    // On a new system nothing has made the user preset folder yet.
    const auto folder = chosen.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();

    // A preset that is not on disk never becomes the current one: "Save" would seem to work on it.
    if (! writeStateFile (chosen, unnamed))
    {
        reportFailure ("Save as..", "The preset could not be saved as\n" + chosen.getFullPathName());
        return;
    }

    setCurrentPreset (chosen);
    processor.setPresetNameInState (chosen.getFullPathName());
    rescanPresets();
}

void PresetManager::launchLoadChooser()
{
    launchChooser ({ "Load", getUserPresetFolder(), "*" + getPresetFileExtension(),
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                     [this] (const juce::File& chosen) { loadChosenPreset (chosen); } });
}

void PresetManager::loadChosenPreset (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty() || ! chosen.exists())
        return;

    choosePreset (chosen);
}

void PresetManager::setAsDefault()
{
    // A new instance would not load another product's preset anyway.
    const auto current = processor.currentPresetPath;
    if (current.existsAsFile() && ! holdsStateOfAnotherKind (current))
        setDefaultPresetSetting (current.getFullPathName());
}

void PresetManager::showUserPresetFolder()
{
    showFolder (getUserPresetFolder());
}

void PresetManager::showFactoryPresetFolder()
{
    showFolder (getFactoryPresetFolder());
}

void PresetManager::showFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        folder.createDirectory(); // with its parents; a failure shows itself below

    // Only a folder is started: a setting naming a file must not open (or run) that file.
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        revealFolder (folder);
}

void PresetManager::changeUserPresetLocation()
{
    launchChooser ({ "Select the folder for your user presets", getUserPresetFolder(), "*",
                     juce::FileBrowserComponent::canSelectDirectories,
                     [this] (const juce::File& chosen) { userPresetLocationChosen (chosen); } });
}

void PresetManager::userPresetLocationChosen (const juce::File& chosen)
{
    if (! chosen.isDirectory())
        return;

    setUserPresetFolderSetting (chosen.getFullPathName());
    rescanPresets();
}

//==============================================================================
void PresetManager::launchChooser (const ChooserRequest& request)
{
    pendingChooser.reset();
    pendingChooser = std::make_unique<juce::FileChooser> (request.title, request.startingPoint, request.filePattern, true);
    pendingChooser->launchAsync (request.flags, [deliver = request.deliverResult] (const juce::FileChooser& chooser)
                                 { deliver (chooser.getResult()); });
}

void PresetManager::revealFolder (const juce::File& folder)
{
    folder.startAsProcess();
}

// From the message loop, not inside the menu's or the chooser's callback.
void PresetManager::reportFailure (const juce::String& title, const juce::String& message)
{
    juce::MessageManager::callAsync ([title, message]
                                     { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                                              title, message); });
}
