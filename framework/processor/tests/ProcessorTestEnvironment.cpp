/*
 * Registers one private home for the whole test run, with JUCE started once.
 */
#include "framework/processor/tests/ProcessorTestSupport.h"

namespace
{
// Googletest takes ownership of the environment and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment (
    new PrivateHomeEnvironment ("nembra-processor-tests", PrivateHomeEnvironment::Juce::forTheRun));
}
