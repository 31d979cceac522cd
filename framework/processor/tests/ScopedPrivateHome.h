#pragma once

#include "framework/presets/ProductFolders.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>

// A private home for as long as it lives: HOME and XDG_CONFIG_HOME point into a scratch folder of
// its own, removed at its end, and the shared data folder (factory presets, "New Sound.xml") is one
// of its own too, so that nothing run in it reads or writes the user's settings, presets or
// documents, nor starts from a default preset installed on the machine. It can keep JUCE's message
// machinery up as well. Free of any test framework: the test runs, the tools and the benchmarks use
// it alike.
class ScopedPrivateHome
{
public:
    enum class Juce
    {
        started,   // JUCE's message machinery lives as long as the home
        notStarted // whoever uses the home starts it where needed
    };

    ScopedPrivateHome (const char* scratchName, Juce juce) : scratch (juce::File::createTempFile (scratchName))
    {
        home().getChildFile (".config").createDirectory();
        setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        useItsCommonDataFolder();
        if (juce == Juce::started)
            juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    ~ScopedPrivateHome()
    {
        juceInitialiser.reset();
        ProductFolders::setCommonDataFolderForTests ({});
        scratch.deleteRecursively();
    }

    // A folder for the user's own files, beside the home.
    juce::File scratchFolder() const { return scratch; }

    // The stand-in for the shared data folder; whoever points it elsewhere comes back here.
    juce::File commonDataFolder() const { return scratch.getChildFile ("common"); }
    void useItsCommonDataFolder() const
    {
        commonDataFolder().createDirectory();
        ProductFolders::setCommonDataFolderForTests (commonDataFolder());
    }

private:
    juce::File home() const { return scratch.getChildFile ("home"); }

    const juce::File scratch;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;

    JUCE_DECLARE_NON_COPYABLE (ScopedPrivateHome)
};
