/*
 * Registers one global gtest environment for the whole preset test run.
 */
#include "framework/presets/tests/PresetTestSupport.h"

namespace
{
// Runs during static initialization; gtest owns the environment and sets it up before any test.
const auto* const environment = ::testing::AddGlobalTestEnvironment (
    new PrivateHomeEnvironment ("nembra-preset-tests", PrivateHomeEnvironment::Juce::forTheRun));
}
