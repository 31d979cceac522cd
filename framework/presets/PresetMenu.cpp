#include "framework/presets/PresetMenu.h"

#include "framework/controls/Spacer.h"

#include <juce_audio_processors/juce_audio_processors.h> // the wrapper type

#include <algorithm>

namespace
{
constexpr int presetRowHeight = 22; // the look-and-feel's menu row, for balancing the columns
constexpr int columnRows = 8;

// A fixed-height empty row; clicking it does nothing.
class SpacerRow : public juce::PopupMenu::CustomComponent
{
public:
    explicit SpacerRow (int height) : juce::PopupMenu::CustomComponent (false), idealHeight (height)
    {
        addAndMakeVisible (spacer);
    }

    void getIdealSize (int& idealWidth, int& height) override
    {
        idealWidth = 10;
        height = idealHeight;
    }

    void resized() override { spacer.setBounds (getLocalBounds()); }

private:
    Spacer spacer;
    const int idealHeight;
};

// Walks the tree in flat order; true when target was reached, offset then being its first index.
bool findFlatOffset (const PresetFolder& node, const PresetFolder& target, int& offset)
{
    if (&node == &target)
        return true;

    offset += (int) node.files.size();
    for (const auto& child : node.children)
        if (findFlatOffset (child, target, offset))
            return true;
    return false;
}

bool runsUnderAax()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_AAX;
}
} // namespace

PresetManager::ComboBoxAttachment::ComboBoxAttachment (PresetManager& managerToUse, juce::ComboBox& comboBoxToUse)
    : manager (managerToUse), comboBox (comboBoxToUse)
{
    handleAsyncUpdate();
    comboBox.addListener (this);
    comboBox.setTextWhenNothingSelected ("default");
    manager.addListener (this);
}

PresetManager::ComboBoxAttachment::~ComboBoxAttachment()
{
    manager.removeListener (this);
    comboBox.removeListener (this);
    cancelPendingUpdate();
}

void PresetManager::ComboBoxAttachment::presetListChanged()
{
    triggerAsyncUpdate();
}

void PresetManager::ComboBoxAttachment::currentPresetChanged()
{
    triggerAsyncUpdate();
}

//==============================================================================
int PresetManager::ComboBoxAttachment::markOf (const PresetFolder& folder) const
{
    // Exact comparison of the leading characters, unlike the list's own lookups.
    return manager.processor.currentPresetPath.getFullPathName().startsWith (folder.getPathWithSeparator())
               ? folderWithCurrentPresetId
               : 0;
}

void PresetManager::ComboBoxAttachment::addSpacerRow (juce::PopupMenu& menu, int height)
{
    menu.addCustomItem (commandId, std::make_unique<SpacerRow> (height));
}

juce::PopupMenu PresetManager::ComboBoxAttachment::addFolderItems (const PresetFolder& folder)
{
    auto offset = 0;
    if (! findFlatOffset (manager.userPresets, folder, offset))
    {
        offset = manager.userPresets.getNumPresets();
        if (! findFlatOffset (manager.factoryPresets, folder, offset))
            return {};
    }

    juce::PopupMenu menu;
    auto index = offset;

    for (const auto& file : folder.files)
        menu.addItem (++index, PresetFolder::getBaseName (file), true, false);

    for (const auto& child : folder.children)
        menu.addSubMenu (child.getName(), addFolderItems (child), true, nullptr, false, markOf (child));

    return menu;
}

int PresetManager::ComboBoxAttachment::addFolderMenus (juce::PopupMenu& menu, const PresetFolder& root)
{
    for (const auto& child : root.children)
        menu.addSubMenu (child.getName(), addFolderItems (child), true, nullptr, false, markOf (child));

    // Shown below the sub-menus, yet numbered first: flat order puts a folder's own files first.
    auto index = &root == &manager.userPresets ? 0 : manager.userPresets.getNumPresets();
    for (const auto& file : root.files)
        menu.addItem (++index, PresetFolder::getBaseName (file), true, false);

    return (int) (root.children.size() + root.files.size());
}

int PresetManager::ComboBoxAttachment::addUserFolderMenus (juce::PopupMenu& menu)
{
    return addFolderMenus (menu, manager.userPresets);
}

int PresetManager::ComboBoxAttachment::addFactoryFolderMenus (juce::PopupMenu& menu)
{
    return addFolderMenus (menu, manager.factoryPresets);
}

juce::PopupMenu::Item PresetManager::ComboBoxAttachment::makeCommandItem (const juce::String& text,
                                                                         std::function<void()> command, bool enabled)
{
    juce::PopupMenu::Item item (text);
    item.itemID = commandId;
    item.isEnabled = enabled;
    item.customCallback = new MenuActionCallback (std::move (command));
    return item;
}

//==============================================================================
void PresetManager::ComboBoxAttachment::handleAsyncUpdate()
{
    auto& menu = *comboBox.getRootMenu();
    const auto& user = manager.userPresets;
    const auto& factory = manager.factoryPresets;

    comboBox.clear (juce::dontSendNotification);
    // With an empty path the text is empty and the box shows "default".
    comboBox.setText (PresetFolder::getBaseName (manager.processor.currentPresetPath.getFullPathName()),
                      juce::dontSendNotification);

    const auto userMark = markOf (user);
    const auto factoryMark = markOf (factory);
    const auto userFolders = user.getChildFolders().size();
    const auto factoryFolders = factory.getChildFolders().size();

    if (factoryFolders > 0)
    {
        menu.addSectionHeader ("User Presets");
        addSpacerRow (menu, 7);
    }
    else
    {
        addSpacerRow (menu, 5);
    }

    // Three columns (user presets, factory presets, commands) when both trees have sub-folders;
    // spacer rows even out the two preset columns. Otherwise each tree is one sub-menu.
    auto userRows = 0;
    if (userFolders > 0 && factoryFolders > 0)
    {
        userRows = addUserFolderMenus (menu);
        if (userRows < columnRows)
            addSpacerRow (menu, (std::max (columnRows, factoryFolders) - userRows) * presetRowHeight);
    }
    else
    {
        menu.addSubMenu (user.getName(), addFolderItems (user), true, nullptr, false, userMark);
        if (factoryFolders == 0)
        {
            menu.addSubMenu (factory.getName(), addFolderItems (factory), true, nullptr, false, factoryMark);
            menu.addSeparator();
        }
    }

    if (factoryFolders > 0)
    {
        menu.addColumnBreak();
        menu.addSectionHeader ("Factory Presets");
        addSpacerRow (menu, 7);
        addFactoryFolderMenus (menu);
        // Only the factory sub-folders count here, not the factory root's own presets.
        if (factoryFolders < columnRows)
            addSpacerRow (menu, (std::max (columnRows, userRows) - factoryFolders) * presetRowHeight);
        menu.addColumnBreak();
        addSpacerRow (menu, 20);
    }

    const auto current = manager.getCurrentPresetIndex();
    if (current >= 0)
        comboBox.setSelectedId (current + 1, juce::dontSendNotification);

    addCommands (menu);
}

void PresetManager::ComboBoxAttachment::closePopup()
{
    if (comboBox.isPopupActive())
        comboBox.hidePopup();
}

void PresetManager::ComboBoxAttachment::addCommands (juce::PopupMenu& menu)
{
    // The enabled flags hold for the menu as built; a command checks again when it runs.
    const auto hasPresetFile = manager.processor.currentPresetPath.existsAsFile();

    menu.addItem (makeCommandItem ("Save", [this] { manager.savePreset(); }, hasPresetFile));
    menu.addItem (makeCommandItem ("Save as..", [this] { closePopup(); manager.launchSaveAsChooser(); }, true));
    menu.addItem (makeCommandItem ("Load", [this] { closePopup(); manager.launchLoadChooser(); }, true));
    menu.addSeparator();
    // Pro Tools has its own "Set as User Default".
    if (! runsUnderAax())
        menu.addItem (makeCommandItem ("Set as default", [this] { manager.setAsDefault(); }, hasPresetFile));
    menu.addSeparator();
    menu.addItem (makeCommandItem ("Show user preset folder", [this] { manager.showUserPresetFolder(); }, true));
    menu.addItem (makeCommandItem ("Show factory preset folder", [this] { manager.showFactoryPresetFolder(); }, true));
    menu.addItem (makeCommandItem ("Change user preset location",
                                   [this] { closePopup(); manager.changeUserPresetLocation(); }, true));
    menu.addItem (makeCommandItem ("Rescan presets", [this] { manager.rescanPresets(); }, true));
    addSpacerRow (menu, 10);
}

//==============================================================================
void PresetManager::ComboBoxAttachment::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &comboBox)
        return;

    // The box reports 0 also for an ID that its menu no longer holds (the list changed while the
    // menu was open): nothing to load then, but the box must show the current preset again.
    const auto id = comboBox.getSelectedId();

    // Commands and folder items name no preset; an ID from an older list may name none either.
    if (const auto* path = id != 0 ? manager.getPresetPath (id - 1) : nullptr)
    {
        const juce::File chosen (*path);
        manager.choosePreset (chosen); // may rescan: path names nothing from here on
    }

    showCurrentPreset();
}

void PresetManager::ComboBoxAttachment::showCurrentPreset()
{
    const auto current = manager.getCurrentPresetIndex();
    if (current >= 0)
        comboBox.setSelectedId (current + 1, juce::dontSendNotification);
    else // a preset from outside both trees: nothing selected, its name shown
        comboBox.setText (PresetFolder::getBaseName (manager.processor.currentPresetPath.getFullPathName()),
                          juce::dontSendNotification);
}
