#pragma once

#include "framework/presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Runs a command when its menu item is picked; returns false so that the menu ends with result 0
// and the box's selection stays as it was.
class MenuActionCallback : public juce::PopupMenu::CustomCallback
{
public:
    explicit MenuActionCallback (std::function<void()> actionToRun) : action (std::move (actionToRun)) {}

    bool menuItemTriggered() override
    {
        if (action)
            action();
        return false;
    }

    std::function<void()> action;
};

// Binds the editor's preset box (a ComboBoxImproved) to its PresetManager: the user and factory
// presets and the preset commands in the box's menu, the current preset's name in the box, a load
// for every preset chosen, and one asynchronous rebuild for any number of changes. Create it after
// the manager and the box and destroy it before them:
//
//     PresetManager::ComboBoxAttachment presetBoxAttachment { presetManager, presetBox };
//
// Item IDs: a preset's flat index + 1; -2 for a folder sub-menu holding the current preset;
// -1 for commands and spacer rows; 0 for other folders, headers and separators.
class PresetManager::ComboBoxAttachment : public juce::ComboBox::Listener,
                                          public PresetManager::Listener,
                                          public juce::AsyncUpdater
{
public:
    static constexpr int folderWithCurrentPresetId = -2;
    static constexpr int commandId = -1;

    ComboBoxAttachment (PresetManager& managerToUse, juce::ComboBox& comboBoxToUse);
    ~ComboBoxAttachment() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    // Any thread: only schedules the rebuild.
    void presetListChanged() override;
    void currentPresetChanged() override;

    void handleAsyncUpdate() override;

    int addUserFolderMenus (juce::PopupMenu& menu);
    int addFactoryFolderMenus (juce::PopupMenu& menu);
    juce::PopupMenu addFolderItems (const PresetFolder& folder);
    juce::PopupMenu::Item makeCommandItem (const juce::String& text, std::function<void()> command, bool enabled);

private:
    int addFolderMenus (juce::PopupMenu& menu, const PresetFolder& root);
    int markOf (const PresetFolder& folder) const;
    void addSpacerRow (juce::PopupMenu& menu, int height);
    void addCommands (juce::PopupMenu& menu);
    void closePopup();
    void showCurrentPreset();

    PresetManager& manager;
    juce::ComboBox& comboBox;

    JUCE_DECLARE_NON_COPYABLE (ComboBoxAttachment)
};
