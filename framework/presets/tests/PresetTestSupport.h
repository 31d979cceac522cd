#pragma once

#include "framework/presets/PresetManager.h"
#include "framework/processor/tests/PrivateHome.h"
#include "products/delay/NembraDelayAudioProcessor.h"

#include <gtest/gtest.h>

// What the folder, manager and menu tests share: the run's private home, a stand-in for the shared
// data folder, which a user cannot write, and the real delay processor as the product.
namespace preset_tests
{
inline const juce::String productName = "Nembra Delay";

// The manager with its two hand-overs to the desktop recorded instead of carried out.
class RecordingPresetManager : public PresetManager
{
public:
    using PresetManager::PresetManager;

    std::vector<ChooserRequest> chooserRequests;
    std::vector<juce::File> revealedFolders;
    juce::StringArray failureReports;

protected:
    void launchChooser (const ChooserRequest& request) override { chooserRequests.push_back (request); }
    void revealFolder (const juce::File& folder) override { revealedFolders.push_back (folder); }
    void reportFailure (const juce::String& title, const juce::String& message) override
    {
        failureReports.add (title + ": " + message);
    }
};

struct CountingListener : public PresetManager::Listener
{
    void presetListChanged() override { ++listChanges; }
    void currentPresetChanged() override { ++currentChanges; }

    int listChanges = 0;
    int currentChanges = 0;
};

// The value a state file stores for the parameter `id`, or -1 when it has none (or is no XML).
inline float valueInFile (const juce::File& file, const juce::String& id)
{
    const auto xml = juce::parseXML (file);
    if (xml == nullptr)
        return -1.0f;
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return (float) param->getDoubleAttribute ("value");
    return -1.0f;
}

inline float mixInFile (const juce::File& file)
{
    return valueInFile (file, "Mix");
}

inline juce::File defaultUserFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Documents/Velquor")
        .getChildFile (productName)
        .getChildFile ("User Presets");
}

// Every test starts without settings, without user presets and with an empty common data folder.
class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        home.getChildFile (".config").deleteRecursively();
        home.getChildFile ("Documents").deleteRecursively();
        home.getChildFile ("Documents").createDirectory();

        scratch = PrivateHomeEnvironment::scratchFolder().getChildFile ("test");
        scratch.deleteRecursively();
        scratch.createDirectory();
        commonData = scratch.getChildFile ("common");
        commonData.createDirectory();
        ProductFolders::setCommonDataFolderForTests (commonData);

        processor = std::make_unique<NembraDelayAudioProcessor>();
    }

    void TearDown() override
    {
        manager.reset();
        processor.reset();
        PrivateHomeEnvironment::useTheRunsCommonDataFolder();
    }

    // A new instance, as a host would make, on the same folders and settings.
    void restartProcessor()
    {
        manager.reset();
        processor = std::make_unique<NembraDelayAudioProcessor>();
    }

    RecordingPresetManager& makeManager()
    {
        manager = std::make_unique<RecordingPresetManager> (*processor);
        return *manager;
    }

    // A new manager that has loaded this file as the current preset, as a pick from the menu does.
    RecordingPresetManager& makeManagerLoading (const juce::File& file)
    {
        auto& presets = makeManager();
        presets.setCurrentPreset (file);
        presets.loadCurrentPreset();
        return presets;
    }

    juce::File userFolder() const { return defaultUserFolder(); }

    juce::File factoryFolder() const
    {
        return commonData.getChildFile ("Velquor").getChildFile (productName).getChildFile ("Factory Presets");
    }

    float plainValue (const juce::String& id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    void setPlainValue (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::String livePresetName() const { return processor->getState()["presetName"].toString(); }

    // A preset file as an earlier save would have written it: the delay's whole state, with Mix
    // set to tell the files apart and a stale "presetName" that loading must not use.
    juce::File writePreset (const juce::File& file, float mix) const
    {
        auto tree = processor->getState().createCopy();
        tree.setProperty ("presetName", "stale name", nullptr);
        tree.getChildWithProperty ("id", "Mix").setProperty ("value", mix, nullptr);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (tree.createXml()->writeTo (file));
        return file;
    }

    // An older binary preset: magic, version, a string, the preset's name, an int32, then the
    // delay's values in its own order.
    static juce::File writeLegacyPreset (const juce::File& file, const juce::String& nameInside, float mix)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x726c7156);
        out.writeInt (3);
        out.writeString ("ignored");
        out.writeString (nameInside);
        out.writeInt (0);
        for (const float value : { 750.0f, 40.0f, 64.0f, 0.0f, mix, 0.0f, 1.0f, 2.0f, 0.0f })
            out.writeFloat (value);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    juce::File scratch;
    juce::File commonData;
    std::unique_ptr<NembraDelayAudioProcessor> processor;
    std::unique_ptr<RecordingPresetManager> manager;
};
} // namespace preset_tests
