/*
 * Tests for the preset manager: where the user and factory folders are, the user-folder setting
 * shared between instances, and host state restores, including ones on another thread that reach
 * listeners on the message thread. They also cover loading the product's XML, older binary and
 * foreign files, "Save" in place versus through the "Save as.." chooser, file naming and write
 * failures, the saved text format, the load chooser, the default preset, revealing folders and
 * changing the user location. The RecordingPresetManager fixture records chooserRequests,
 * failureReports and revealedFolders instead of showing any UI. Tests answer a chooser by calling
 * deliverResult on the recorded request, then inspect files, settings, the processor and listener
 * counts.
 */
#include "framework/presets/StateFile.h"
#include "framework/presets/tests/PresetTestSupport.h"
#include "framework/processor/tests/Eventually.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace preset_tests;

namespace
{
// Flags every "Save as.." request is expected to carry.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;
// Flags the "Load" request is expected to carry.
constexpr int loadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// Reads a whole file so a test can prove a save left its bytes untouched.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

} // namespace

class PresetManagerTest : public PresetTest
{
protected:
    // Where fileAt resolves a name: user and factory are the preset folders, outside is a scratch
    // folder in neither, deleted points into a folder no test here creates, and none gives a
    // default File.
    enum class Where
    {
        none,
        user,
        factory,
        outside,
        deleted
    };

    juce::File fileAt (Where where, const juce::String& name) const
    {
        switch (where)
        {
            case Where::user:    return userFolder().getChildFile (name);
            case Where::factory: return factoryFolder().getChildFile (name);
            case Where::outside: return scratch.getChildFile ("elsewhere").getChildFile (name);
            case Where::deleted: return scratch.getChildFile ("gone").getChildFile (name);
            case Where::none:    break;
        }
        return {};
    }

    // Writing through the tree moves the parameter at once and leaves the tree holding the value.
    void setTreeValue (const juce::String& id, double value)
    {
        // Finds the PARAM child whose "id" matches, and sets its "value".
        processor->getState().getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
    }

    // The current preset as a host project names it: a chunk whose "presetName" is that path.
    void restoreHostStateNaming (const juce::File& file)
    {
        // Stores the path as "presetName", then round-trips the state through getStateInformation
        // and setStateInformation, so the processor takes the path through the same restore it
        // runs for a host.
        processor->getState().setProperty ("presetName", file.getFullPathName(), nullptr);
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    // The shared user settings file in which "userPresetFolder" and "defaultPreset" are kept.
    SharedSettingsFile& settings() const { return *processor->settings->getUserSettings(); }
};

//==============================================================================
TEST_F (PresetManagerTest, FoldersFollowPlatformAndNeitherIsCreated)
{
    // Asking for either folder does not create it. Clearing the test override with {} makes the
    // factory folder fall back to a fixed path under the platform's common application data
    // folder.
    auto& presets = makeManager();
    EXPECT_EQ (presets.getUserPresetFolder(), defaultUserFolder());
    EXPECT_EQ (presets.getFactoryPresetFolder(), factoryFolder());
    EXPECT_FALSE (presets.getUserPresetFolder().exists());
    EXPECT_FALSE (presets.getFactoryPresetFolder().exists());

    ProductFolders::setCommonDataFolderForTests ({});
    EXPECT_EQ (presets.getFactoryPresetFolder(),
               juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                   .getChildFile ("Velquor/Nembra Delay/Factory Presets"));
}

TEST_F (PresetManagerTest, UserFolderSettingIsUsedOnlyWhenAbsolute)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto absolute = scratch.getChildFile ("My Presets").getFullPathName();
    struct Case
    {
        juce::String setting;
        juce::File expected;
    };
    // A relative setting, whether plain or with sub-folders, is ignored in favour of the default.
    // An absolute one is taken as is, and "~/" expands to the home folder.
    const Case cases[] = {
        { "", defaultUserFolder() },
        { "presets", defaultUserFolder() },
        { "My Presets/Sub", defaultUserFolder() },
        { absolute, juce::File (absolute) },
        { "~/Mine", home.getChildFile ("Mine") },
    };

    auto& presets = makeManager();
    for (const auto& c : cases)
    {
        presets.setUserPresetFolderSetting (c.setting);
        // The setting is stored verbatim even when it is ignored for lookup.
        EXPECT_EQ (settings().getValue ("userPresetFolder"), c.setting);
        EXPECT_EQ (presets.getUserPresetFolder(), c.expected) << c.setting;
    }
}

// Changing the setting does not rescan on its own; rescanPresets does, with one list notification.
// The joined list then holds user A.xml and B.xml at 0 and 1, factory F.xml at 2, and nothing at
// 3.
TEST_F (PresetManagerTest, RescanTakesANewUserFolderSetting)
{
    writePreset (userFolder().getChildFile ("Old.xml"), 1.0f);
    const auto elsewhere = scratch.getChildFile ("New Place");
    const auto moved = writePreset (elsewhere.getChildFile ("A.xml"), 2.0f);
    writePreset (elsewhere.getChildFile ("B.xml"), 3.0f);
    writePreset (factoryFolder().getChildFile ("F.xml"), 4.0f);

    auto& presets = makeManager();
    ASSERT_EQ (presets.getUserPresets().getNumPresets(), 1);

    presets.setUserPresetFolderSetting (elsewhere.getFullPathName());
    EXPECT_EQ (presets.getUserPresets().getNumPresets(), 1); // until the rescan

    CountingListener listener;
    presets.addListener (&listener);
    presets.rescanPresets();
    EXPECT_EQ (listener.listChanges, 1);
    EXPECT_EQ (presets.getUserPresets().getNumPresets(), 2);
    EXPECT_EQ (presets.getFactoryPresets().getNumPresets(), 1);
    ASSERT_NE (presets.getPresetPath (0), nullptr);
    EXPECT_EQ (*presets.getPresetPath (0), moved.getFullPathName());
    ASSERT_NE (presets.getPresetPath (2), nullptr);
    EXPECT_EQ (*presets.getPresetPath (2), factoryFolder().getChildFile ("F.xml").getFullPathName());
    EXPECT_EQ (presets.getPresetPath (3), nullptr);
    presets.removeListener (&listener);
}

// Two instances of the product share the settings file, each with its editor's manager. The
// location chosen in one is listed by the other after "Rescan presets" and after its editor opens
// again, once the chooser's instance has saved the file (a while after the change); the chooser's
// own editor, opened again before that save, keeps listing its choice.
TEST_F (PresetManagerTest, AUserLocationChosenInAnotherInstanceIsListedAfterARescanAndAReopen)
{
    writePreset (userFolder().getChildFile ("Old.xml"), 1.0f);
    const auto elsewhere = scratch.getChildFile ("New Place");
    const auto moved = writePreset (elsewhere.getChildFile ("A.xml"), 2.0f);
    writePreset (elsewhere.getChildFile ("B.xml"), 3.0f);

    // A second processor and manager stand for another instance using the same settings file.
    auto otherProcessor = std::make_unique<NembraDelayAudioProcessor>();
    auto other = std::make_unique<RecordingPresetManager> (*otherProcessor);
    auto& presets = makeManager();
    ASSERT_EQ (other->getUserPresets().getNumPresets(), 1);

    // Checks that a manager lists the new folder, with A.xml first among its two presets.
    const auto listsTheNewPlace = [&] (const PresetManager& listing)
    {
        EXPECT_EQ (listing.getUserPresetFolder(), elsewhere);
        ASSERT_EQ (listing.getUserPresets().getNumPresets(), 2);
        ASSERT_NE (listing.getPresetPath (0), nullptr);
        EXPECT_EQ (*listing.getPresetPath (0), moved.getFullPathName());
    };

    presets.changeUserPresetLocation();
    ASSERT_EQ (presets.chooserRequests.size(), 1u);
    // Accepting the folder in the chooser stores the setting in this instance at once; writing it
    // to disk happens later.
    presets.chooserRequests.front().deliverResult (elsewhere);
    {
        SCOPED_TRACE ("the chooser's instance, its editor opened again before the save");
        // A new manager on the same processor stands for its editor reopening; it reads the
        // in-memory setting, before any save.
        listsTheNewPlace (makeManager());
    }

    // Waits for the delayed save itself; the limit only keeps a broken build from hanging.
    const auto settingsFile = ProductFolders::settingsFolder (productName).getChildFile (productName + ".settings");
    // Reads the setting straight from the file on disk, with doNotSave so that reading never
    // writes it back.
    const auto savedPlace = [&]
    {
        juce::PropertiesFile::Options reading;
        reading.doNotSave = true;
        return juce::PropertiesFile (settingsFile, reading).getValue ("userPresetFolder");
    };
    ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                                          { look.equal (savedPlace(), elsewhere.getFullPathName()) << "\"userPresetFolder\" saved"; },
                                          60000));

    {
        SCOPED_TRACE ("the other instance, after \"Rescan presets\"");
        other->rescanPresets();
        listsTheNewPlace (*other);
    }
    {
        SCOPED_TRACE ("the other instance, its editor opened again");
        // Replacing the manager on the other processor stands for its editor opening again.
        other = std::make_unique<RecordingPresetManager> (*otherProcessor);
        listsTheNewPlace (*other);
    }
    // Tearing down the other instance must not write its older value over the saved choice.
    other.reset();
    otherProcessor.reset();
    EXPECT_EQ (savedPlace(), elsewhere.getFullPathName());
}

TEST_F (PresetManagerTest, LinksItselfToTheProcessorAndHearsHostRestores)
{
    {
        // Constructing the manager registers it with the processor, and resetting it at 447 clears
        // that pointer. A host restore naming a file in between reaches the listener as one
        // current-preset change.
        auto& presets = makeManager();
        EXPECT_EQ (processor->presetManager, &presets);

        CountingListener listener;
        presets.addListener (&listener);
        restoreHostStateNaming (scratch.getChildFile ("Some.xml"));
        EXPECT_EQ (listener.currentChanges, 1);
        presets.removeListener (&listener);
    }
    manager.reset();
    EXPECT_EQ (processor->presetManager, nullptr);
}

TEST_F (PresetManagerTest, SetCurrentPresetNotifiesOnlyARealChangeAndLoadsNothing)
{
    const auto file = writePreset (userFolder().getChildFile ("Pad.xml"), 12.0f);
    auto& presets = makeManager();
    CountingListener listener;
    presets.addListener (&listener);

    // setCurrentPreset only records the path and notifies: Mix stays at its default 50, so nothing
    // is loaded.
    presets.setCurrentPreset (file);
    EXPECT_EQ (processor->currentPresetPath, file);
    EXPECT_EQ (listener.currentChanges, 1);
    EXPECT_EQ (plainValue ("Mix"), 50.0f);

    // The same path in a new File object is no change and sends no notification.
    presets.setCurrentPreset (juce::File (file.getFullPathName()));
    EXPECT_EQ (processor->currentPresetPath, file);
    EXPECT_EQ (listener.currentChanges, 1);

    // Another file where letter case counts in file names, as it does here.
    const juce::File otherCase (file.getFullPathName().toUpperCase());
    presets.setCurrentPreset (otherCase);
    EXPECT_EQ (processor->currentPresetPath.getFullPathName(),
               (juce::File::areFileNamesCaseSensitive() ? otherCase : file).getFullPathName());
    EXPECT_EQ (listener.currentChanges, juce::File::areFileNamesCaseSensitive() ? 2 : 1);
    presets.removeListener (&listener);
}

// A host may restore on another thread while the editor (and so the manager and its menu) is open:
// the current preset and the listeners are the message thread's. The restored preset reaches them
// there, unless a newer preset became current on the message thread first.
TEST_F (PresetManagerTest, HostRestoreOnAnotherThreadReachesTheManagerOnTheMessageThread)
{
    const auto restored = scratch.getChildFile ("Restored.xml");
    const auto chosen = writePreset (userFolder().getChildFile ("Chosen.xml"), 30.0f);
    const auto restoredOnTheMessageThread = scratch.getChildFile ("Later.xml");

    // Builds two chunks up front: one naming Restored.xml, for the host thread, and one naming
    // Later.xml, for a restore run on the message thread.
    processor->getState().setProperty ("presetName", restored.getFullPathName(), nullptr);
    juce::MemoryBlock restoredChunk;
    processor->getStateInformation (restoredChunk);
    processor->getState().setProperty ("presetName", restoredOnTheMessageThread.getFullPathName(), nullptr);
    juce::MemoryBlock laterChunk;
    processor->getStateInformation (laterChunk);

    struct Case
    {
        const char* what;
        std::function<void (RecordingPresetManager&)> beforeTheMessageThreadTakesIt;
        juce::File expected;
    };
    // With nothing else happening, the host's restore wins. If a preset is chosen, or another
    // restore runs on the message thread after the host restore but before the handover is
    // processed, that newer preset wins.
    const Case cases[] = {
        { "nothing", [] (RecordingPresetManager&) {}, restored },
        { "a preset chosen", [&] (RecordingPresetManager& presets) { presets.setCurrentPreset (chosen); }, chosen },
        { "a restore on the message thread",
          [&] (RecordingPresetManager&) { processor->setStateInformation (laterChunk.getData(), (int) laterChunk.getSize()); },
          restoredOnTheMessageThread },
    };

    // Counts notifications and how many arrived off the message thread; the counters are atomic
    // since a call could come from the host's thread.
    struct ThreadCheckingListener : public PresetManager::Listener
    {
        void presetListChanged() override {}
        void currentPresetChanged() override
        {
            ++calls;
            offTheMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
        }
        std::atomic<int> calls { 0 }, offTheMessageThread { 0 };
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restartProcessor();
        auto& presets = makeManager();
        ThreadCheckingListener listener;
        presets.addListener (&listener);

        // Runs the restore on its own thread and joins it, so the tree is already updated before
        // any check, while listeners must not yet have been told.
        std::thread host ([&] { processor->setStateInformation (restoredChunk.getData(), (int) restoredChunk.getSize()); });
        host.join();
        EXPECT_EQ (processor->getState()["presetName"].toString(), restored.getFullPathName())
            << "the state is restored on the host's thread";
        EXPECT_EQ (listener.calls.load(), 0) << "told on the host's thread";

        c.beforeTheMessageThreadTakesIt (presets);
        // Messages run in the order they were posted: once this one has run, so has the handover
        // the restore posted before it.
        auto behindTheHandover = std::make_shared<std::atomic<bool>> (false);
        // The flag is held by shared_ptr so the posted lambda stays valid even if it runs after
        // this iteration ends.
        juce::MessageManager::callAsync ([behindTheHandover] { *behindTheHandover = true; });
        EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
        {
            look.that (behindTheHandover->load()) << "the message loop has not reached the handover";
            look.equal (processor->currentPresetPath.getFullPathName(), c.expected.getFullPathName()) << "the current preset";
            look.that (listener.calls.load() >= 1) << "the listener was not told";
            look.equal (listener.offTheMessageThread.load(), 0) << "told off the message thread";
        }));
        presets.removeListener (&listener);
    }
}

//==============================================================================
TEST_F (PresetManagerTest, LoadingTakesTheFilesOwnPathAsItsName)
{
    enum class Content
    {
        xmlWithName,
        xmlWithEmptyName,
        xmlWithoutName,
        legacy,
        otherProduct
    };
    struct Case
    {
        const char* name;
        const char* fileName;
        Content content;
        float expectedMix;
        bool loads; // false: the state stays as it was
    };
    // Whatever the content, the file becomes current, as checked at 601. Only the product's own
    // state, with a name, an empty name or no name, and the older binary format load; the foreign
    // root is refused.
    const Case cases[] = {
        { "XML preset", "Pad.xml", Content::xmlWithName, 33.0f, true },
        { "XML preset with an empty name", "Empty.xml", Content::xmlWithEmptyName, 34.0f, true },
        // The product's own state without the attribute is a state all the same, never an older stream.
        { "XML without presetName", "Bare.xml", Content::xmlWithoutName, 20.0f, true },
        { "older binary preset", "Old.kbz", Content::legacy, 35.0f, true },
        { "another product's preset", "Crush.xml", Content::otherProduct, 77.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restartProcessor();
        const auto file = userFolder().getChildFile (c.fileName);
        switch (c.content)
        {
            case Content::xmlWithName: writePreset (file, c.expectedMix); break;
            case Content::xmlWithEmptyName:
                writePreset (file, c.expectedMix);
                // Blanks the name text that writePreset stored, leaving presetName present but
                // empty.
                file.replaceWithText (file.loadFileAsString().replace ("stale name", ""));
                break;
            case Content::xmlWithoutName:
                writePreset (file, 20.0f);
                // Removes the whole attribute, leaving the DelayParams root with its values.
                file.replaceWithText (file.loadFileAsString().replace ("presetName=\"stale name\"", ""));
                break;
            case Content::legacy: writeLegacyPreset (file, "Name Inside", c.expectedMix); break;
            case Content::otherProduct:
                file.replaceWithText ("<CrusherParams presetName=\"x\"><PARAM id=\"Mix\" value=\"77\"/>"
                                      "<PARAM id=\"Bits\" value=\"4\"/></CrusherParams>");
                break;
        }

        // Copy of the state taken before loading, so a refused file can be shown to change nothing
        // at all.
        const auto stateBefore = processor->getState().createCopy();
        makeManagerLoading (file);

        EXPECT_EQ (processor->currentPresetPath, file);
        if (c.loads)
        {
            EXPECT_EQ (plainValue ("Mix"), c.expectedMix);
            // The live name is the file's own path, not any name stored inside the file, such as
            // "Name Inside".
            EXPECT_EQ (livePresetName(), file.getFullPathName());
        }
        else
        {
            EXPECT_NE (plainValue ("Mix"), c.expectedMix);
            EXPECT_TRUE (processor->getState().isEquivalentTo (stateBefore)) << "the state changed";
        }
    }
}

// The product's own state without "presetName" was read as the older binary stream (its text
// taken as numbers), and "Save" then wrote that over the file. Older binary files never parse as
// XML: they still go to the older-stream reader.
TEST_F (PresetManagerTest, XmlPresetWithoutANameIsTheStateAndSaveKeepsIt)
{
    const auto file = userFolder().getChildFile ("Bare.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // A DelayParams root with no presetName attribute must load as state; "Save" then rewrites it
    // in place as XML with the same root and values, without a chooser or a failure report.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<DelayParams><PARAM id=\"Mix\" value=\"10\"/>"
                                       "<PARAM id=\"Time\" value=\"250\"/><PARAM id=\"Bypass\" value=\"0\"/></DelayParams>"));
    auto& presets = makeManagerLoading (file);

    EXPECT_EQ (plainValue ("Mix"), 10.0f);
    EXPECT_EQ (plainValue ("Time"), 250.0f);
    EXPECT_EQ (plainValue ("Bypass"), 0.0f);
    EXPECT_EQ (livePresetName(), file.getFullPathName());

    presets.savePreset();
    EXPECT_TRUE (presets.chooserRequests.empty()) << "the product's own preset is saved in place";
    EXPECT_TRUE (presets.failureReports.isEmpty());
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "DelayParams");
    EXPECT_EQ (mixInFile (file), 10.0f);
    EXPECT_EQ (valueInFile (file, "Time"), 250.0f);
}

// XML of another root type is no preset of this product: it changes nothing, and "Save" never
// writes this product's state over it.
TEST_F (PresetManagerTest, XmlOfAnotherKindChangesNothingAndIsNeverSavedOver)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // The root tag must be DelayParams exactly, with the same letter case; any other root is not
    // this product's state.
    const Case cases[] = {
        { "another product's preset", "<CrusherParams presetName=\"\"><PARAM id=\"Mix\" value=\"77\"/></CrusherParams>" },
        { "another product's preset without a name", "<CrusherParams><PARAM id=\"Mix\" value=\"77\"/></CrusherParams>" },
        { "letter case of the type differs", "<delayparams><PARAM id=\"Mix\" value=\"77\"/></delayparams>" },
        { "no state at all", "<settings><PARAM id=\"Mix\" value=\"77\"/></settings>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restartProcessor();
        const auto file = userFolder().getChildFile ("Other.xml");
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (c.text));
        // Mix is moved to 41 first, so a value still at 41 afterwards shows nothing was loaded.
        setTreeValue ("Mix", 41.0);
        const auto stateBefore = processor->getState().createCopy();

        auto& presets = makeManagerLoading (file);
        EXPECT_EQ (plainValue ("Mix"), 41.0f);
        EXPECT_TRUE (processor->getState().isEquivalentTo (stateBefore)) << "the state changed";

        presets.savePreset();
        // The foreign file keeps its text, and "Save" falls back to the chooser, which starts at
        // that file.
        EXPECT_EQ (file.loadFileAsString(), c.text);
        ASSERT_EQ (presets.chooserRequests.size(), 1u) << "saved through the chooser instead";
        EXPECT_EQ (presets.chooserRequests.front().startingPoint, file);
    }
}

TEST_F (PresetManagerTest, LegacyPresetReadsEveryValue)
{
    const auto file = writeLegacyPreset (userFolder().getChildFile ("Old.kbz"), "Name Inside", 35.0f);
    makeManagerLoading (file);

    // Values the legacy fixture writes beside Mix, so every field of the older stream must be
    // read.
    EXPECT_EQ (plainValue ("Time"), 750.0f);
    EXPECT_EQ (plainValue ("Feedback"), 40.0f);
    EXPECT_EQ (plainValue ("Bypass"), 1.0f);
    EXPECT_EQ (plainValue ("TapeMode"), 2.0f);
}

TEST_F (PresetManagerTest, HostilePresetTextIsNeverParsedAsAState)
{
    // JUCE's parser recurses once per level (this depth overflows its stack) and copies malformed
    // UTF-8 unchecked; such files are no state tree and, being ".xml", change nothing.
#if defined(NEMBRA_SANITIZED)
    const int depth = 5000; // enough past the limit; the full depth is slow under a sanitizer
#else
    const int depth = 200000;
#endif
    // One unclosed "<a>" per level, 3 bytes each, which is what the reserve allows for.
    std::string deep = "<DelayParams presetName=\"\">";
    deep.reserve (deep.size() + 3 * (size_t) depth);
    for (int i = 0; i < depth; ++i)
        deep += "<a>";
    struct Case { const char* name; juce::MemoryBlock bytes; };
    std::vector<Case> cases;
    cases.push_back ({ "Deep.xml", juce::MemoryBlock (deep.data(), deep.size()) });
    const char badUtf8[] = "<DelayParams presetName=\"\xc0\xc0\"><PARAM id=\"Mix\" value=\"77\"/></DelayParams>";
    // sizeof counts the terminating zero, which is not part of the file.
    cases.push_back ({ "Bad.xml", juce::MemoryBlock (badUtf8, sizeof (badUtf8) - 1) });

    auto& presets = makeManager();
    ASSERT_TRUE (userFolder().createDirectory());
    for (const auto& c : cases)
    {
        const auto file = userFolder().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Loads through the manager, then confirms directly that the state-file reader returns an
        // invalid tree for each file.
        presets.setCurrentPreset (file);
        presets.loadCurrentPreset();
        EXPECT_NE (plainValue ("Mix"), 77.0f) << c.name;
        EXPECT_FALSE (loadStateTreeFromFile (file).isValid()) << c.name;
    }
}

TEST_F (PresetManagerTest, DeletedPresetLoadsNothingAndCannotBeSavedOrMadeDefault)
{
    const auto file = writePreset (userFolder().getChildFile ("Gone.xml"), 12.0f);
    auto& presets = makeManager();
    presets.setCurrentPreset (file);
    file.deleteFile();
    // Mix is moved to 61 after the file is deleted: load, save and setAsDefault must each do
    // nothing, so Mix stays 61, no file is recreated, no chooser opens and no default is stored.
    setTreeValue ("Mix", 61.0);

    presets.loadCurrentPreset();
    presets.savePreset();
    presets.setAsDefault();

    EXPECT_EQ (plainValue ("Mix"), 61.0f);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (presets.chooserRequests.empty());
    EXPECT_FALSE (settings().containsKey ("defaultPreset"));
}

//==============================================================================
// "Save" rewrites only our own preset files in place. The current path may come from a host
// project and name any file: anything that is not a preset, and every factory preset, goes through
// the "Save as.." chooser instead, proposing the base name with ".xml" in the user folder.
TEST_F (PresetManagerTest, SaveRewritesOnlyPresetFilesInPlace)
{
    enum class Content
    {
        xml,
        legacy,
        text
    };
    struct Case
    {
        const char* name;
        Where where;
        const char* path;
        Content content;
        const char* proposal; // nullptr: rewritten in place
    };
    // Proposals drop any folder depth and swap the last extension for ".xml". "Bass/Sub.kbz" from
    // the factory folder becomes "Sub.xml" in the user folder, and "important.conf" becomes
    // "important.xml". Presets outside both folders are rewritten in place.
    const Case cases[] = {
        { "user preset", Where::user, "Pad.xml", Content::xml, nullptr },
        { "user legacy preset gets XML", Where::user, "Pad.kbz", Content::legacy, nullptr },
        { "extension case ignored", Where::user, "Sub/Lead.KBZ", Content::legacy, nullptr },
        { "upper-case XML", Where::user, "Keys.XML", Content::xml, nullptr },
        { "preset outside both folders", Where::outside, "Loose.xml", Content::xml, nullptr },
        { "factory preset", Where::factory, "Init.xml", Content::xml, "Init.xml" },
        { "factory preset at depth", Where::factory, "Bass/Sub.kbz", Content::legacy, "Sub.xml" },
        { "host names another kind of file", Where::outside, "important.conf", Content::text, "important.xml" },
        { "host names a file without extension", Where::outside, "notes", Content::text, "notes.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restartProcessor();
        const auto file = fileAt (c.where, c.path);
        if (c.content == Content::xml)
            writePreset (file, 10.0f);
        else if (c.content == Content::legacy)
            writeLegacyPreset (file, "x", 10.0f);
        else
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText ("keep me\n"));
        }
        // Bytes before saving, to prove a chooser case leaves the original file untouched.
        const auto before = bytesOf (file);

        // The current path arrives through a host restore, as it would from a project.
        restoreHostStateNaming (file);
        ASSERT_EQ (processor->currentPresetPath, file);
        auto& presets = makeManager();
        CountingListener listener;
        presets.addListener (&listener);
        // Mix is moved to 42 after the manager exists, so an in-place save must write 42.
        setTreeValue ("Mix", 42.0);

        presets.savePreset();

        if (c.proposal == nullptr)
        {
            EXPECT_TRUE (presets.chooserRequests.empty());
            EXPECT_EQ (mixInFile (file), 42.0f);
            EXPECT_EQ (juce::parseXML (file)->getTagName(), "DelayParams");
            // An in-place save writes the file's own full path into presetName; a "Save as.."
            // leaves it empty, as checked at 883.
            EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("presetName"), file.getFullPathName());
            // Rewriting an existing file in place does not change the list.
            EXPECT_EQ (listener.listChanges, 0);
        }
        else
        {
            EXPECT_EQ (bytesOf (file), before);
            ASSERT_EQ (presets.chooserRequests.size(), 1u);
            const auto request = presets.chooserRequests.front();
            EXPECT_EQ (request.title, "Save as..");
            EXPECT_EQ (request.startingPoint, userFolder().getChildFile (c.proposal));
            EXPECT_EQ (request.filePattern, "*.xml");
            EXPECT_EQ (request.flags, saveFlags);

            // Accepting the proposal writes a new file with Mix 42 and makes it current, while the
            // original stays as it was.
            userFolder().createDirectory();
            request.deliverResult (request.startingPoint);
            EXPECT_EQ (mixInFile (request.startingPoint), 42.0f);
            EXPECT_EQ (processor->currentPresetPath, request.startingPoint);
            EXPECT_EQ (bytesOf (file), before);
        }
        presets.removeListener (&listener);
    }
}

TEST_F (PresetManagerTest, SaveAsProposesAnXmlFile)
{
    struct Case
    {
        const char* name;
        Where current;
        const char* currentPath;
        Where start;
        const char* startPath; // nullptr: the folder itself
    };
    // Worked starts: "Pads/Pad.kbz" in the user folder proposes "Pads/Pad.xml" beside it;
    // "Lead.txt" outside proposes "Lead.xml" in the same folder. A factory preset moves to the
    // user folder with its name kept, so "Vol.2.xml" stays whole. No current preset, or a deleted
    // one, starts at the user folder itself.
    const Case cases[] = {
        { "no current preset", Where::none, nullptr, Where::user, nullptr },
        { "user legacy preset", Where::user, "Pads/Pad.kbz", Where::user, "Pads/Pad.xml" },
        { "factory preset", Where::factory, "Init.xml", Where::user, "Init.xml" },
        { "factory preset with a dot in its name", Where::factory, "Vol.2.xml", Where::user, "Vol.2.xml" },
        { "deleted preset", Where::deleted, "Gone.xml", Where::user, nullptr },
        { "file outside", Where::outside, "Lead.txt", Where::outside, "Lead.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restartProcessor();
        if (c.current != Where::none)
        {
            const auto file = fileAt (c.current, c.currentPath);
            if (c.current != Where::deleted)
                writePreset (file, 10.0f);
            // The path is set directly, without loading, before the manager is made.
            processor->currentPresetPath = file;
        }

        auto& presets = makeManager();
        presets.launchSaveAsChooser();

        ASSERT_EQ (presets.chooserRequests.size(), 1u);
        const auto& request = presets.chooserRequests.front();
        const auto expected = c.startPath == nullptr ? userFolder() : fileAt (c.start, c.startPath);
        EXPECT_EQ (request.startingPoint, expected);
        EXPECT_EQ (request.title, "Save as..");
        EXPECT_EQ (request.filePattern, "*.xml");
        EXPECT_EQ (request.flags, saveFlags);
    }
}

TEST_F (PresetManagerTest, SaveAsWritesAnUnnamedFileAndMakesItCurrent)
{
    writePreset (userFolder().getChildFile ("A.xml"), 1.0f);
    auto& presets = makeManager();
    CountingListener listener;
    presets.addListener (&listener);
    setTreeValue ("Mix", 64.0);

    presets.launchSaveAsChooser();
    ASSERT_EQ (presets.chooserRequests.size(), 1u);
    const auto chosen = userFolder().getChildFile ("Mine.xml");
    // Save-as writes presetName present but empty. The file becomes current at index 1, after
    // A.xml, with one list change and one current change.
    presets.chooserRequests.front().deliverResult (chosen);

    const auto xml = juce::parseXML (chosen);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("presetName"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "");
    EXPECT_EQ (mixInFile (chosen), 64.0f);
    EXPECT_EQ (livePresetName(), chosen.getFullPathName());
    EXPECT_EQ (processor->currentPresetPath, chosen);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 1);
    EXPECT_EQ (listener.currentChanges, 1);
    EXPECT_EQ (listener.listChanges, 1);

    // No hidden temporary file is left behind.
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
    presets.removeListener (&listener);
}

// JUCE's choosers add no extension on Linux: a name typed without one gets ".xml", or the preset
// would never show in the list. One that is there already is not replaced unasked.
TEST_F (PresetManagerTest, SaveAsNameTypedWithoutAPresetExtensionGetsXml)
{
    struct Case
    {
        const char* typed;
        const char* saved; // nullptr: nothing saved, the user is told
    };
    // A typed name without ".xml" or ".kbz" (in any case) gets ".xml" appended, so "Lead.v2"
    // becomes "Lead.v2.xml". "Existing" would become Existing.xml, which is already there, so
    // nothing is written and one failure is reported.
    const Case cases[] = {
        { "My Lead", "My Lead.xml" },
        { "Lead.v2", "Lead.v2.xml" },
        { "Keys.XML", "Keys.XML" },
        { "Old.kbz", "Old.kbz" },
        { "Existing", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        restartProcessor();
        // Each case starts from a user folder holding only Existing.xml.
        userFolder().deleteRecursively();
        const auto existing = writePreset (userFolder().getChildFile ("Existing.xml"), 5.0f);
        const auto existingBytes = bytesOf (existing);
        auto& presets = makeManager();
        setTreeValue ("Mix", 64.0);

        presets.launchSaveAsChooser();
        ASSERT_EQ (presets.chooserRequests.size(), 1u);
        presets.chooserRequests.front().deliverResult (userFolder().getChildFile (c.typed));

        if (c.saved == nullptr || juce::String (c.saved) != c.typed)
        {
            EXPECT_FALSE (userFolder().getChildFile (c.typed).exists()) << "saved under the name as typed";
        }
        // The existing preset must keep its bytes in every case, including the one whose name
        // would collide with it.
        EXPECT_EQ (bytesOf (existing).toBase64Encoding(), existingBytes.toBase64Encoding());
        if (c.saved == nullptr)
        {
            EXPECT_EQ (presets.failureReports.size(), 1) << "the user is told";
            EXPECT_EQ (processor->currentPresetPath, juce::File());
            // The list still holds only Existing.xml, and nothing became current.
            EXPECT_EQ (presets.getUserPresets().getNumPresets(), 1);
            continue;
        }

        const auto saved = userFolder().getChildFile (c.saved);
        EXPECT_EQ (mixInFile (saved), 64.0f);
        EXPECT_EQ (processor->currentPresetPath, saved);
        EXPECT_EQ (livePresetName(), saved.getFullPathName());
        EXPECT_EQ (presets.getUserPresets().getNumPresets(), 2);
        EXPECT_GE (presets.getCurrentPresetIndex(), 0) << "not in the list";
        EXPECT_TRUE (presets.failureReports.isEmpty());
    }
}

TEST_F (PresetManagerTest, SaveStoresAParameterMovedJustBefore)
{
    // A knob or the host moves the parameter itself, not the tree: the tree only hears of it on
    // the parameter tree's timer, which no message loop runs here.
    writePreset (userFolder().getChildFile ("A.xml"), 1.0f);
    auto& presets = makeManager();
    auto* mix = processor->parameters.getParameter ("Mix");
    // The value is set through the parameter in its 0..1 range, so the save has to read the
    // parameters rather than the tree.
    mix->setValueNotifyingHost (mix->convertTo0to1 (42.0f));

    presets.launchSaveAsChooser();
    ASSERT_EQ (presets.chooserRequests.size(), 1u);
    const auto chosen = userFolder().getChildFile ("Now.xml");
    presets.chooserRequests.front().deliverResult (chosen);

    EXPECT_EQ (mixInFile (chosen), 42.0f);
}

TEST_F (PresetManagerTest, SaveAsResultsThatWriteNothing)
{
    auto& presets = makeManager();
    CountingListener listener;
    presets.addListener (&listener);

    // A cancelled chooser returns no file.
    presets.writePresetFile ({});
    EXPECT_EQ (processor->currentPresetPath, juce::File());
    EXPECT_EQ (listener.listChanges + listener.currentChanges, 0);

    EXPECT_TRUE (presets.failureReports.isEmpty());
    presets.removeListener (&listener);
}

// Nothing else makes the user preset folder before the first "Save as.." of a new system.
TEST_F (PresetManagerTest, SaveAsIntoAMissingUserFolderMakesItAndTheFile)
{
    ASSERT_FALSE (userFolder().exists());
    auto& presets = makeManager();
    CountingListener listener;
    presets.addListener (&listener);
    setTreeValue ("Mix", 64.0);

    presets.launchSaveAsChooser();
    ASSERT_EQ (presets.chooserRequests.size(), 1u);
    // The chooser starts at the missing user folder; writing the chosen file creates the folder.
    // The new preset is then the only one in the list, at index 0.
    EXPECT_EQ (presets.chooserRequests.front().startingPoint, userFolder());
    const auto chosen = userFolder().getChildFile ("First.xml");
    presets.chooserRequests.front().deliverResult (chosen);

    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_EQ (mixInFile (chosen), 64.0f);
    EXPECT_EQ (processor->currentPresetPath, chosen);
    EXPECT_EQ (livePresetName(), chosen.getFullPathName());
    EXPECT_EQ (presets.getCurrentPresetIndex(), 0);
    EXPECT_EQ (listener.currentChanges, 1);
    EXPECT_TRUE (presets.failureReports.isEmpty());
    presets.removeListener (&listener);
}

// A write that fails tells the user, and claims nothing: the file the chooser named does not
// become the current preset, and a preset saved over keeps its bytes. Tests run as root, whom no
// permission stops: these fail for everyone (a folder that would have to be made where a file
// is, a hidden file beside the preset whose name would pass the length every file system allows).
TEST_F (PresetManagerTest, FailedWritesAreReportedAndClaimNothing)
{
    ASSERT_TRUE (userFolder().createDirectory());
    const auto regularFile = userFolder().getChildFile ("plain.txt");
    // A regular file here makes any folder beneath it impossible to create.
    ASSERT_TRUE (regularFile.replaceWithText ("a file, not a folder\n"));
    const auto earlier = writePreset (userFolder().getChildFile ("Earlier.xml"), 5.0f);
    // Written in place: a writer that goes through a temporary file beside it cannot make it either.
    const auto longest = userFolder().getChildFile (juce::String::repeatedString ("L", 250) + ".xml");
    {
        juce::FileOutputStream out (longest);
        ASSERT_TRUE (out.openedOk());
        out << processor->getState().toXmlString();
    }

    struct Case
    {
        const char* name;
        juce::File target;
        bool saveInPlace; // "Save" over the current preset, else "Save as.." to the target
    };
    const Case cases[] = {
        { "Save as.. under a file", regularFile.getChildFile ("X.xml"), false },
        { "Save as.. into a folder under a file", regularFile.getChildFile ("Sub/X.xml"), false },
        { "Save over a preset whose hidden file cannot be made", longest, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restartProcessor();
        auto& presets = makeManager();
        // The in-place case makes the long file current and saves over it; the others keep
        // Earlier.xml current and write straight to the target.
        presets.setCurrentPreset (c.saveInPlace ? c.target : earlier);
        const auto currentBefore = processor->currentPresetPath;
        const auto bytesBefore = bytesOf (c.target);
        CountingListener listener;
        presets.addListener (&listener);
        setTreeValue ("Mix", 42.0);

        if (c.saveInPlace)
            presets.savePreset();
        else
            presets.writePresetFile (c.target);

        EXPECT_EQ (presets.failureReports.size(), 1u) << "the user is told";
        EXPECT_EQ (processor->currentPresetPath, currentBefore);
        EXPECT_EQ (listener.currentChanges, 0);
        // As text: JUCE compares two empty blocks through memcmp with no data, which is undefined.
        EXPECT_EQ (bytesOf (c.target).toBase64Encoding(), bytesBefore.toBase64Encoding());
        EXPECT_TRUE (regularFile.existsAsFile());
        // A failed write must not take the target's path as the live preset name.
        EXPECT_NE (livePresetName(), c.target.getFullPathName());
        presets.removeListener (&listener);
    }
}

TEST_F (PresetManagerTest, SavedFileIsJuceDefaultXmlText)
{
    // A long first attribute shows where the writer wraps the attribute list.
    const auto longText = juce::String::repeatedString ("x", 70);
    // Adds a 70-character attribute so the writer has to wrap the attribute list.
    processor->getState().setProperty ("comment", longText, nullptr);
    auto& presets = makeManager();
    const auto chosen = userFolder().getChildFile ("Format.xml");
    userFolder().createDirectory();
    presets.writePresetFile (chosen);

    const auto data = bytesOf (chosen);
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (data.getData())), data.getSize());
    ASSERT_GT (data.getSize(), 3u);
    // 0xef would be the first byte of a UTF-8 byte-order mark.
    EXPECT_NE (static_cast<const juce::uint8*> (data.getData())[0], 0xef); // no byte-order mark

    juce::StringArray lines;
    // Splitting on "\n" alone leaves each line's '\r' in place and an empty last token when the
    // text ends with a line end.
    lines.addTokens (text, "\n", "");
    for (int i = 0; i < lines.size() - 1; ++i)
        EXPECT_TRUE (lines[i].endsWithChar ('\r')) << "line " << i << " lacks CRLF";
    EXPECT_EQ (lines[lines.size() - 1], ""); // the text ends with a line end

    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r");
    EXPECT_EQ (lines[1], "\r");
    EXPECT_EQ (lines[2], "<DelayParams comment=\"" + longText + "\"\r");
    // Continued under the first attribute: indent of the tag name plus one, then the separating space.
    EXPECT_EQ (lines[3], juce::String::repeatedString (" ", 13) + "presetName=\"\">\r");

    int params = 0;
    // The lines between the root's opening line and the last two (the closing tag and the empty
    // token) are the PARAM elements, two spaces in.
    for (int i = 4; i < lines.size() - 2; ++i)
    {
        EXPECT_TRUE (lines[i].startsWith ("  <PARAM id=\"") && lines[i].endsWith ("\"/>\r")) << lines[i];
        ++params;
    }
    // One PARAM line per parameter of the processor's state; this test expects 10.
    EXPECT_EQ (params, 10);
    EXPECT_EQ (lines[lines.size() - 2], "</DelayParams>\r");
}

//==============================================================================
TEST_F (PresetManagerTest, LoadChooserTakesAnyExistingFile)
{
    const auto outside = writePreset (scratch.getChildFile ("elsewhere/Far.xml"), 23.0f);
    auto& presets = makeManager();
    presets.launchLoadChooser();

    ASSERT_EQ (presets.chooserRequests.size(), 1u);
    const auto request = presets.chooserRequests.front();
    EXPECT_EQ (request.title, "Load");
    EXPECT_EQ (request.startingPoint, userFolder());
    EXPECT_EQ (request.filePattern, "*.xml");
    EXPECT_EQ (request.flags, loadFlags);

    // An empty result and a missing file are both ignored: no path is set and Mix stays 50.
    request.deliverResult ({});
    request.deliverResult (scratch.getChildFile ("missing.xml"));
    EXPECT_EQ (processor->currentPresetPath, juce::File());
    EXPECT_EQ (plainValue ("Mix"), 50.0f);

    request.deliverResult (outside);
    EXPECT_EQ (processor->currentPresetPath, outside);
    EXPECT_EQ (plainValue ("Mix"), 23.0f);
    // A file outside both folders loads and becomes current but has no index in the list.
    EXPECT_EQ (presets.getCurrentPresetIndex(), -1);
}

TEST_F (PresetManagerTest, SetAsDefaultIsWhatTheNextInstanceLoads)
{
    const auto file = writePreset (userFolder().getChildFile ("Start.xml"), 71.0f);
    auto& presets = makeManager();

    // Without a current preset nothing is stored. With one, its full path is stored, and
    // saveIfNeeded writes it so that the restarted processor loads it (Mix 71).
    presets.setAsDefault();
    EXPECT_FALSE (settings().containsKey ("defaultPreset"));

    presets.setCurrentPreset (file);
    presets.setAsDefault();
    EXPECT_EQ (settings().getValue ("defaultPreset"), file.getFullPathName());
    ASSERT_TRUE (settings().saveIfNeeded());

    restartProcessor();
    EXPECT_EQ (processor->currentPresetPath, file);
    EXPECT_EQ (plainValue ("Mix"), 71.0f);
}

// A host project may name another product's preset as the current one: no new instance would
// load it, so it never becomes the default.
TEST_F (PresetManagerTest, SetAsDefaultTakesNoOtherProductsPreset)
{
    const auto other = userFolder().getChildFile ("Crusher Lead.xml");
    ASSERT_TRUE (other.getParentDirectory().createDirectory()
                 && other.replaceWithText ("<CrusherParams presetName=\"\"><PARAM id=\"Mix\" value=\"77\"/></CrusherParams>"));
    // The foreign file becomes current through a host restore; setAsDefault must refuse it,
    // leaving no "defaultPreset" key.
    restoreHostStateNaming (other);
    ASSERT_EQ (processor->currentPresetPath, other);

    auto& presets = makeManager();
    presets.setAsDefault();
    EXPECT_FALSE (settings().containsKey ("defaultPreset"));
}

TEST_F (PresetManagerTest, ShowFolderCreatesAMissingFolderThenOpensIt)
{
    struct Case
    {
        const char* name;
        bool factory;
        bool blockCreation; // a file stands where the folder's parent should be
        bool opened;
    };
    // Revealing a folder first creates it if it is missing. When creation fails, nothing is
    // revealed.
    const Case cases[] = {
        { "user folder", false, false, true },
        { "factory folder", true, false, true },
        { "user folder that cannot be made", false, true, false },
        { "factory folder that cannot be made", true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restartProcessor();
        auto& presets = makeManager();
        auto folder = c.factory ? presets.getFactoryPresetFolder() : presets.getUserPresetFolder();
        // Removes the folder's grandparent so that both the folder and its parent have to be
        // created.
        folder.getParentDirectory().getParentDirectory().deleteRecursively();
        if (c.blockCreation)
        {
            // A file put at the grandparent's path makes creating the folder fail.
            ASSERT_TRUE (folder.getParentDirectory().getParentDirectory().replaceWithText ("in the way"));
        }

        if (c.factory)
            presets.showFactoryPresetFolder();
        else
            presets.showUserPresetFolder();

        EXPECT_EQ (folder.isDirectory(), c.opened);
        ASSERT_EQ (presets.revealedFolders.size(), c.opened ? 1u : 0u);
        if (c.opened)
        {
            EXPECT_EQ (presets.revealedFolders.front(), folder);
        }
        // Removes the folder or the blocking file so the next case starts clean.
        folder.getParentDirectory().getParentDirectory().deleteRecursively();
    }
}

TEST_F (PresetManagerTest, UserFolderSettingNamingAFileIsNeverOpened)
{
    const auto file = scratch.getChildFile ("run-me.sh");
    ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\n"));
    auto& presets = makeManager();
    // An absolute setting is taken as the folder even when it names a file; showing it must reveal
    // nothing.
    presets.setUserPresetFolderSetting (file.getFullPathName());

    presets.showUserPresetFolder();
    EXPECT_TRUE (presets.revealedFolders.empty());
}

TEST_F (PresetManagerTest, ChangeUserPresetLocation)
{
    writePreset (userFolder().getChildFile ("A.xml"), 1.0f);
    auto& presets = makeManager();
    ASSERT_EQ (presets.getUserPresets().getNumPresets(), 1);
    presets.changeUserPresetLocation();

    ASSERT_EQ (presets.chooserRequests.size(), 1u);
    const auto request = presets.chooserRequests.front();
    EXPECT_EQ (request.title, "Select the folder for your user presets");
    EXPECT_EQ (request.startingPoint, userFolder());
    EXPECT_EQ (request.filePattern, "*");
    // The chooser asks for a folder only, with no file pattern narrowing it.
    EXPECT_EQ (request.flags, (int) juce::FileBrowserComponent::canSelectDirectories);

    // Neither a missing folder nor a file is taken.
    const auto aFile = writePreset (scratch.getChildFile ("file.xml"), 1.0f);
    request.deliverResult (scratch.getChildFile ("missing"));
    request.deliverResult (aFile);
    request.deliverResult ({});
    EXPECT_FALSE (settings().containsKey ("userPresetFolder"));
    EXPECT_EQ (presets.getUserPresets().getNumPresets(), 1);

    const auto empty = scratch.getChildFile ("Empty Place");
    ASSERT_TRUE (empty.createDirectory());
    CountingListener listener;
    presets.addListener (&listener);
    // An existing folder is accepted even when empty: the setting is stored, and unlike
    // setUserPresetFolderSetting the list is rescanned at once, leaving 0 user presets and one
    // list change.
    request.deliverResult (empty);
    EXPECT_EQ (settings().getValue ("userPresetFolder"), empty.getFullPathName());
    EXPECT_EQ (presets.getUserPresetFolder(), empty);
    EXPECT_EQ (presets.getUserPresets().getNumPresets(), 0);
    EXPECT_EQ (listener.listChanges, 1);
    presets.removeListener (&listener);
}
