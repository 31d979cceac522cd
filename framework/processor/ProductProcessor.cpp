#include "framework/processor/ProductProcessor.h"

#include "framework/presets/ProductFolders.h"
#include "framework/presets/StateFile.h"
#include "framework/presets/StateText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Typed text is read by the parameter itself (ProductParameter), not by these attributes.
juce::AudioParameterFloatAttributes attributesFor (const juce::String& unitLabel, ValueToText valueToText)
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (unitLabel)
        .withCategory (juce::AudioProcessorParameter::genericParameter)
        .withStringFromValueFunction (std::move (valueToText));
}

// The file a stored path names; a relative text is taken from the working folder, as JUCE's File
// constructor does, without its assertion.
juce::File fileFromPathText (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A preset path as stored (the default preset setting, the name a host's state carries). Its legal
// form drops characters that file names may hold here ("Lead #2.xml"), so it stands only for a
// stored text that names no file as it is.
juce::File fileFromStoredPathText (const juce::String& path)
{
    const auto asStored = fileFromPathText (path);
    if (asStored.existsAsFile())
        return asStored;
    return fileFromPathText (juce::File::createLegalPathName (path));
}

bool isFiniteNumber (const juce::var& value)
{
    return std::isfinite ((double) value);
}

// Chunks and preset files come from outside: a PARAM value that reads as NaN or infinity would
// reach the engine unchecked, so it is dropped and the parameter takes its default instead.
void dropNonFiniteValues (juce::ValueTree& tree)
{
    for (auto child : tree)
        if (child.hasProperty ("value") && ! isFiniteNumber (child.getProperty ("value")))
            child.removeProperty ("value", nullptr);
}

// JUCE's reader takes whatever text a cut chunk still holds, and its parser forgives a missing
// closing tag: a chunk shorter than its own length field would restore part of a state.
bool isTruncatedBinaryXml (const void* data, int sizeInBytes)
{
    if (sizeInBytes < 8)
        return false;
    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    return (juce::uint64) declaredLength > (juce::uint64) (sizeInBytes - 8);
}

// A string of the older stream: bytes up to a zero byte or the end. Well-formed UTF-8 is taken as
// it is; anything else was written by something that knew no UTF-8, and reads byte by byte.
juce::String readLegacyString (juce::InputStream& input)
{
    juce::MemoryOutputStream bytes;
    for (;;)
    {
        const auto c = input.readByte(); // 0 at the end of the stream
        if (c == 0)
            break;
        bytes.writeByte (c);
    }

    const auto* text = static_cast<const char*> (bytes.getData());
    const auto length = bytes.getDataSize();
    if (StateText::isWellFormedUtf8 (text, length))
        return juce::String::fromUTF8 (text, (int) length);

    juce::String latin1;
    latin1.preallocateBytes (length * 2);
    for (size_t i = 0; i < length; ++i)
        latin1 += (juce::juce_wchar) (juce::uint8) text[i];
    return latin1;
}

// The XML text of a binary XML chunk, without the zero byte that ends it.
size_t textLengthOfBinaryXml (const void* data, int sizeInBytes)
{
    const auto declaredLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = std::min (declaredLength, (size_t) sizeInBytes - 8);
    const auto* end = static_cast<const char*> (std::memchr (text, 0, available));
    return end != nullptr ? (size_t) (end - text) : available;
}

double tailHostsCanCount (double tailSeconds, double sampleRate)
{
    if (sampleRate <= 0.0)
        return tailSeconds;
    // Whole seconds, so the count rounds to no more than the largest signed 32-bit number.
    const double longest = std::floor ((double) std::numeric_limits<int32_t>::max() / sampleRate);
    return std::min (tailSeconds, longest);
}
} // namespace

ProductProcessor::ProductProcessor (const Identity& identityToUse)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      identity (identityToUse),
      parameters (parameterTree.place())
{
    initialiseSettings();
}

ProductProcessor::~ProductProcessor()
{
    jassert (parameterTree.isMade()); // a product's constructor ends with completeConstruction()
    if (midiMap.dirty.load (std::memory_order_relaxed))
        writeMidiMapToSettings();
}

ProductProcessor::ParameterTreeSlot::~ParameterTreeSlot()
{
    if (made)
        tree.~AudioProcessorValueTreeState();
}

// The tree is made with every parameter at once: it starts its own timer as it is made, and a
// timer that could run while parameters were still being added would walk a table that grows.
void ProductProcessor::ParameterTreeSlot::make (juce::AudioProcessor& processor, const juce::Identifier& stateType,
                                                juce::AudioProcessorValueTreeState::ParameterLayout layout)
{
    jassert (! made);
    new (&tree) juce::AudioProcessorValueTreeState (processor, nullptr, stateType, std::move (layout));
    made = true;
}

//==============================================================================
void ProductProcessor::initialiseSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = identity.productName;
    options.filenameSuffix = ".settings";
    options.folderName = ProductFolders::settingsFolder (identity.productName).getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    appProperties.setStorageParameters (options);
}

double ProductProcessor::getTailLengthSeconds() const
{
    return tailHostsCanCount (currentTailSeconds(), getSampleRate());
}

bool ProductProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet() == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

//==============================================================================
void ProductProcessor::addParameter (const juce::String& id, const juce::String& name, const juce::String& unitLabel,
                                     juce::NormalisableRange<float> range, float defaultValue,
                                     ValueToText valueToText, TextToValue textToValue, ChangeFunction change)
{
    describeParameter (std::make_unique<ProductParameter> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                           attributesFor (unitLabel, std::move (valueToText)),
                                                           std::move (textToValue)),
                       unitLabel, std::move (change));
}

void ProductProcessor::addMetaParameter (const juce::String& id, const juce::String& name, const juce::String& unitLabel,
                                         juce::NormalisableRange<float> range, float defaultValue,
                                         ValueToText valueToText, TextToValue textToValue, ChangeFunction change)
{
    describeParameter (makeMetaParameter<ProductParameter> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                            attributesFor (unitLabel, std::move (valueToText)),
                                                            std::move (textToValue)),
                       unitLabel, std::move (change));
}

void ProductProcessor::describeParameter (std::unique_ptr<juce::AudioParameterFloat> parameter,
                                          const juce::String& unitLabel, ChangeFunction change)
{
    // The table is complete once the tree is made; an ID given twice would name two parameters
    // in the host and one in the tree.
    const auto sameId = [&] (const ParameterDescription& d) { return d.parameter->paramID == parameter->paramID; };
    if (parameterTree.isMade()
        || std::any_of (describedParameters.begin(), describedParameters.end(), sameId))
    {
        jassertfalse;
        return;
    }
    describedParameters.push_back ({ std::move (parameter), unitLabel, std::move (change) });
}

// In table order: the host's parameter indices, the change callbacks and the MIDI-learn slots.
void ProductProcessor::makeParameterTree()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    std::vector<juce::RangedAudioParameter*> tableOrder;
    for (auto& description : describedParameters)
    {
        tableOrder.push_back (description.parameter.get());
        layout.add (std::move (description.parameter));
    }
    parameterTree.make (*this, juce::Identifier (identity.stateType), std::move (layout));

    for (size_t i = 0; i < tableOrder.size(); ++i)
    {
        auto& description = describedParameters[i];
        auto* parameter = tableOrder[i];
        const auto id = parameter->getParameterID();

        ParamChangeCallback::Ptr callback (new ParamChangeCallback (std::move (description.change),
                                                                    parameters.getRawParameterValue (id)));
        paramCallbacks.push_back (callback);
        parameters.addParameterListener (id, callback.get());

        if (description.unitLabel != "Bool")
        {
            midiParamLabels.push_back (description.unitLabel);
            midiParamIDs.push_back (id);
            midiSlotParameters.push_back (parameter);
            midiMap.addSlot();
        }
    }
    describedParameters.clear();
}

void ProductProcessor::refreshAllParameters()
{
    const ScopedRestore restore (restoring);
    for (auto& callback : paramCallbacks)
        callback->refresh();
}

void ProductProcessor::completeConstruction()
{
    makeParameterTree();
    readMidiMapFromSettings();
    installState (juce::ValueTree (juce::Identifier (identity.stateType)));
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

    midiSlotsAsRead.assign ((size_t) midiMap.size(), MidiLearnMap::unassigned);
    settingsFirstRun = file->getIntValue ("initialized", 0) != 1;
    if (settingsFirstRun)
    {
        file->setValue ("initialized", 1);
        midiMap.dirty.store (true, std::memory_order_relaxed);
        return;
    }

    for (int slot = 0; slot < midiMap.size(); ++slot)
    {
        midiMap.set (slot, file->getIntValue (juce::String (slot), MidiLearnMap::unassigned));
        midiSlotsAsRead[(size_t) slot] = midiMap.get (slot);
    }
}

void ProductProcessor::writeMidiMapToSettings()
{
    auto* file = appProperties.getUserSettings();
    if (file == nullptr)
        return;

    // Other instances of the product share the file: a slot this one left as it read it is not
    // this one's to write, except where a first run fills in (or resets) the slots, and even then
    // a slot another instance has written since stays as that one left it.
    for (int slot = 0; slot < midiMap.size(); ++slot)
    {
        if (midiMap.get (slot) == MidiLearnMap::learning)
            midiMap.set (slot, MidiLearnMap::unassigned);

        const auto key = juce::String (slot);
        const auto value = (int) midiMap.get (slot);
        if (value != midiSlotsAsRead[(size_t) slot])
            file->setValue (key, value);
        else if (settingsFirstRun)
            file->setValueUnlessChangedElsewhere (key, value);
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
                midiMap.learn (slot, controller);

            // Set here, on the audio thread, and the host told through the wrapper: a move left to
            // the host's echo would be lost while the transport plays, when JUCE's wrapper keeps
            // the host's edits from the processor.
            if (midiMap.get (slot) == controller && midiParamIDs[(size_t) slot].isNotEmpty())
                midiSlotParameters[(size_t) slot]->setValueNotifyingHost (normalised);
        }
    }
}

//==============================================================================
void ProductProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The restore lock keeps out a preset's name being set in the live tree meanwhile.
    const juce::ScopedLock lock (restoreLock);
    auto state = parameters.copyState();

    // A default preset or preset file of any root element is taken as the state; the chunk still
    // carries this product's type, or the host could never restore it.
    if (! state.hasType (identity.stateType))
    {
        juce::ValueTree ownType (identity.stateType);
        ownType.copyPropertiesAndChildrenFrom (state, nullptr);
        state = ownType;
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Hosts may restore on a thread other than the message thread, editor open or not: the restore
// holds the restore lock, and the preset it names reaches the preset manager and its menu on the
// message thread (restoredCurrentPreset).
void ProductProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (restoreLock);
    const ScopedRestore restore (restoring);
    if (data == nullptr || sizeInBytes <= 0)
        return;

    juce::MemoryInputStream input (data, (size_t) sizeInBytes, false);
    const auto magic = sizeInBytes >= 4 ? input.readInt() : 0;

    if (magic == legacyMagic)
    {
        legacyVersion = input.readInt();
        input.setPosition (0);
        readLegacyState (input);
        // The stream's values are in the parameters; the name goes in with them, as a new tree
        // under the parameter tree's lock.
        auto named = parameters.copyState();
        named.setProperty ("presetName", legacyPresetName, nullptr);
        installState (named);
        restoredCurrentPreset (fileFromPathText (legacyPresetName));
        return;
    }

    if (isTruncatedBinaryXml (data, sizeInBytes))
        return;
    if (sizeInBytes > 8 && ! StateText::isAcceptable (static_cast<const char*> (data) + 8, textLengthOfBinaryXml (data, sizeInBytes)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    // Exactly the state type: XmlElement::hasTagName would let "delayparams" through.
    if (xml == nullptr || xml->getTagName() != identity.stateType)
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    dropNonFiniteValues (newState);
    installState (newState);
    const auto name = newState.getProperty ("presetName").toString();
    restoredCurrentPreset (name.isEmpty() ? juce::File() : fileFromStoredPathText (name));
}

juce::ValueTree ProductProcessor::getState()
{
    const juce::ScopedLock lock (restoreLock);
    parameters.copyState();
    return parameters.state;
}

// Under the restore lock, which the host's getStateInformation holds while it copies the tree: the
// two never meet. A new tree (as installState makes) would also do, but could put back a value
// moved between its copy and its installation.
void ProductProcessor::setPresetNameInState (const juce::String& name)
{
    const juce::ScopedLock lock (restoreLock);
    parameters.state.setProperty ("presetName", name, nullptr);
}

void ProductProcessor::setState (const juce::ValueTree& newState)
{
    const juce::ScopedLock lock (restoreLock);
    const ScopedRestore restore (restoring);
    auto tree = newState; // the same data: the caller's handle stays the live state
    dropNonFiniteValues (tree);
    installState (tree);
    refreshAllParameters();
}

void ProductProcessor::loadFromFile (const juce::File& file)
{
    const juce::ScopedLock lock (restoreLock);
    const ScopedRestore restore (restoring);
    // A folder opens for reading on some systems and would read as a stream of zeros.
    if (! file.existsAsFile())
        return;

    juce::FileInputStream input (file);
    if (! input.openedOk())
        return;

    readLegacyState (input);
    auto named = parameters.copyState();
    named.setProperty ("presetName", currentPresetPath.getFullPathName(), nullptr);
    setState (named);
}

void ProductProcessor::loadDefaultPreset()
{
    const ScopedRestore restore (restoring);
    const auto setting = appProperties.getUserSettings() != nullptr
                             ? appProperties.getUserSettings()->getValue ("defaultPreset")
                             : juce::String();

    const auto factoryDefault = ProductFolders::factoryPresetFolder (identity.productName).getChildFile ("New Sound.xml");
    defaultPresetFile = juce::File::isAbsolutePath (setting) ? fileFromStoredPathText (setting) : factoryDefault;

    // Only a state of this product's type is a default preset, as only such a chunk restores:
    // another product's preset counts as no setting at all.
    auto tree = loadStateTreeFromFile (defaultPresetFile);
    if (tree.isValid() && ! tree.hasType (identity.stateType) && defaultPresetFile != factoryDefault)
    {
        defaultPresetFile = factoryDefault;
        tree = loadStateTreeFromFile (defaultPresetFile);
    }
    if (! tree.isValid() || ! tree.hasType (identity.stateType))
        return;

    dropNonFiniteValues (tree);
    installState (tree);
    refreshAllParameters();
    setCurrentPresetPath (defaultPresetFile);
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

    readLegacyString (input);
    legacyPresetName = "/" + readLegacyString (input);
    input.readInt();
}

void ProductProcessor::readLegacyValues (juce::InputStream& input, std::initializer_list<const char*> ids)
{
    for (const auto* id : ids)
        setParameterValueInTree (id, (double) input.readFloat());
}

// The parameter tree's timer writes into the tree on the plug-in's message thread, which is not the
// host's thread on every platform: a new tree goes in under the parameter tree's own lock.
//
// The parameter tree writes a child's value only when its parameter has moved since its last write
// (and a write before the tree existed counts), so a child it makes itself for a parameter the new
// tree lacks would carry no value: every parameter gets a child with one here, the default where
// it had none, which is the value the parameter tree gives it.
void ProductProcessor::installState (juce::ValueTree tree)
{
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        auto child = tree.getChildWithProperty ("id", ranged->getParameterID());
        if (! child.isValid())
        {
            child = juce::ValueTree ("PARAM");
            child.setProperty ("id", ranged->getParameterID(), nullptr);
            tree.appendChild (child, nullptr);
        }
        if (! child.hasProperty ("value"))
            child.setProperty ("value", ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
    }
    parameters.replaceState (tree);
}

// Through the parameter, not its child in the tree, which the parameter tree would pass on to the
// parameter while holding its own lock: these run inside parameter notifications (the Sync toggle's
// click), which hold the parameter's listener lock, and the two locks must never be taken in both
// orders. The tree takes the value on its next write, as it takes any other change.
void ProductProcessor::setParameterValueInTree (const juce::String& id, const juce::var& value)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr || ! isFiniteNumber (value))
        return;

    const auto normalised = parameter->convertTo0to1 ((float) value);
    if (parameter->getValue() != normalised)
        parameter->setValueNotifyingHost (normalised);
}

void ProductProcessor::setParameterValueAsGesture (const juce::String& id, const juce::var& value)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr || ! isFiniteNumber (value))
        return;

    const auto normalised = parameter->convertTo0to1 ((float) value);
    if (parameter->getValue() == normalised)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

// The value the tree holds or is about to take: the parameter tree's own copy of it.
juce::var ProductProcessor::getParameterValueInTree (const juce::String& id)
{
    if (auto* value = parameters.getRawParameterValue (id))
        return value->load();
    return {};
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
