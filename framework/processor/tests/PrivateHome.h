#pragma once

#include "framework/processor/tests/ScopedPrivateHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

// A test run's own home (ScopedPrivateHome) for the whole run, also when an executable runs
// outside CTest (whose launcher gives each test a private HOME). Where the tests ask for it,
// JUCE's message machinery lives for the whole run as well.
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
        privateHome = std::make_unique<ScopedPrivateHome> (scratchName, juce == Juce::forTheRun
                                                                            ? ScopedPrivateHome::Juce::started
                                                                            : ScopedPrivateHome::Juce::notStarted);
    }

    void TearDown() override { privateHome.reset(); }

    // A folder of the run for the tests' own files, beside the home.
    static juce::File scratchFolder() { return privateHome != nullptr ? privateHome->scratchFolder() : juce::File(); }

    // The run's stand-in for the shared data folder; tests that point it elsewhere come back here.
    static juce::File commonDataFolder() { return privateHome != nullptr ? privateHome->commonDataFolder() : juce::File(); }
    static void useTheRunsCommonDataFolder()
    {
        if (privateHome != nullptr)
            privateHome->useItsCommonDataFolder();
    }

private:
    inline static std::unique_ptr<ScopedPrivateHome> privateHome;
    const char* scratchName;
    Juce juce;
};
