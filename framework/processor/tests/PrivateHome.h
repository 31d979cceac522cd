#pragma once

#include "framework/presets/ProductFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// A test run's own home: HOME and XDG_CONFIG_HOME point into a scratch folder of the run, removed
// at its end, so that no in-process test reads or writes the user's settings, presets or documents,
// also when an executable runs outside CTest (whose launcher gives each test a private HOME). The
// shared data folder (factory presets, "New Sound.xml") is one of the run's too: factory presets
// installed on the machine must not become every new instance's default preset in a test. Where
// the tests ask for it, JUCE's message machinery lives for the whole run as well.
class PrivateHomeEnvironment : public ::testing::Environment
{
public:
    enum class Juce
    {
        forTheRun,   // initialised once, for every test
        perTest      // the tests' fixtures initialise it themselves
    };

    PrivateHomeEnvironment (const char* scratchNameToUse, Juce juceToUse) : scratchName (scratchNameToUse), juce (juceToUse) {}

    void SetUp() override
    {
        scratch = juce::File::createTempFile (scratchName);
        home().getChildFile (".config").createDirectory();
        setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        useTheRunsCommonDataFolder();
        if (juce == Juce::forTheRun)
            juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juceInitialiser.reset();
        ProductFolders::setCommonDataFolderForTests ({});
        scratch.deleteRecursively();
    }

    // A folder of the run for the tests' own files, beside the home.
    static juce::File scratchFolder() { return scratch; }

    // The run's stand-in for the shared data folder; tests that point it elsewhere come back here.
    static juce::File commonDataFolder() { return scratch.getChildFile ("common"); }
    static void useTheRunsCommonDataFolder()
    {
        commonDataFolder().createDirectory();
        ProductFolders::setCommonDataFolderForTests (commonDataFolder());
    }

private:
    static juce::File home() { return scratch.getChildFile ("home"); }

    inline static juce::File scratch;
    const char* scratchName;
    Juce juce;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
};
