#include "framework/processor/ProductProcessor.h"

namespace
{
juce::AudioParameterFloatAttributes attributesFor (const juce::String& unitLabel, ValueToText valueToText,
                                                   TextToValue textToValue)
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (unitLabel)
        .withCategory (juce::AudioProcessorParameter::genericParameter)
        .withStringFromValueFunction (std::move (valueToText))
        .withValueFromStringFunction (std::move (textToValue));
}

// A leading separator or a drive letter with a colon, as the settings store absolute paths.
bool isAbsolutePathText (const juce::String& path)
{
    return path.startsWithChar (juce::File::getSeparatorChar()) || (path.length() > 1 && path[1] == ':');
}

juce::File fileFromPathText (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::File::createLegalPathName (path));
}
} // namespace

ProductProcessor::ProductProcessor (const Identity& identityToUse)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      identity (identityToUse),
      parameters (*this, nullptr)
{
    initialiseSettings();
}

ProductProcessor::~ProductProcessor()
{
    if (midiMap.dirty.load (std::memory_order_relaxed))
        writeMidiMapToSettings();
}

//==============================================================================
juce::File ProductProcessor::getSettingsFolder (const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (companyName)
        .getChildFile (productName);
}

juce::File ProductProcessor::getProductDataFolder (const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile (companyName)
        .getChildFile (productName);
}

void ProductProcessor::initialiseSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = identity.productName;
    options.filenameSuffix = ".settings";
    options.folderName = getSettingsFolder (identity.productName).getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    appProperties.setStorageParameters (options);
}

//==============================================================================
juce::RangedAudioParameter* ProductProcessor::addParameter (const juce::String& id, const juce::String& name,
                                                            const juce::String& unitLabel,
                                                            juce::NormalisableRange<float> range, float defaultValue,
                                                            ValueToText valueToText, TextToValue textToValue,
                                                            ChangeFunction change)
{
    return registerParameter (std::make_unique<juce::AudioParameterFloat> (
                                  juce::ParameterID { id, 1 }, name, range, defaultValue,
                                  attributesFor (unitLabel, std::move (valueToText), std::move (textToValue))),
                              unitLabel, std::move (change));
}

juce::RangedAudioParameter* ProductProcessor::addMetaParameter (const juce::String& id, const juce::String& name,
                                                                const juce::String& unitLabel,
                                                                juce::NormalisableRange<float> range, float defaultValue,
                                                                ValueToText valueToText, TextToValue textToValue,
                                                                ChangeFunction change)
{
    return registerParameter (makeMetaParameter (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                 attributesFor (unitLabel, std::move (valueToText),
                                                                std::move (textToValue))),
                              unitLabel, std::move (change));
}

juce::RangedAudioParameter* ProductProcessor::registerParameter (std::unique_ptr<juce::AudioParameterFloat> parameter,
                                                                 const juce::String& unitLabel, ChangeFunction change)
{
    const auto id = parameter->getParameterID();
    auto* added = parameters.createAndAddParameter (std::move (parameter));

    ParamChangeCallback::Ptr callback (new ParamChangeCallback (std::move (change), parameters.getRawParameterValue (id)));
    paramCallbacks.push_back (callback);
    parameters.addParameterListener (id, callback.get());

    if (unitLabel != "Bool")
    {
        midiParamLabels.push_back (unitLabel);
        midiParamIDs.push_back (id);
        midiSlotParameters.push_back (added);
        midiMap.addSlot();
    }
    return added;
}

void ProductProcessor::refreshAllParameters()
{
    for (auto& callback : paramCallbacks)
        callback->refresh();
}

void ProductProcessor::completeConstruction()
{
    readMidiMapFromSettings();
    parameters.state = juce::ValueTree (juce::Identifier (identity.stateType));
    settings = &appProperties;
    loadDefaultPreset();
    legacyPresetName = juce::String();
}

//==============================================================================
void ProductProcessor::readMidiMapFromSettings()
{
    auto* file = appProperties.getUserSettings();
    if (file == nullptr)
        return;

    if (file->getIntValue ("initialized", 0) != 1)
    {
        file->setValue ("initialized", 1);
        midiMap.dirty.store (true, std::memory_order_relaxed);
        return;
    }

    for (int slot = 0; slot < midiMap.size(); ++slot)
        midiMap.set (slot, file->getIntValue (juce::String (slot), MidiLearnMap::unassigned));
}

void ProductProcessor::writeMidiMapToSettings()
{
    auto* file = appProperties.getUserSettings();
    if (file == nullptr)
        return;

    for (int slot = 0; slot < midiMap.size(); ++slot)
    {
        if (midiMap.get (slot) == MidiLearnMap::learning)
            midiMap.set (slot, MidiLearnMap::unassigned);

        file->setValue (juce::String (slot), (int) midiMap.get (slot));
    }
}

int ProductProcessor::getMidiLearnIndex (const juce::String& parameterID) const
{
    for (size_t slot = 0; slot < midiParamIDs.size(); ++slot)
        if (midiParamIDs[slot] == parameterID)
            return (int) slot;
    return -1;
}

void ProductProcessor::dispatchMidiLearn (const juce::MidiBuffer& midiMessages)
{
    for (const auto metadata : midiMessages)
    {
        const auto* bytes = metadata.data;
        if (metadata.numBytes < 3 || (bytes[0] & 0xF0) != 0xB0)
            continue;

        const int controller = bytes[1];
        const float normalised = (float) bytes[2] / 127.0f;

        for (int slot = 0; slot < midiMap.size(); ++slot)
        {
            if (midiMap.get (slot) == MidiLearnMap::learning)
            {
                midiMap.set (slot, controller);
                midiMap.dirty.store (true, std::memory_order_relaxed);
            }

            // The host hears the move as an edit and sends it back; the parameter tree's adapter
            // hears it too and runs the change callback at once.
            if (midiMap.get (slot) == controller && midiParamIDs[(size_t) slot].isNotEmpty())
                midiSlotParameters[(size_t) slot]->sendValueChangedMessageToListeners (normalised);
        }
    }
}

//==============================================================================
void ProductProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ProductProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    juce::MemoryInputStream input (data, (size_t) sizeInBytes, false);
    const auto magic = sizeInBytes >= 4 ? input.readInt() : 0;

    if (magic == legacyMagic)
    {
        legacyVersion = input.readInt();
        input.setPosition (0);
        readLegacyState (input);
        parameters.state.setProperty ("presetName", legacyPresetName, nullptr);
        currentPresetPath = fileFromPathText (legacyPresetName);
        if (presetManager != nullptr)
            presetManager->notifyCurrentPresetChanged();
        return;
    }

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (identity.stateType))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    takeCurrentPresetFromTree();
    if (presetManager != nullptr)
        presetManager->notifyCurrentPresetChanged();
}

void ProductProcessor::takeCurrentPresetFromTree()
{
    const auto name = parameters.state.getProperty ("presetName").toString();
    currentPresetPath = name.isEmpty() ? juce::File() : fileFromPathText (name);
}

void ProductProcessor::setState (const juce::ValueTree& newState)
{
    parameters.state = newState;
    refreshAllParameters();
}

void ProductProcessor::loadFromFile (const juce::File& file)
{
    juce::FileInputStream input (file);
    if (! input.openedOk())
        return;

    readLegacyState (input);
    setState (parameters.state);
    parameters.state.setProperty ("presetName", currentPresetPath.getFullPathName(), nullptr);
}

juce::ValueTree ProductProcessor::loadStateTreeFromFile (const juce::File& file)
{
    if (const auto xml = juce::parseXML (file))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

void ProductProcessor::loadDefaultPreset()
{
    const auto setting = appProperties.getUserSettings() != nullptr
                             ? appProperties.getUserSettings()->getValue ("defaultPreset")
                             : juce::String();

    defaultPresetFile = isAbsolutePathText (setting)
                            ? fileFromPathText (setting)
                            : getProductDataFolder (identity.productName)
                                  .getChildFile ("Factory Presets")
                                  .getChildFile ("New Sound.xml");

    if (juce::parseXML (defaultPresetFile) == nullptr)
        return;

    const auto tree = loadStateTreeFromFile (defaultPresetFile);
    if (! tree.isValid())
        return;

    parameters.state = tree;
    refreshAllParameters();
    currentPresetPath = defaultPresetFile;
}

//==============================================================================
void ProductProcessor::readLegacyHeader (juce::InputStream& input)
{
    const auto start = input.getPosition();
    if (input.readInt() == legacyMagic)
    {
        legacyVersion = input.readInt();
    }
    else
    {
        legacyVersion = 0;
        input.setPosition (start);
    }

    input.readString();
    legacyPresetName = "/" + input.readString();
    input.readInt();
}

void ProductProcessor::setParameterValueInTree (const juce::String& id, const juce::var& value)
{
    auto child = parameters.state.getChildWithProperty ("id", id);
    if (child.isValid())
        child.setProperty ("value", value, nullptr);
}

juce::var ProductProcessor::getParameterValueInTree (const juce::String& id) const
{
    return parameters.state.getChildWithProperty ("id", id).getProperty ("value");
}

//==============================================================================
juce::pointer_sized_int ProductProcessor::handleVstPluginCanDo (juce::int32, juce::pointer_sized_int, void* ptr, float)
{
    return NksOpcodes::pluginCanDo (ptr) ? 1 : 0;
}

juce::pointer_sized_int ProductProcessor::handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                                         void* ptr, float)
{
    return (juce::pointer_sized_int) NksOpcodes::manufacturerSpecific (index, (intptr_t) value, ptr);
}

Steinberg::tresult PLUGIN_API ProductProcessor::queryInterface (const Steinberg::TUID, void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;
    return Steinberg::kNotImplemented;
}

Steinberg::uint32 PLUGIN_API ProductProcessor::addRef()
{
    return (Steinberg::uint32) (nksRefCount.fetch_add (1) + 1);
}

Steinberg::uint32 PLUGIN_API ProductProcessor::release()
{
    const auto remaining = nksRefCount.fetch_sub (1) - 1;
    if (remaining == 0)
        delete this;
    return (Steinberg::uint32) remaining;
}

intptr_t PLUGIN_API ProductProcessor::handleNksCall (int32_t index, intptr_t value, void* data, float opt)
{
    return (intptr_t) handleVstManufacturerSpecific (index, (juce::pointer_sized_int) value, data, opt);
}
