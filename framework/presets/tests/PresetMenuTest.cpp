/*
 * Tests that the preset combo box built by PresetManager::ComboBoxAttachment mirrors the user and
 * factory folder trees, marks and selects the current preset, runs its command rows, rebuilds
 * after changes, and refuses presets that do not load. PresetMenuTest writes a folder tree from
 * short prefixed entries, attaches a fresh box to a new manager, and flattens the box's root menu
 * into text lines that each case compares with an expected list. Each case needs this order:
 * detach and restart, write the tree, set the current preset path, then attach. PresetPickTest
 * first plays a known "Good" preset, then checks that a failed pick, load or step leaves state,
 * path and box text untouched.
 */
#include "framework/controls/ComboBoxImproved.h"
#include "framework/controls/Spacer.h"
#include "framework/presets/PresetMenu.h"
#include "framework/presets/tests/PresetTestSupport.h"
#include "framework/processor/tests/Eventually.h"

#include <cstring>
#include <functional>

using namespace preset_tests;

namespace
{
using Lines = std::vector<std::string>;

// One line per menu row: "---" separator, "[text]" header, "spacer <height>", "> text <id>" for a
// sub-menu (its rows follow, indented), "text <id>" for an item; " off" when disabled, " |" when
// the row ends its column.
Lines describe (const juce::PopupMenu& menu, const std::string& indent = {})
{
    // The iterator walks only this level; the function recurses into each sub-menu itself, so a
    // sub-menu's rows follow its own row, indented two more spaces per level.
    Lines lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line;

        if (item.isSeparator)
        {
            line = "---";
        }
        else if (item.isSectionHeader)
        {
            line = "[" + item.text.toStdString() + "]";
        }
        else if (item.customComponent != nullptr)
        {
            // A custom row counts as a spacer only with item ID -1, ideal width 10, exactly one
            // Spacer child and no automatic triggering; any other custom row prints "unexpected
            // custom row", so an unforeseen component makes the comparison fail instead of hiding.
            int width = 0, height = 0;
            item.customComponent->getIdealSize (width, height);
            const auto* child = item.customComponent->getNumChildComponents() == 1
                                    ? item.customComponent->getChildComponent (0)
                                    : nullptr;
            const bool isSpacerRow = item.itemID == -1 && width == 10 && dynamic_cast<const Spacer*> (child) != nullptr
                                     && ! item.customComponent->isTriggeredAutomatically();
            line = isSpacerRow ? "spacer " + std::to_string (height) : "unexpected custom row";
        }
        else
        {
            // The ID is printed for sub-menus too: in the expected lists 0 is a plain folder, -2 a
            // folder holding the current preset, and -1 a command.
            line = (item.subMenu != nullptr ? "> " : "") + item.text.toStdString() + " " + std::to_string (item.itemID);
            if (! item.isEnabled)
                line += " off";
        }

        // The column-break mark is added before the indent is prefixed, so it always ends the
        // line, e.g. "spacer 110 |".
        if (item.shouldBreakAfter)
            line += " |";
        lines.push_back (indent + line);

        if (item.subMenu != nullptr)
            for (const auto& subLine : describe (*item.subMenu, indent + "  "))
                lines.push_back (subLine);
    }
    return lines;
}

// Builds the command rows that follow the preset rows; Save and Set as default are disabled
// without a current preset file, and under AAX the Set as default row and its separator are
// dropped, e.g. commandLines (false) starts "Save -1 off", "Save as.. -1".
Lines commandLines (bool hasPresetFile, bool underAax = false)
{
    const std::string off = hasPresetFile ? "" : " off";
    Lines lines { "Save -1" + off, "Save as.. -1", "Load -1", "---" };
    if (! underAax)
    {
        lines.push_back ("Set as default -1" + off);
        lines.push_back ("---");
    }
    for (const char* line : { "Show user preset folder -1", "Show factory preset folder -1",
                              "Change user preset location -1", "Rescan presets -1", "spacer 10" })
        lines.push_back (line);
    return lines;
}

// Searches recursively and returns the first item whose text matches, as a pointer into the menu
// itself, so it is valid only while that menu lives.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

} // namespace

class PresetMenuTest : public PresetTest
{
protected:
    // "u:" lies in the user folder, "f:" in the factory folder, "x:" outside both; a trailing "/"
    // makes an empty folder.
    juce::File fileFor (const juce::String& entry) const
    {
        // Drops the two-character prefix: "u:U1/u1.xml" gives userFolder()/U1/u1.xml, and any
        // other prefix, "x:" included, lands under scratch/elsewhere.
        const auto rest = entry.substring (2);
        if (entry.startsWith ("u:"))
            return userFolder().getChildFile (rest);
        if (entry.startsWith ("f:"))
            return factoryFolder().getChildFile (rest);
        return scratch.getChildFile ("elsewhere").getChildFile (rest);
    }

    void makeTree (const std::vector<const char*>& entries, float firstMix = 1.0f)
    {
        // Both trees are wiped first so a case's menu shows only its own entries.
        userFolder().deleteRecursively();
        factoryFolder().deleteRecursively();
        // Each file takes the next Mix value while folders take none: with firstMix 10, entries a,
        // b, C/c1 get 10, 11 and 12.
        auto mix = firstMix;
        for (const juce::String entry : entries)
        {
            if (entry.endsWith ("/"))
                fileFor (entry).createDirectory();
            else
                writePreset (fileFor (entry), mix++);
        }
    }

    // The attachment refers to the manager that a restart frees: let it go first.
    void detachAndRestart()
    {
        attachment.reset();
        restartProcessor();
    }

    void attach()
    {
        // The old attachment goes before the box it was built on is replaced, so it never outlives
        // that box.
        attachment.reset();
        box = std::make_unique<ComboBoxImproved>();
        attachment = std::make_unique<PresetManager::ComboBoxAttachment> (makeManager(), *box);
    }

    void TearDown() override
    {
        // Tear-down frees the attachment, then its box, then the base fixture's objects, the same
        // order as attach uses.
        attachment.reset();
        box.reset();
        PresetTest::TearDown();
    }

    // Drives the box's static menu-finished callback as a real menu would; a result of 0 is what a
    // menu that was dismissed or whose command handled itself delivers.
    void pick (int id) { ComboBoxImproved::popupMenuFinished (id, box.get()); }
    Lines menuLines() const { return describe (*box->getRootMenu()); }

    std::unique_ptr<ComboBoxImproved> box;
    std::unique_ptr<PresetManager::ComboBoxAttachment> attachment;
};

TEST_F (PresetMenuTest, MenuFollowsTheFolderTrees)
{
    // presetRows holds only the rows above the commands; the loop appends the command rows, and
    // selectedId and text are the box's expected selection.
    struct Case
    {
        const char* name;
        std::vector<const char*> entries;
        const char* current;
        Lines presetRows;
        int selectedId;
        const char* text;
    };
    // IDs number the user tree first and factory second, with a folder's own files before its
    // sub-folders' files even though they are listed below them: in the second case top is 1, u1
    // 2, u2 3 and f1 to f3 are 4 to 6.
    const Case cases[] = {
        { "no factory sub-folders: one sub-menu per tree",
          { "f:Init.xml" },
          "",
          { "spacer 5", "> User Presets 0 off", "> Factory Presets 0", "  Init 1", "---" },
          0,
          "" },
        { "columns: 2 user sub-folders and a file, 3 factory sub-folders",
          { "u:top.xml", "u:U1/u1.xml", "u:U2/u2.xml", "f:F1/f1.xml", "f:F2/f2.xml", "f:F3/f3.xml" },
          "u:U1/u1.xml",
          { "[User Presets]", "spacer 7", "> U1 -2", "  u1 2", "> U2 0", "  u2 3", "top 1", "spacer 110 |",
            "[Factory Presets]", "spacer 7", "> F1 0", "  f1 4", "> F2 0", "  f2 5", "> F3 0", "  f3 6",
            "spacer 110 |", "spacer 20" },
          2,
          "u1" },
        { "columns: 10 factory sub-folders need no factory spacer",
          { "u:top.xml", "u:U1/u1.xml", "u:U2/u2.xml", "f:F0/", "f:F1/", "f:F2/", "f:F3/", "f:F4/", "f:F5/",
            "f:F6/", "f:F7/", "f:F8/", "f:F9/" },
          "",
          { "[User Presets]", "spacer 7", "> U1 0", "  u1 2", "> U2 0", "  u2 3", "top 1", "spacer 154 |",
            "[Factory Presets]", "spacer 7", "> F0 0 off", "> F1 0 off", "> F2 0 off", "> F3 0 off", "> F4 0 off",
            "> F5 0 off", "> F6 0 off", "> F7 0 off", "> F8 0 off", "> F9 0 off |", "spacer 20" },
          0,
          "" },
        { "factory sub-folders, user root without",
          { "u:a.xml", "f:F1/", "f:F2/", "f:F3/" },
          "u:a.xml",
          { "[User Presets]", "spacer 7", "> User Presets -2 |", "  a 1", "[Factory Presets]", "spacer 7",
            "> F1 0 off", "> F2 0 off", "> F3 0 off", "spacer 110 |", "spacer 20" },
          1,
          "a" },
        { "columns: own presets below the sub-folders yet numbered first; current in a factory sub-folder",
          { "u:a.xml", "u:b.xml", "u:C/c1.xml", "f:Bass/b.xml" },
          "f:Bass/b.xml",
          { "[User Presets]", "spacer 7", "> C 0", "  c1 3", "a 1", "b 2", "spacer 110 |", "[Factory Presets]",
            "spacer 7", "> Bass -2", "  b 4", "spacer 154 |", "spacer 20" },
          4,
          "b" },
        { "compact: current in a user sub-folder marks both sub-menus",
          { "u:Pads/p.xml", "u:x.xml", "f:Init.xml" },
          "u:Pads/p.xml",
          { "spacer 5", "> User Presets -2", "  x 1", "  > Pads -2", "    p 2", "> Factory Presets 0", "  Init 3",
            "---" },
          2,
          "p" },
        { "a user column longer than 8 rows needs no user spacer",
          { "u:U1/", "u:U2/", "u:a.xml", "u:b.xml", "u:c.xml", "u:d.xml", "u:e.xml", "u:f.xml", "u:g.xml", "u:h.xml",
            "f:F1/", "f:F2/", "f:F3/" },
          "",
          { "[User Presets]", "spacer 7", "> U1 0 off", "> U2 0 off", "a 1", "b 2", "c 3", "d 4", "e 5", "f 6", "g 7",
            "h 8 |", "[Factory Presets]", "spacer 7", "> F1 0 off", "> F2 0 off", "> F3 0 off", "spacer 154 |",
            "spacer 20" },
          0,
          "" },
        { "marks and the selection compare letter case as file names here do",
          { "u:Pads/p.xml", "f:Init.xml" },
          "u:pads/p.xml",
          { "spacer 5", "> User Presets -2", "  > Pads 0", "    p 1", "> Factory Presets 0", "  Init 2", "---" },
          juce::File::areFileNamesCaseSensitive() ? 0 : 1,
          "p" },
        { "current preset outside both trees",
          { "f:Init.xml", "x:Lead.xml" },
          "x:Lead.xml",
          { "spacer 5", "> User Presets 0 off", "> Factory Presets 0", "  Init 1", "---" },
          0,
          "Lead" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A restart gives each case a manager that scans the new tree from scratch; detaching
        // first keeps the attachment from outliving the manager it refers to.
        detachAndRestart();
        makeTree (c.entries);
        // An empty current leaves currentPresetPath as the restart left it.
        if (juce::String (c.current).isNotEmpty())
            processor->currentPresetPath = fileFor (c.current);
        attach();

        auto expected = c.presetRows;
        // Save and Set as default are enabled exactly when the current path is an existing file;
        // "x:Lead.xml" is written by makeTree, so that case expects them enabled although Lead is
        // outside both trees and selects nothing.
        for (const auto& line : commandLines (juce::String (c.current).isNotEmpty() && fileFor (c.current).existsAsFile()))
            expected.push_back (line);

        EXPECT_EQ (menuLines(), expected);
        EXPECT_EQ (box->getSelectedId(), c.selectedId);
        EXPECT_EQ (box->getText(), c.text);
        // Whatever the case, an empty selection shows "default".
        EXPECT_EQ (box->getTextWhenNothingSelected(), "default");
    }
}

TEST_F (PresetMenuTest, NoSetAsDefaultUnderAax)
{
    // The wrapper type is a global read while the menu is built, so it is saved and put back right
    // after attach, before any expectation can stop the test.
    const auto before = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    makeTree ({ "f:Init.xml" });
    processor->currentPresetPath = fileFor ("f:Init.xml");
    attach();
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = before;

    // The factory sub-menu carries -2 because Init is the current preset.
    auto expected = Lines { "spacer 5", "> User Presets 0 off", "> Factory Presets -2", "  Init 1", "---" };
    for (const auto& line : commandLines (true, true))
        expected.push_back (line);
    EXPECT_EQ (menuLines(), expected);
}

TEST_F (PresetMenuTest, ChoosingAPresetLoadsItEvenWhenAlreadySelected)
{
    makeTree ({ "u:a.xml", "u:b.xml", "u:C/c1.xml", "f:Bass/b.xml" }, 10.0f); // c1 has Mix 12
    attach();

    // ID 3 is c1: a is 1 and b is 2, numbered before the sub-folder's file.
    pick (3);
    EXPECT_EQ (processor->currentPresetPath, fileFor ("u:C/c1.xml"));
    EXPECT_EQ (plainValue ("Mix"), 12.0f);
    EXPECT_EQ (box->getSelectedId(), 3);

    // Mix is moved away from 12 so that picking the already selected ID again can only show 12 by
    // reloading the file.
    processor->getState().getChildWithProperty ("id", "Mix").setProperty ("value", 80.0, nullptr);
    pick (3);
    EXPECT_EQ (plainValue ("Mix"), 12.0f);
}

TEST_F (PresetMenuTest, IdsThatNameNoPresetLoadNothing)
{
    makeTree ({ "u:Pads/p.xml", "u:x.xml", "f:Init.xml" }, 10.0f);
    processor->currentPresetPath = fileFor ("u:Pads/p.xml");
    attach();
    // x is ID 1 and p is 2, so the path set before attach is selected without loading anything.
    ASSERT_EQ (box->getSelectedId(), 2);

    struct Case
    {
        const char* name;
        int id;
    };
    // -2 is the marked folder's ID, -1 is every command's ID, and 9 lies beyond the three presets
    // listed.
    const Case cases[] = { { "marked folder sub-menu", -2 }, { "a command", -1 }, { "an ID from an older list", 9 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pick (c.id);
        EXPECT_EQ (processor->currentPresetPath, fileFor ("u:Pads/p.xml"));
        // 50 matches none of the written values 10, 11 and 12, so an unchanged 50 shows that no
        // file was loaded.
        EXPECT_EQ (plainValue ("Mix"), 50.0f);
        EXPECT_EQ (box->getSelectedId(), 2);
        EXPECT_EQ (box->getText(), "p");
    }
}

TEST_F (PresetMenuTest, CommandsRunAndLeaveTheSelection)
{
    struct Case
    {
        const char* command;
        std::function<bool()> happened;
    };
    // Returns a check that the latest file-chooser request carries the given title, since these
    // commands only open a chooser.
    const auto lastChooserIs = [this] (const char* title)
    {
        return [this, title] { return ! manager->chooserRequests.empty() && manager->chooserRequests.back().title == title; };
    };
    const Case cases[] = {
        { "Save", [this] { return mixInFile (fileFor ("u:Pad.xml")) == 42.0f; } },
        { "Save as..", lastChooserIs ("Save as..") },
        { "Load", lastChooserIs ("Load") },
        { "Set as default",
          [this]
          {
              // Set as default stores the current preset's full path under "defaultPreset" in the
              // user settings.
              return processor->settings->getUserSettings()->getValue ("defaultPreset")
                     == fileFor ("u:Pad.xml").getFullPathName();
          } },
        { "Show user preset folder", [this] { return manager->revealedFolders == std::vector<juce::File> { userFolder() }; } },
        { "Show factory preset folder",
          [this] { return manager->revealedFolders == std::vector<juce::File> { factoryFolder() }; } },
        { "Change user preset location", lastChooserIs ("Select the folder for your user presets") },
        { "Rescan presets", [this] { return manager->getUserPresets().getNumPresets() == 2; } }, // sees New.xml
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        detachAndRestart();
        makeTree ({ "u:Pad.xml", "f:Init.xml" });
        processor->currentPresetPath = fileFor ("u:Pad.xml");
        attach();
        // New.xml appears after the scan, so only Rescan presets brings the user count to 2.
        writePreset (fileFor ("u:New.xml"), 1.0f);
        // Save must write this 42 into Pad.xml, which showed another value when written.
        processor->getState().getChildWithProperty ("id", "Mix").setProperty ("value", 42.0, nullptr);

        const auto* item = findItem (*box->getRootMenu(), c.command);
        ASSERT_NE (item, nullptr);
        ASSERT_NE (item->customCallback, nullptr);
        // A callback returning false makes the JUCE menu end with result 0 instead of the item ID,
        // so the command runs from the callback and the pick below must not load anything.
        EXPECT_FALSE (item->customCallback->menuItemTriggered());
        pick (0); // the menu ends with result 0

        EXPECT_TRUE (c.happened());
        // Pad is ID 1 and stays selected after every command.
        EXPECT_EQ (box->getSelectedId(), 1);
        EXPECT_EQ (box->getText(), "Pad");
    }
}

TEST_F (PresetMenuTest, ChangesRebuildTheMenuAsynchronously)
{
    makeTree ({ "f:Init.xml" });
    attach();
    const auto before = menuLines();

    writePreset (fileFor ("u:Fresh.xml"), 1.0f);
    manager->rescanPresets();
    manager->setCurrentPreset (fileFor ("u:Fresh.xml"));
    manager->notifyCurrentPresetChanged();

    // The notification only marks an update as pending; the menu keeps its old rows until the
    // asynchronous update runs.
    EXPECT_TRUE (attachment->isUpdatePending());
    EXPECT_EQ (menuLines(), before);

    // The check is retried until the message loop has run the pending update or time runs out.
    ASSERT_TRUE (nembra_test::eventually ([this] (nembra_test::Look& look)
    {
        look.that (! attachment->isUpdatePending()) << "the update is still pending";
        const auto after = menuLines();
        // Only the first five rows are compared, clamped to the menu's length so a shorter menu
        // fails the comparison instead of reading past its end.
        look.equal (Lines (after.begin(), after.begin() + (std::ptrdiff_t) std::min<size_t> (after.size(), 5)),
                    (Lines { "spacer 5", "> User Presets -2", "  Fresh 1", "> Factory Presets 0", "  Init 2" }))
            << "the menu's first lines";
        look.equal (box->getSelectedId(), 1) << "the box's selection";
    }));

    // A host restore of a project naming another preset is one more such change.
    processor->getState().setProperty ("presetName", fileFor ("f:Init.xml").getFullPathName(), nullptr);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // Runs the pending rebuild at once; Fresh is 1 and Init is 2 in the rebuilt list.
    attachment->handleUpdateNowIfNeeded();
    EXPECT_EQ (box->getSelectedId(), 2);
    EXPECT_EQ (box->getText(), "Init");
}

//==============================================================================
// A pick that loads nothing leaves the preset that plays current and named in the box.
class PresetPickTest : public PresetMenuTest
{
protected:
    // "Good" plays (Mix 22, Time 700, effect on), picked from the menu; `other` sits beside it.
    void SetUp() override
    {
        // Good is written with Mix 22 and its XML rewritten so Time reads 700, giving the later
        // checks a second value a wrong load would change.
        PresetMenuTest::SetUp();
        good = writePreset (userFolder().getChildFile ("Good.xml"), 22.0f);
        auto xml = juce::parseXML (good);
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "Time")
                param->setAttribute ("value", 700.0);
        ASSERT_TRUE (xml->writeTo (good));
    }

    // One-based position in the user preset list, matching the menu IDs here; a preset not listed
    // gives indexOf -1 and so 0.
    int idOf (const juce::File& file) const { return manager->getUserPresets().indexOf (file.getFullPathName()) + 1; }

    // Attached with `other` in the list and "Good" loaded from the menu.
    void attachAndPlayGood()
    {
        attach();
        pick (idOf (good));
        ASSERT_EQ (plainValue ("Mix"), 22.0f);
        ASSERT_EQ (box->getText(), "Good");
        // A deep copy, so later comparisons see any change made to the live state.
        stateBefore = processor->getState().createCopy();
    }

    void expectGoodStillPlaysAndIsNamed()
    {
        EXPECT_TRUE (processor->getState().isEquivalentTo (stateBefore)) << "the state changed";
        EXPECT_EQ (plainValue ("Mix"), 22.0f);
        EXPECT_EQ (plainValue ("Time"), 700.0f);
        EXPECT_EQ (processor->currentPresetPath, good);
        EXPECT_EQ (livePresetName(), good.getFullPathName());
        // Flushes any pending rebuild so the box text below reflects the manager, not a stale
        // menu.
        attachment->handleUpdateNowIfNeeded();
        EXPECT_EQ (box->getText(), "Good");
        EXPECT_EQ (box->getSelectedId(), idOf (good));
    }

    juce::File good;
    juce::ValueTree stateBefore;
};

namespace
{
juce::MemoryBlock bytesOfText (const juce::String& text)
{
    // Raw UTF-8 bytes with no terminating null, so the file holds exactly the text.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

// Older binary presets never were ".xml": a ".xml" that does not parse is damaged, not an older
// stream whose reading sends every value to its minimum. An empty file holds nothing of either
// kind. A ".kbz" cut short after two values is still read as the older stream, 0 for the rest.
TEST_F (PresetPickTest, DamagedOrEmptyPresetChangesNothingAndTheUserIsTold)
{
    const auto text = good.loadFileAsString();
    // Guarantees the "R&B" case really changes the file, since replace does nothing if the text is
    // absent.
    ASSERT_TRUE (text.contains ("presetName=\"stale name\""));
    juce::MemoryOutputStream utf16;
    // Written as UTF-16 with a byte order mark, and the declared encoding changed to match.
    utf16.writeText (text.replace ("UTF-8", "UTF-16"), true, true, nullptr);
    juce::MemoryBlock olderStream;
    {
        const auto full = writeLegacyPreset (scratch.getChildFile ("Full.kbz"), "Inside", 35.0f);
        ASSERT_TRUE (full.loadFileAsData (olderStream));
        // Header length is summed field by field: two 4-byte fields, two null-terminated strings
        // and one more 4-byte field; the stream is cut two floats after it.
        const auto header = 4 + 4 + std::strlen ("ignored") + 1 + std::strlen ("Inside") + 1 + 4;
        olderStream.setSize (header + 2 * sizeof (float)); // Time 750, Feedback 40
    }

    struct Case
    {
        const char* what;
        const char* fileName;
        juce::MemoryBlock bytes;
        bool readAsOlderStream = false;
    };
    const Case cases[] = {
        { "cut short", "Cut.xml", bytesOfText (text.substring (0, text.length() * 2 / 3)) },
        { "a stray ampersand from a hand edit", "RnB.xml", bytesOfText (text.replace ("stale name", "R&B")) },
        { "saved as UTF-16", "Wide.xml", utf16.getMemoryBlock() },
        { "an empty .xml", "Empty.xml", {} },
        { "an empty .kbz", "Empty.kbz", {} },
        { "a .kbz cut short", "Short.kbz", olderStream, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        detachAndRestart();
        const auto damaged = userFolder().getChildFile (c.fileName);
        // JUCE deletes the file for no data at all.
        ASSERT_TRUE (c.bytes.isEmpty() ? damaged.create().wasOk() : damaged.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Confirms the file on disk holds exactly the case's bytes, zero for the empty cases.
        ASSERT_EQ (damaged.getSize(), (juce::int64) c.bytes.getSize());
        ASSERT_NO_FATAL_FAILURE (attachAndPlayGood());
        // The damaged file must be in the scanned list, or the pick below would name no preset.
        ASSERT_GT (idOf (damaged), 0);

        pick (idOf (damaged));

        if (c.readAsOlderStream)
        {
            EXPECT_EQ (plainValue ("Time"), 750.0f);
            EXPECT_EQ (plainValue ("Feedback"), 40.0f);
            // Mix came after the cut, so the older-stream reader leaves it at 0 instead of
            // failing.
            EXPECT_EQ (plainValue ("Mix"), 0.0f);
            EXPECT_EQ (processor->currentPresetPath, damaged);
            EXPECT_EQ (livePresetName(), damaged.getFullPathName());
            // A readable older stream is not a failure, so nothing is reported.
            EXPECT_TRUE (manager->failureReports.isEmpty());
            attachment->handleUpdateNowIfNeeded();
            EXPECT_EQ (box->getText(), "Short");
        }
        else
        {
            expectGoodStillPlaysAndIsNamed();
            // Exactly one report, and it names the damaged file's full path.
            ASSERT_EQ (manager->failureReports.size(), 1) << "the user is told";
            EXPECT_TRUE (manager->failureReports[0].contains (damaged.getFullPathName())) << manager->failureReports[0];
        }
        // Removed so the next case's scan does not list it.
        damaged.deleteFile();
    }
}

// Picked from the menu or from "Load", and stepped onto with previous and next.
TEST_F (PresetPickTest, PresetThatDoesNotLoadNeverBecomesCurrent)
{
    enum class Road
    {
        menu,
        loadChooser
    };
    struct Case
    {
        const char* what;
        Road road;
        bool foreign; // else deleted since the scan
    };
    const Case cases[] = {
        { "another product's preset from the menu", Road::menu, true },
        { "another product's preset through Load", Road::loadChooser, true },
        { "a preset deleted since the scan, from the menu", Road::menu, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        detachAndRestart();
        // The foreign file has another root tag and a Bits parameter; the deleted one is a valid
        // preset that is removed after the scan.
        const auto other = userFolder().getChildFile (c.foreign ? "Crusher Lead.xml" : "Gone.xml");
        if (c.foreign)
        {
            ASSERT_TRUE (other.replaceWithText ("<CrusherParams presetName=\"\"><PARAM id=\"Mix\" value=\"77\"/>"
                                                "<PARAM id=\"Bits\" value=\"4\"/></CrusherParams>"));
        }
        else
        {
            writePreset (other, 77.0f);
        }
        ASSERT_NO_FATAL_FAILURE (attachAndPlayGood());
        const auto otherId = idOf (other);
        ASSERT_GT (otherId, 0);
        if (! c.foreign)
        {
            // Deleted after attach, so it is still listed but its file is gone when picked.
            ASSERT_TRUE (other.deleteFile());
        }

        if (c.road == Road::menu)
            pick (otherId);
        else
            manager->loadChosenPreset (other);

        expectGoodStillPlaysAndIsNamed();
        if (c.foreign)
        {
            EXPECT_EQ (manager->failureReports.size(), 1) << "the user is told";
            // A foreign preset keeps its place in the list, while a vanished file drops out,
            // leaving only Good.
            EXPECT_EQ (idOf (other), otherId) << "still listed";
        }
        else
        {
            EXPECT_EQ (idOf (other), 0) << "still listed";
            EXPECT_EQ (manager->getUserPresets().getNumPresets(), 1);
        }
        other.deleteFile();
    }
}

// Previous and next go on to the next preset that loads; one deleted since the scan leaves the list.
TEST_F (PresetPickTest, StepsPassOverPresetsThatDoNotLoad)
{
    // Sorted: A (Mix 10), B another product's, C deleted since the scan, Good (22).
    const auto a = writePreset (userFolder().getChildFile ("A.xml"), 10.0f);
    const auto b = userFolder().getChildFile ("B.xml");
    ASSERT_TRUE (b.replaceWithText ("<CrusherParams presetName=\"\"><PARAM id=\"Mix\" value=\"77\"/></CrusherParams>"));
    const auto gone = writePreset (userFolder().getChildFile ("C.xml"), 77.0f);

    for (const bool next : { true, false })
    {
        SCOPED_TRACE (next ? "next from A" : "previous from Good");
        detachAndRestart();
        // Rewritten each pass because the previous pass deleted it.
        writePreset (gone, 77.0f);
        attach();
        // Sorted list: A, B, C, Good.
        ASSERT_EQ (manager->getUserPresets().getNumPresets(), 4);
        pick (idOf (next ? a : good));
        ASSERT_TRUE (gone.deleteFile());

        if (next)
            manager->loadNextPreset();
        else
            manager->loadPreviousPreset();

        // Next from A passes over B, which does not load, and C, whose file is gone, to reach
        // Good; previous from Good passes over C and B back to A.
        const auto expected = next ? good : a;
        EXPECT_EQ (processor->currentPresetPath, expected);
        EXPECT_EQ (plainValue ("Mix"), next ? 22.0f : 10.0f);
        EXPECT_EQ (idOf (gone), 0) << "the deleted preset is still listed";
        EXPECT_EQ (manager->getUserPresets().getNumPresets(), 3);
        attachment->handleUpdateNowIfNeeded();
        EXPECT_EQ (box->getText(), next ? "Good" : "A");
        EXPECT_EQ (box->getSelectedId(), idOf (expected));
    }
}

// Two files whose names differ only in letter case are two presets here, each reached by its entry.
TEST_F (PresetPickTest, NamesDifferingOnlyInLetterCaseAreTwoPresets)
{
    // Needs a case-sensitive file system, where Pad.xml and pad.xml are two files.
    ASSERT_TRUE (juce::File::areFileNamesCaseSensitive());
    // Good is removed so the list holds only the two case variants.
    good.deleteFile();
    const auto upper = writePreset (userFolder().getChildFile ("Pad.xml"), 10.0f);
    const auto lower = writePreset (userFolder().getChildFile ("pad.xml"), 20.0f);
    attach();
    ASSERT_EQ (manager->getUserPresets().getNumPresets(), 2);

    struct Step
    {
        const char* what;
        std::function<void()> take;
        juce::File expected;
        float expectedMix;
    };
    const Step steps[] = {
        { "pick Pad", [&] { pick (idOf (upper)); }, upper, 10.0f },
        { "pick pad", [&] { pick (idOf (lower)); }, lower, 20.0f },
        { "previous from pad", [&] { manager->loadPreviousPreset(); }, upper, 10.0f },
        { "next from Pad", [&] { manager->loadNextPreset(); }, lower, 20.0f },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.take();
        EXPECT_EQ (processor->currentPresetPath.getFullPathName(), step.expected.getFullPathName());
        EXPECT_EQ (plainValue ("Mix"), step.expectedMix);
        // The manager's index is zero-based while IDs start at 1.
        EXPECT_EQ (manager->getCurrentPresetIndex() + 1, idOf (step.expected));
        attachment->handleUpdateNowIfNeeded();
        EXPECT_EQ (box->getText(), step.expected.getFileNameWithoutExtension());
    }
}
