// JUCE's GUI classes (fonts, images, the message manager) for the whole run, in a private home.
#include "framework/processor/tests/PrivateHome.h"

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment (
    new PrivateHomeEnvironment ("nembra-controls-tests", PrivateHomeEnvironment::Juce::forTheRun));
}
