#pragma once

#include "framework/processor/ProductProcessor.h"
#include "framework/processor/tests/PrivateHome.h"
#include "products/delay/NembraDelayAudioProcessor.h"

#include <gtest/gtest.h>

// What the state, settings and MIDI-learn tests share: the run's private home, the settings file,
// and a stand-in for the shared data folder, which a user cannot write.
namespace processor_tests
{
inline const juce::String productName = "Nembra Delay";

inline juce::File settingsFile()
{
    return ProductProcessor::getSettingsFolder (productName).getChildFile (productName + ".settings");
}

inline juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// Writes keys into the settings file as a previous session would have left them.
inline void writeSettings (std::initializer_list<std::pair<const char*, juce::String>> values)
{
    settingsFile().getParentDirectory().createDirectory();
    juce::PropertiesFile file (settingsFile(), settingsOptions());
    for (const auto& [key, value] : values)
        file.setValue (key, value);
    ASSERT_TRUE (file.save());
}

inline std::unique_ptr<juce::PropertiesFile> readSettings()
{
    return std::make_unique<juce::PropertiesFile> (settingsFile(), settingsOptions());
}

// Every test starts without a settings file and with an empty stand-in for the shared data folder.
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProductProcessor::getSettingsFolder (productName).deleteRecursively();
        commonData = PrivateHomeEnvironment::scratchFolder().getChildFile ("common");
        commonData.deleteRecursively();
        commonData.createDirectory();
        ProductProcessor::setCommonDataFolderForTests (commonData);
    }

    void TearDown() override { PrivateHomeEnvironment::useTheRunsCommonDataFolder(); }

    juce::File factoryDefaultPreset() const
    {
        return ProductProcessor::getProductDataFolder (productName)
            .getChildFile ("Factory Presets")
            .getChildFile ("New Sound.xml");
    }

    juce::File commonData;
};

inline float plainValue (juce::AudioProcessor& processor, const juce::String& id)
{
    auto& parameters = static_cast<ProductProcessor&> (processor).parameters;
    return parameters.getParameterRange (id).convertFrom0to1 (parameters.getParameter (id)->getValue());
}

inline void setPlainValue (ProductProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace processor_tests
