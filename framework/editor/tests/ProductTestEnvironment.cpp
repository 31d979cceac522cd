// Every product test executable runs in a private home of its own.
#include "framework/processor/tests/PrivateHome.h"

namespace
{
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (
    new PrivateHomeEnvironment ("nembra-product-tests", PrivateHomeEnvironment::Juce::perTest));
}
