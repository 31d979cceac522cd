#pragma once

#include "tests/host/TestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// One TestHost::Session for the whole test executable, made on the main thread (which becomes
// JUCE's message thread) before the first test and closed after the last.
namespace TestHost
{
class SessionEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { session = std::make_unique<Session>(); }
    void TearDown() override { session.reset(); }

private:
    std::unique_ptr<Session> session;
};

inline ::testing::Environment* const sessionEnvironment = ::testing::AddGlobalTestEnvironment (new SessionEnvironment);

inline void PrintTo (const Bundle& bundle, std::ostream* out) { *out << bundle.productName; }

// The settings file of a product in the test's private home, and the options it is read with.
inline juce::File settingsFileOf (const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velquor")
        .getChildFile (productName)
        .getChildFile (productName + ".settings");
}

inline juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// One of a product's own parameters as the host must show it.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    float defaultNormalised;
    const char* defaultText;
};

// The plug-in shows exactly these parameters, in this order, each automatable; the host's bypass
// switch is JUCE's wrapper's own, not one of them.
inline void expectParameterTable (Plugin& plugin, const std::vector<ExpectedParameter>& expected)
{
    const auto parameters = plugin.parameters();
    ASSERT_EQ (parameters.size(), expected.size());
    auto* hostBypass = plugin.instance().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_TRUE (plugin.info (*hostBypass).addedByWrapper);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        const auto& actual = parameters[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (actual.vst3Id, vst3ParamIdFor (e.id));
        EXPECT_EQ (actual.name, e.name);
        EXPECT_EQ (actual.label, e.label);
        EXPECT_NEAR (actual.defaultValue, e.defaultNormalised, 1.0e-4f);
        EXPECT_EQ (actual.defaultText, e.defaultText);
        EXPECT_TRUE (actual.automatable);
    }
}

// The processor's own values, PARAM id to value, as its chunk carries them.
inline std::map<juce::String, double> chunkValuesOf (Plugin& plugin)
{
    std::map<juce::String, double> values;
    const auto chunk = plugin.pluginChunk();
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

// Loads a bundle, failing the current test with the host's error text when it cannot.
inline std::unique_ptr<Plugin> loadOrFail (const juce::File& bundle)
{
    juce::String error;
    auto plugin = Plugin::load (bundle, error);
    EXPECT_NE (plugin, nullptr) << bundle.getFullPathName() << ": " << error;
    return plugin;
}
} // namespace TestHost
