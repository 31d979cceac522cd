// Settings files of the processors made here land in a folder of this run, also when the
// executable runs outside CTest (which gives every test a private HOME of its own).
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class PrivateSettingsFolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("nembra-crusher", "");
        folder.createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override { folder.deleteRecursively(); }

private:
    juce::File folder;
};

[[maybe_unused]] ::testing::Environment* const privateSettings = ::testing::AddGlobalTestEnvironment (new PrivateSettingsFolder);
} // namespace
