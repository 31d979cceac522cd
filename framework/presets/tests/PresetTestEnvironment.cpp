#include "framework/presets/tests/PresetTestSupport.h"

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment (new preset_tests::JuceEnvironment);
}
