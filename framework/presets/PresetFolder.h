#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class PresetManager;

// One folder of a preset tree: the preset files that lie directly in it and one node per
// sub-folder. Presets are numbered in flat order: the folder's own files, then each child's
// presets depth first. The manager joins its user and factory trees into one list on that order,
// and the menu's item IDs and the previous/next buttons rest on it.
class PresetFolder
{
public:
    PresetFolder (PresetManager* ownerToUse, const juce::String& folderPath);
    ~PresetFolder() = default;

    // Moved, never copied: the source is left empty, its owner link stays.
    PresetFolder (PresetFolder&& other) noexcept;
    PresetFolder& operator= (PresetFolder&& other) noexcept;
    PresetFolder (const PresetFolder&) = delete;
    PresetFolder& operator= (const PresetFolder&) = delete;

    void clear();
    void scan();
    void sort();

    int getNumPresets() const;
    const juce::String* getPresetPath (int index) const;
    int indexOf (const juce::String& presetPath) const;

    juce::StringArray getChildFolders() const;
    juce::String getPathWithSeparator() const;
    juce::String getName() const;

    // Step through the owner's joined list (user presets, then factory presets) and load the
    // preset reached; called on the user root with the total count.
    void loadPrevious (int total);
    void loadNext (int total);

    // A file's or folder's name without extension, cut from its full path at the last separator
    // and the last dot after it.
    static juce::String getBaseName (const juce::String& fullPath);
    // Two full paths name the same file as the platform's file names compare (juce::File's own
    // comparison): letter case counts where the file system tells "Pad.xml" from "pad.xml".
    static bool isSamePath (const juce::String& a, const juce::String& b);

    PresetManager* owner;
    juce::String path;
    std::vector<juce::String> files;
    std::vector<PresetFolder> children;

private:
    void scanTree (std::vector<juce::uint64>& openFolders);
    void scanFiles (const juce::String& extension);
};
