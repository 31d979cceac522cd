#include "framework/processor/tests/ProcessorTestSupport.h"

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment (new processor_tests::JuceEnvironment);
}
