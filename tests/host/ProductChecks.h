#pragma once
// Checks that several products' host-level tests share: the parameter table as the host lists it,
// the product's settings file on disk (under the test's own HOME) and the values a chunk carries.
#include "tests/host/HostTestSession.h"

#include <map>
#include <vector>

namespace TestHost
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    float defaultNormalised;
    const char* defaultText;
};

// The processor's parameters, in this order and no others, each automatable, with these names,
// unit labels and defaults; the host's bypass switch is JUCE's wrapper's own, not one of them.
inline void expectParameterTable (Plugin& plugin, const std::vector<ExpectedParameter>& table)
{
    const auto parameters = plugin.parameters();
    ASSERT_EQ (parameters.size(), table.size());
    auto* hostBypass = plugin.instance().getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_TRUE (plugin.info (*hostBypass).addedByWrapper);

    auto actual = parameters.begin();
    for (const auto& expected : table)
    {
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (actual->vst3Id, vst3ParamIdFor (expected.id));
        EXPECT_EQ (actual->name, expected.name);
        EXPECT_EQ (actual->label, expected.label);
        EXPECT_NEAR (actual->defaultValue, expected.defaultNormalised, 1.0e-4f);
        EXPECT_EQ (actual->defaultText, expected.defaultText);
        EXPECT_TRUE (actual->automatable);
        ++actual;
    }
}

// <user application data>/Velquor/<product>/<product>.settings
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
} // namespace TestHost
