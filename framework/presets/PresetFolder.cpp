#include "framework/presets/PresetFolder.h"

#include "framework/presets/PresetManager.h"

#include <algorithm>

PresetFolder::PresetFolder (PresetManager* ownerToUse, const juce::String& folderPath)
    : owner (ownerToUse), path (folderPath)
{
    jassert (owner != nullptr);
}

PresetFolder::PresetFolder (PresetFolder&& other) noexcept
    : owner (other.owner),
      path (std::move (other.path)),
      files (std::move (other.files)),
      children (std::move (other.children))
{
    other.path = juce::String();
    other.files.clear();
    other.children.clear();
}

PresetFolder& PresetFolder::operator= (PresetFolder&& other) noexcept
{
    if (this != &other)
    {
        owner = other.owner;
        path = std::move (other.path);
        files = std::move (other.files);
        children = std::move (other.children);
        other.path = juce::String();
        other.files.clear();
        other.children.clear();
    }
    return *this;
}

juce::String PresetFolder::getBaseName (const juce::String& fullPath)
{
    const auto start = fullPath.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    const auto dot = fullPath.lastIndexOfChar ('.');
    return dot > start ? fullPath.substring (start, dot) : fullPath.substring (start);
}

bool PresetFolder::isSamePath (const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

void PresetFolder::clear()
{
    files.clear();
    children.clear();
}

void PresetFolder::scanFiles (const juce::String& extension)
{
    // Matched here rather than by the listing's wildcard, which follows the platform's letter case:
    // preset extensions ignore it everywhere.
    const juce::File folder (path);
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName().endsWithIgnoreCase (extension))
            files.push_back (file.getFullPathName());
}

void PresetFolder::scan()
{
    std::vector<juce::uint64> openFolders;
    scanTree (openFolders);
}

void PresetFolder::scanTree (std::vector<juce::uint64>& openFolders)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return;

    scanFiles (owner->getPresetFileExtension());
    scanFiles (owner->getLegacyPresetFileExtension());

    // A linked folder that leads back to one being scanned would make the tree endless (and the
    // scan overflow the stack): such a link is left out. Identities are what the platform gives
    // (the inode number on POSIX, so a mounted folder sharing an ancestor's number is left out
    // too); 0 means unknown.
    const auto identity = juce::File (path).getFileIdentifier();
    openFolders.push_back (identity);

    for (const auto& folder : juce::File (path).findChildFiles (juce::File::findDirectories, false, "*"))
    {
        const auto childIdentity = folder.getFileIdentifier();
        if (childIdentity != 0
            && std::find (openFolders.begin(), openFolders.end(), childIdentity) != openFolders.end())
            continue;

        children.emplace_back (owner, folder.getFullPathName());
        children.back().scanTree (openFolders);
    }

    openFolders.pop_back();
}

void PresetFolder::sort()
{
    std::sort (files.begin(), files.end(),
               [] (const juce::String& a, const juce::String& b) { return getBaseName (a) < getBaseName (b); });
    std::sort (children.begin(), children.end(),
               [] (const PresetFolder& a, const PresetFolder& b) { return getBaseName (a.path) < getBaseName (b.path); });

    for (auto& child : children)
        child.sort();
}

int PresetFolder::getNumPresets() const
{
    auto count = (int) files.size();
    for (const auto& child : children)
        count += child.getNumPresets();
    return count;
}

const juce::String* PresetFolder::getPresetPath (int index) const
{
    if (index >= 0 && index < (int) files.size())
        return &files[(size_t) index];

    index -= (int) files.size();
    for (const auto& child : children)
    {
        const auto count = child.getNumPresets();
        if (index < count)
            return child.getPresetPath (index);
        index -= count;
    }
    return nullptr;
}

int PresetFolder::indexOf (const juce::String& presetPath) const
{
    for (size_t i = 0; i < files.size(); ++i)
        if (isSamePath (files[i], presetPath))
            return (int) i;

    auto offset = (int) files.size();
    for (const auto& child : children)
    {
        const auto found = child.indexOf (presetPath);
        if (found != -1)
            return offset + found;
        offset += child.getNumPresets();
    }
    return -1;
}

juce::StringArray PresetFolder::getChildFolders() const
{
    juce::StringArray names;
    for (const auto& child : children)
        names.add (child.getName());
    return names;
}

juce::String PresetFolder::getPathWithSeparator() const
{
    return path + juce::File::getSeparatorString();
}

juce::String PresetFolder::getName() const
{
    return getBaseName (path);
}

namespace
{
// A preset that does not load (another product's in a shared folder, a damaged file, one deleted
// since the scan) is passed over: the step goes on to the next one that does, but never round to
// the current preset again. The first step is the plain one, so the only preset reloads itself.
// nextIndex gives the index one step on from the one it is handed.
template <typename NextIndex>
void loadFirstThatLoads (PresetManager& owner, int total, NextIndex nextIndex)
{
    const auto current = owner.getCurrentPresetIndex();
    auto index = std::max (0, current);
    auto anyGone = false;

    for (int tried = 0; tried < total; ++tried)
    {
        index = nextIndex (index);

        const auto* presetPath = owner.getPresetPath (index);
        if (presetPath == nullptr || (tried > 0 && index == current))
            break;

        const auto result = owner.loadPreset (juce::File (*presetPath));
        if (result == PresetManager::LoadResult::loaded)
            break;
        anyGone = anyGone || result == PresetManager::LoadResult::gone;
    }

    if (anyGone)
        owner.rescanPresets();
}
} // namespace

void PresetFolder::loadPrevious (int total)
{
    loadFirstThatLoads (*owner, total, [total] (int index) { return (index == 0 ? total : index) - 1; });
}

void PresetFolder::loadNext (int total)
{
    // Past the last entry (or with no preset there) the step wraps round to the first.
    loadFirstThatLoads (*owner, total, [this, total] (int index) {
        const auto next = index == total ? 1 : index + 1;
        return owner->getPresetPath (next) != nullptr ? next : 0;
    });
}
