// Every shipped factory preset loaded into its built bundle, as a DAW restores a state: the
// plug-in must hold exactly the values the preset holds, and play finite, bounded sound with it.
// "New Sound.xml" is the product's defaults.
#include "tests/host/ProductChecks.h"

#include <cmath>
#include <vector>

namespace
{
// One row of the shipped table: the product whose built bundle is loaded, and the folder whose
// top-level XML files are its factory presets.
struct PresetFolder
{
    const char* productName;
    const char* folder;
};

// GoogleTest prints a test parameter through this when a case fails, so the report names the
// product instead of dumping the struct's bytes.
void PrintTo (const PresetFolder& folder, std::ostream* out) { *out << folder.productName; }

// Each row becomes one instance of the parameterised test below.
const PresetFolder presetFolders[] = {
#include "FactoryPresetFolders.inc"
};

// Wraps the preset's XML in JUCE's binary XML form, the same form the plug-in's own chunk is
// checked to have, so the plug-in receives what a host would have saved.
juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    return chunk;
}

// The sizes are compared first, so an ID missing from either side fails. The tolerance grows with
// the value: 0.3 may be off by 1e-6, 2000 by 2e-3. An ASSERT here returns from this helper only,
// so the calling test goes on.
void expectSameValues (const std::map<juce::String, double>& actual, const std::map<juce::String, double>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        ASSERT_NE (found, actual.end()) << id;
        EXPECT_NEAR (found->second, value, 1.0e-6 * std::max (1.0, std::abs (value))) << id;
    }
}

class FactoryPresets : public ::testing::TestWithParam<PresetFolder>
{
};

TEST_P (FactoryPresets, EachRestoresTheValuesItHoldsAndPlays)
{
    const auto bundle = TestHost::bundleFor (GetParam().productName);
    ASSERT_TRUE (bundle.exists()) << GetParam().productName << " is not among the built bundles";

    // Only the folder's own files count, not those in subfolders.
    const auto presets = juce::File (GetParam().folder).findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_GE (presets.size(), 5) << "New Sound and at least four that show the product's range";

    // A fresh instance supplies the tag every preset must share and the defaults that New Sound
    // must equal and every other preset must differ from.
    auto fresh = TestHost::loadOrFail (bundle);
    ASSERT_NE (fresh, nullptr);
    const auto freshChunk = fresh->pluginChunk();
    const auto freshXml = juce::AudioProcessor::getXmlFromBinary (freshChunk.getData(), (int) freshChunk.getSize());
    ASSERT_NE (freshXml, nullptr) << "the plug-in's chunk is binary XML";
    const auto stateType = freshXml->getTagName();
    const auto defaults = TestHost::chunkValuesOf (*fresh);

    bool sawNewSound = false;
    for (const auto& file : presets)
    {
        SCOPED_TRACE (file.getFileName());
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), stateType);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), "") << "a shipped preset is named by its file";

        // Each preset gets its own instance, so no value left by an earlier preset can make a
        // later one pass.
        auto plugin = TestHost::loadOrFail (bundle);
        ASSERT_NE (plugin, nullptr);
        // The chunk goes in before prepare, as a host restores state, and the values are read
        // after prepare, so a prepare that changed them would fail the check.
        plugin->setPluginChunk (chunkOf (*xml));
        plugin->prepare (48000.0, 512);
        expectSameValues (TestHost::chunkValuesOf (*plugin), TestHost::paramValuesOf (*xml));

        if (file.getFileName() == "New Sound.xml")
        {
            sawNewSound = true;
            expectSameValues (TestHost::paramValuesOf (*xml), defaults);
        }
        else
        {
            // The maps are compared whole: a preset passes if any value or ID differs from the
            // defaults.
            EXPECT_NE (TestHost::paramValuesOf (*xml), defaults) << "a factory preset other than New Sound changes something";
        }

        // Half a second of noise through the preset: finite and bounded.
        juce::Random random (7);
        // 24000 samples at 48 kHz is half a second. The fixed seed makes the noise the same on
        // every run, so a failing peak can be reproduced.
        auto input = TestHost::stereoNoise (24000, random);
        input.applyGain (0.5f);
        // Rendered in 512-sample blocks, the block size given to prepare.
        const auto output = plugin->render (input, 512);
        EXPECT_TRUE (TestHost::allFinite (output));
        const auto peak = output.getMagnitude (0, output.getNumSamples());
        EXPECT_LT (peak, 16.0f);
        EXPECT_GT (peak, 1.0e-3f) << "the preset lets sound through";
    }
    EXPECT_TRUE (sawNewSound);
}

// A test's name may hold only letters, digits and underscores, so the product name is cut down to
// its letters and digits.
INSTANTIATE_TEST_SUITE_P (Shipped, FactoryPresets, ::testing::ValuesIn (presetFolders),
                          [] (const ::testing::TestParamInfo<PresetFolder>& shipped)
                          { return TestHost::lettersAndDigitsOf (shipped.param.productName).toStdString(); });
} // namespace
