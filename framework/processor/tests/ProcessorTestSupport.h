#pragma once

#include "framework/processor/ProductProcessor.h"
#include "products/delay/NembraDelayAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

// What the state, settings and MIDI-learn tests share: JUCE's message machinery, a private home
// folder (also when the executable runs outside CTest), and a stand-in for the shared data folder,
// which a user cannot write.
namespace processor_tests
{
inline const juce::String productName = "Nembra Delay";

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scratch = juce::File::createTempFile ("nembra-processor-tests");
        scratch.createDirectory();
        scratch.getChildFile ("home").createDirectory();
        setenv ("HOME", scratch.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juceInitialiser.reset();
        scratch.deleteRecursively();
    }

    static juce::File scratchFolder() { return scratch; }

private:
    inline static juce::File scratch;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
};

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
        commonData = JuceEnvironment::scratchFolder().getChildFile ("common");
        commonData.deleteRecursively();
        commonData.createDirectory();
        ProductProcessor::setCommonDataFolderForTests (commonData);
    }

    void TearDown() override { ProductProcessor::setCommonDataFolderForTests ({}); }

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
