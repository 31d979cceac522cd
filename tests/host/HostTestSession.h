#pragma once

#include "framework/controls/tests/XDisplay.h"
#include "tests/host/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

// One TestHost::Session for the whole test executable, made on the main thread (which becomes
// JUCE's message thread) before the first test and closed after the last.
//
// Before it, the process gets a private home: under CTest every test has one already
// (tests/run_isolated.sh); run any other way, HOME and the XDG folders go to a temporary folder,
// removed at the end, so that no test reads, writes or deletes the user's own settings and
// presets. (JUCE finds the settings below HOME: it reads no XDG variable for them.)
namespace TestHost
{
class SessionEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        usePrivateHome();
        session = std::make_unique<Session>();
    }

    void TearDown() override
    {
        session.reset();
        if (privateFolder != juce::File())
            privateFolder.deleteRecursively();
    }

private:
    void usePrivateHome()
    {
        const auto* home = std::getenv ("HOME");
        if (home != nullptr && juce::String (home).contains ("nembra-test."))
            return;
        // The X server's cookie stays where it was.
        if (std::getenv ("XAUTHORITY") == nullptr && home != nullptr)
            setenv ("XAUTHORITY", (juce::String (home) + "/.Xauthority").toRawUTF8(), 1);
        privateFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("nembra-host", "");
        for (const auto* sub : { "home/Documents", "config", "data" })
            privateFolder.getChildFile (sub).createDirectory();
        setenv ("HOME", privateFolder.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", privateFolder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", privateFolder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    }

    juce::File privateFolder;
    std::unique_ptr<Session> session;
};

inline ::testing::Environment* const sessionEnvironment = ::testing::AddGlobalTestEnvironment (new SessionEnvironment);

inline void PrintTo (const Bundle& bundle, std::ostream* out) { *out << bundle.productName; }

// Only the letters and digits of a text: a product's name as a test or file name ("NembraDelay").
inline juce::String lettersAndDigitsOf (const juce::String& text)
{
    return text.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

// The name of a test over every built bundle, for INSTANTIATE_TEST_SUITE_P: the product's.
inline std::string testNameOf (const ::testing::TestParamInfo<Bundle>& info)
{
    return lettersAndDigitsOf (info.param.productName).toStdString();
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
