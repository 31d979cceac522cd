#pragma once

#include <juce_core/juce_core.h>

// Where a product keeps its files, for the processor (settings, default preset) and the preset
// manager (preset folders) alike: <base>/<company>/<product>/...
namespace ProductFolders
{
// <user application data>/<company>/<product>: the settings file's folder.
juce::File settingsFolder (const juce::String& productName);
// <common application data>/<company>/<product>/Factory Presets: factory presets and "New Sound.xml".
juce::File factoryPresetFolder (const juce::String& productName);
// <documents>/<company>/<product>/User Presets: the user presets, unless a setting names another.
juce::File defaultUserPresetFolder (const juce::String& productName);

// Puts the common application data elsewhere, for in-process tests: the real one is not writable
// by a user. An empty file restores the system's folder.
void setCommonDataFolderForTests (const juce::File& folder);
} // namespace ProductFolders
