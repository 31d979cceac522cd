#include "framework/presets/PresetManager.h"

PresetManager::PresetManager (Processor& processorToUse) : processor (processorToUse)
{
    processor.presetManager = this;
}

PresetManager::~PresetManager()
{
    processor.presetManager = nullptr;
}
