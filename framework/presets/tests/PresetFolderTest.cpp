/*
 * Tests for scanning and ordering a preset folder, and for stepping through the joined user and
 * factory preset lists. Only ".xml" and ".kbz" files, with the extension matched in any letter
 * case, become presets. Sorting gives a flat, depth-first order: a folder's own files come first
 * in case-sensitive code point order, then each sub-folder ordered by its base name. Each case
 * builds a real directory under the scratch folder, calls scan() and then sort() on a
 * PresetFolder, and checks index lookups, path lookups and child folder names against the expected
 * order.
 */
#include "framework/presets/tests/PresetTestSupport.h"

using namespace preset_tests;

namespace
{
// One directory layout to build, the exact flat order getPresetPath(0..n-1) must return (paths
// relative to the root), and the sub-folder names getChildFolders must give.
struct TreeCase
{
    const char* name;
    std::vector<const char*> entries; // files; a trailing "/" makes an empty folder
    std::vector<const char*> flatOrder;
    // Base names of the root's immediate sub-folders in sorted order, so a folder "Vol.2" appears
    // as "Vol".
    std::vector<const char*> childNames;
};

// Worked example for the first case: 'A' (0x41) and 'B' (0x42) come before 'b' (0x62), giving
// A.xml, B.kbz, b.xml. In the extension case, "Pad.xml.bak", "Notes.xmlx", the bare "xml" and
// "readme.txt" are dropped, and '.' (0x2E) sorts ".hidden.xml" ahead of 'B' and 'P'. In the
// depth-first case, z.xml is the root's own file, so it leads, and B's own b1.xml comes before its
// Deep folder.
const TreeCase treeCases[] = {
    { "case-sensitive code point order", { "b.xml", "A.xml", "B.kbz" }, { "A.xml", "B.kbz", "b.xml" }, {} },
    { "folders sort by base name", // by full name Vol-A would come before Vol.2
      { "Vol-A/w.xml", "Vol.2/v.xml", "Vintage/u.xml" },
      { "Vintage/u.xml", "Vol.2/v.xml", "Vol-A/w.xml" },
      { "Vintage", "Vol", "Vol-A" } },
    { "own files before sub-folders", { "C/c1.xml", "b.xml", "a.xml" }, { "a.xml", "b.xml", "C/c1.xml" }, { "C" } },
    { "depth first",
      { "B/Deep/e.kbz", "z.xml", "B/b1.xml", "B/Deep/d.xml", "A/a1.xml" },
      { "z.xml", "A/a1.xml", "B/b1.xml", "B/Deep/d.xml", "B/Deep/e.kbz" },
      { "A", "B" } },
    { "extensions match ignoring case, nothing else is listed",
      { "readme.txt", "Pad.xml.bak", "Pad.XML", "Bass.Kbz", ".hidden.xml", "xml", "Notes.xmlx" },
      { ".hidden.xml", "Bass.Kbz", "Pad.XML" },
      {} },
    { "a folder named like a preset is a folder", { "Dir.xml/p.xml" }, { "Dir.xml/p.xml" }, { "Dir" } },
    { "an empty sub-folder counts as a child", { "Empty/", "x.xml" }, { "x.xml" }, { "Empty" } },
};
} // namespace

class PresetFolderTest : public PresetTest
{
protected:
    // Rebuilds the "tree" folder for one case, then calls scan() and sort() in that order. The
    // flat order the test checks only holds once sort() has run.
    PresetFolder scanTree (const TreeCase& c)
    {
        const auto root = scratch.getChildFile ("tree");
        // Clears the previous case's files first, or they would be listed with this one's.
        root.deleteRecursively();
        root.createDirectory();
        for (const juce::String entry : c.entries)
        {
            // A trailing "/" makes an empty folder, which the "empty sub-folder" case needs to
            // count as a child while holding no presets.
            if (entry.endsWith ("/"))
                root.getChildFile (entry).createDirectory();
            else
                writePreset (root.getChildFile (entry), 1.0f);
        }

        PresetFolder folder (&makeManager(), root.getFullPathName());
        folder.scan();
        folder.sort();
        return folder;
    }
};

TEST_F (PresetFolderTest, ScanAndSortGiveTheFlatOrder)
{
    for (const auto& c : treeCases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = scanTree (c);
        // The folder's own path is the root that the relative names in flatOrder are resolved
        // against.
        const juce::File root (folder.path);

        ASSERT_EQ (folder.getNumPresets(), (int) c.flatOrder.size());
        for (int i = 0; i < (int) c.flatOrder.size(); ++i)
        {
            const auto expected = root.getChildFile (c.flatOrder[(size_t) i]).getFullPathName();
            ASSERT_NE (folder.getPresetPath (i), nullptr);
            EXPECT_EQ (*folder.getPresetPath (i), expected);
            // indexOf must be the inverse of getPresetPath for every position.
            EXPECT_EQ (folder.indexOf (expected), i);
            // Letter case counts as the platform's file names have it.
            EXPECT_EQ (folder.indexOf (expected.toUpperCase()), juce::File::areFileNamesCaseSensitive() ? -1 : i);
        }
        // Both one past the end and -1 are out of range, so getPresetPath must bounds-check on
        // both sides and return nullptr.
        EXPECT_EQ (folder.getPresetPath ((int) c.flatOrder.size()), nullptr);
        EXPECT_EQ (folder.getPresetPath (-1), nullptr);
        // A path that names no scanned file gives -1 rather than a position.
        EXPECT_EQ (folder.indexOf (root.getChildFile ("missing.xml").getFullPathName()), -1);

        juce::StringArray expectedChildren;
        for (const auto* child : c.childNames)
            expectedChildren.add (child);
        EXPECT_EQ (folder.getChildFolders(), expectedChildren);
    }
}

// Scanning a folder that does not exist yields an empty list with no children, not an error.
TEST_F (PresetFolderTest, MissingFolderIsEmpty)
{
    PresetFolder folder (&makeManager(), scratch.getChildFile ("nowhere").getFullPathName());
    folder.scan();
    EXPECT_EQ (folder.getNumPresets(), 0);
    EXPECT_EQ (folder.getPresetPath (0), nullptr);
    EXPECT_TRUE (folder.getChildFolders().isEmpty());
}

// "Self" and "Sub/Back" point back at the root, so following them would loop; they are left out.
// "Linked" and "Sub/Again" both lead outside the tree, so c.xml is listed twice, once under each
// path. That gives 4 presets in the order a.xml, Linked/c.xml, Sub/b.xml, Sub/Again/c.xml, and the
// children are Linked and Sub, without Self.
TEST_F (PresetFolderTest, LinksBackIntoTheTreeAreLeftOutOthersFollowed)
{
    const auto root = scratch.getChildFile ("tree");
    writePreset (root.getChildFile ("a.xml"), 1.0f);
    writePreset (root.getChildFile ("Sub/b.xml"), 1.0f);
    const auto outside = scratch.getChildFile ("elsewhere");
    writePreset (outside.getChildFile ("c.xml"), 1.0f);
    // createSymbolicLink is called on the target and takes the link to create, so this makes
    // root/Self point at root.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Self"), false));
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Sub/Back"), false));
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Linked"), false));
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Sub/Again"), false)); // a second way in is fine

    PresetFolder folder (&makeManager(), root.getFullPathName());
    folder.scan();
    folder.sort();

    ASSERT_EQ (folder.getNumPresets(), 4);
    EXPECT_EQ (*folder.getPresetPath (0), root.getChildFile ("a.xml").getFullPathName());
    EXPECT_EQ (*folder.getPresetPath (1), root.getChildFile ("Linked/c.xml").getFullPathName());
    EXPECT_EQ (*folder.getPresetPath (2), root.getChildFile ("Sub/b.xml").getFullPathName());
    EXPECT_EQ (*folder.getPresetPath (3), root.getChildFile ("Sub/Again/c.xml").getFullPathName());
    EXPECT_EQ (folder.getChildFolders(), juce::StringArray ({ "Linked", "Sub" }));
}

// Worked cases: the cut at the last separator comes first, so the dot in "a.b" is ignored. A
// leading dot as in ".hidden" is not cut. A path ending in a separator leaves nothing, giving "".
TEST_F (PresetFolderTest, BaseNameCutsAtLastSeparatorAndLastDot)
{
    struct Case
    {
        const char* path;
        const char* baseName;
    };
    const Case cases[] = {
        { "/p/Vol.2", "Vol" },        { "/p/Pad.xml.bak", "Pad.xml" }, { "/p/a.b/Pad", "Pad" },
        { "/p/noext", "noext" },      { "/p/.hidden", ".hidden" },     { "Init.xml", "Init" },
        { "/p/folder/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFolder::getBaseName (c.path), juce::String (c.baseName)) << c.path;
}

TEST_F (PresetFolderTest, FolderPathWithSeparatorAndName)
{
    const auto folderPath = scratch.getChildFile ("Vol.2").getFullPathName();
    PresetFolder folder (&makeManager(), folderPath);
    // The separator is appended to the full path, and the name is the base name, so "Vol.2" reads
    // "Vol".
    EXPECT_EQ (folder.getPathWithSeparator(), folderPath + "/");
    EXPECT_EQ (folder.getName(), "Vol");
}

//==============================================================================
// Previous and next step through the joined list: user presets [u0, u1], then factory [f0].
class PresetStepTest : public PresetTest
{
protected:
    // Each preset gets a distinct Mix value so the loaded file can be identified from the
    // parameter alone. "outside" lies in neither folder and so is not in the joined list.
    void SetUp() override
    {
        PresetTest::SetUp();
        u0 = writePreset (userFolder().getChildFile ("u0.xml"), 10.0f);
        u1 = writePreset (userFolder().getChildFile ("u1.xml"), 11.0f);
        f0 = writePreset (factoryFolder().getChildFile ("f0.xml"), 20.0f);
        outside = writePreset (scratch.getChildFile ("elsewhere/outside.xml"), 30.0f);
    }

    juce::File u0, u1, f0, outside;
};

TEST_F (PresetStepTest, StepsWrapAroundTheJoinedList)
{
    struct Case
    {
        const char* current; // "" for none
        bool next;
        const char* expected;
        float expectedMix;
    };
    // From no current preset, or from one outside the list, previous lands on the last entry f0
    // and next on u1. Stepping past either end wraps, for example next from f0 gives u0 and
    // previous from u0 gives f0.
    const Case cases[] = {
        { "", false, "f0", 20.0f },        { "", true, "u1", 11.0f },   { "f0", true, "u0", 10.0f },
        { "u0", false, "f0", 20.0f },      { "u1", true, "f0", 20.0f }, { "u1", false, "u0", 10.0f },
        { "outside", false, "f0", 20.0f }, { "outside", true, "u1", 11.0f },
    };
    const std::map<juce::String, juce::File> files { { "u0", u0 }, { "u1", u1 }, { "f0", f0 }, { "outside", outside } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.next ? "next from " : "previous from ") + c.current);
        // Fresh processor per case, and currentPresetPath is set directly, without loading, before
        // the manager is made so the manager sees it.
        restartProcessor();
        if (juce::String (c.current).isNotEmpty())
            processor->currentPresetPath = files.at (c.current);

        auto& presets = makeManager();
        CountingListener listener;
        presets.addListener (&listener);

        if (c.next)
            presets.loadNextPreset();
        else
            presets.loadPreviousPreset();

        const auto expected = files.at (c.expected);
        EXPECT_EQ (processor->currentPresetPath, expected);
        EXPECT_EQ (plainValue ("Mix"), c.expectedMix);
        EXPECT_EQ (livePresetName(), expected.getFullPathName());
        // One step must cause exactly one current-preset notification and one list notification.
        EXPECT_EQ (listener.currentChanges, 1);
        EXPECT_EQ (listener.listChanges, 1);
        presets.removeListener (&listener);
    }
}

// With both folders gone the joined list is empty: neither step sets a path or loads anything, and
// Mix keeps 50.
TEST_F (PresetStepTest, EmptyListChangesNothing)
{
    userFolder().deleteRecursively();
    factoryFolder().deleteRecursively();
    auto& presets = makeManager();

    presets.loadNextPreset();
    presets.loadPreviousPreset();

    EXPECT_EQ (processor->currentPresetPath, juce::File());
    EXPECT_EQ (plainValue ("Mix"), 50.0f);
}

// With one preset in the list, both directions wrap onto that same entry.
TEST_F (PresetStepTest, SinglePresetIsReachedBothWays)
{
    userFolder().deleteRecursively();
    f0.deleteFile();
    const auto only = writePreset (factoryFolder().getChildFile ("only.xml"), 42.0f);

    for (const bool next : { true, false })
    {
        SCOPED_TRACE (next ? "next" : "previous");
        restartProcessor();
        auto& presets = makeManager();

        if (next)
            presets.loadNextPreset();
        else
            presets.loadPreviousPreset();

        EXPECT_EQ (processor->currentPresetPath, only);
        EXPECT_EQ (plainValue ("Mix"), 42.0f);
    }
}
