#pragma once

#include "framework/processor/ProductProcessor.h"
#include "framework/processor/tests/PrivateHome.h"
#include "products/delay/NembraDelayAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// What the state, settings and MIDI-learn tests share: the run's private home, the settings file,
// a stand-in for the shared data folder, which a user cannot write, and the host's chunks and the
// older binary stream as a host hands them over.
namespace processor_tests
{
inline const juce::String productName = "Nembra Delay";

inline juce::File settingsFile()
{
    return ProductFolders::settingsFolder (productName).getChildFile (productName + ".settings");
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
        ProductFolders::settingsFolder (productName).deleteRecursively();
        PrivateHomeEnvironment::commonDataFolder().deleteRecursively();
        PrivateHomeEnvironment::useTheRunsCommonDataFolder();
    }

    void TearDown() override { PrivateHomeEnvironment::useTheRunsCommonDataFolder(); }

    juce::File factoryDefaultPreset() const
    {
        return ProductFolders::factoryPresetFolder (productName).getChildFile ("New Sound.xml");
    }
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

inline juce::MemoryBlock chunkOf (ProductProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

inline void restore (ProductProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

inline juce::MemoryBlock binaryXml (const juce::String& xmlText)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), chunk);
    return chunk;
}

// The older binary stream as an older version wrote it: optional magic and version, two strings,
// an int32, then the product's floats.
struct LegacyStream
{
    bool withMagic = true;
    int version = 7;
    const char* first = "Factory";
    const char* name = "Warm Tape";
    std::vector<float> values;

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out;
        if (withMagic)
        {
            out.write ("Vqlr", 4);
            out.writeInt (version);
        }
        out.write (first, std::strlen (first) + 1);
        out.write (name, std::strlen (name) + 1);
        out.writeInt (0x5a5a5a5a);
        for (const float v : values)
            out.writeFloat (v);
        return out.getMemoryBlock();
    }
};

// Time, Feedback, Tone, Spin, Mix, Sync, Bypass, TapeMode, PingPong: the delay's stored order.
inline const std::vector<float> fullDelayStream { 24.0f, 100.0f, 30.0f, 40.0f, 70.0f, 0.0f, 0.0f, 3.0f, -0.5f };
} // namespace processor_tests
