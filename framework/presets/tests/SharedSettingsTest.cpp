// The settings file that every instance of a product keeps open at once: two instances in one
// process, and a writer in another (a plain PropertiesFile, as another plug-in format or process
// writes it), on a real file under the run's private home.
#include "framework/presets/SharedSettings.h"
#include "framework/processor/tests/Eventually.h"
#include "framework/processor/tests/PrivateHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace
{
class SharedSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PrivateHomeEnvironment::scratchFolder().getChildFile ("shared settings");
        folder.deleteRecursively();
    }

    juce::PropertiesFile::Options options() const
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "Nembra Settings Test";
        o.filenameSuffix = ".settings";
        o.folderName = folder.getFullPathName();
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        o.millisecondsBeforeSaving = 3000;
        return o;
    }

    juce::File file() const { return folder.getChildFile ("Nembra Settings Test.settings"); }

    // One more instance's settings, opened (and so read) now.
    std::unique_ptr<ProductSettings> open() const
    {
        auto settings = std::make_unique<ProductSettings>();
        settings->setStorageParameters (options());
        EXPECT_NE (settings->getUserSettings(), nullptr);
        return settings;
    }

    // What is on disk now, as JUCE's own PropertiesFile reads it; an absent key reads "<none>".
    juce::String onDisk (const juce::String& key) const
    {
        juce::PropertiesFile reader (file(), options());
        return reader.containsKey (key) ? reader.getValue (key) : juce::String ("<none>");
    }

    // Another process's write, in JUCE's own form, whole.
    void writeElsewhere (const std::map<juce::String, juce::String>& values) const
    {
        folder.createDirectory();
        auto o = options();
        o.millisecondsBeforeSaving = -1;
        juce::PropertiesFile writer (file(), o);
        for (const auto& [key, value] : values)
            writer.setValue (key, value);
        ASSERT_TRUE (writer.save());
    }

    // Instance A opens the file as another process wrote it; instance B opens it too, changes it
    // as `changeInB` does and closes: A's view is stale from then on.
    std::unique_ptr<ProductSettings> openBeforeAnotherChanges (const std::map<juce::String, juce::String>& written,
                                                               const std::function<void (ProductSettings&)>& changeInB) const
    {
        writeElsewhere (written);
        auto a = open();
        changeInB (*open());
        return a;
    }

    juce::File folder;
};
} // namespace

// Each changes keys the other never touches, and the one closed last writes last: a whole copy
// (what each instance wrote before) lost the other's.
TEST_F (SharedSettingsTest, TwoInstancesChangingDifferentKeysKeepBothInEitherOrder)
{
    for (const bool firstClosesFirst : { true, false })
    {
        SCOPED_TRACE (firstClosesFirst ? "first closed first" : "second closed first");
        folder.deleteRecursively();
        writeElsewhere ({ { "initialized", "1" }, { "0", "-1" }, { "1", "-1" } });

        auto first = open();
        auto second = open();
        first->getUserSettings()->setValue ("0", 7);
        first->getUserSettings()->setValue ("Scale", 1.0);
        first->getUserSettings()->setValue ("defaultPreset", "/presets/Lead.xml");
        second->getUserSettings()->setValue ("1", 8);
        second->getUserSettings()->setValue ("Show Tooltips", true);
        second->getUserSettings()->setValue ("userPresetFolder", "/presets/mine");

        if (firstClosesFirst)
        {
            first.reset();
            second.reset();
        }
        else
        {
            second.reset();
            first.reset();
        }

        EXPECT_EQ (onDisk ("0"), "7");
        EXPECT_EQ (onDisk ("1"), "8");
        EXPECT_EQ (onDisk ("Scale"), "1.0");
        EXPECT_EQ (onDisk ("Show Tooltips"), "1");
        EXPECT_EQ (onDisk ("defaultPreset"), "/presets/Lead.xml");
        EXPECT_EQ (onDisk ("userPresetFolder"), "/presets/mine");
        EXPECT_EQ (onDisk ("initialized"), "1");
    }
}

// A reads, B changes K (or removes it) and closes, A changes something else and closes: K keeps
// what B left, however often A saves.
TEST_F (SharedSettingsTest, AKeyAnInstanceLeftAloneIsNeverWrittenBackStale)
{
    auto a = openBeforeAnotherChanges ({ { "Scale", "0.5" }, { "defaultPreset", "/presets/Old.xml" }, { "3", "12" } },
                                       [] (ProductSettings& b)
                                       {
                                           b.getUserSettings()->setValue ("Scale", 0.7);
                                           b.getUserSettings()->removeValue ("defaultPreset");
                                       });
    ASSERT_EQ (onDisk ("Scale"), "0.7");

    a->getUserSettings()->setValue ("3", 13);
    EXPECT_TRUE (a->saveIfNeeded());
    // A still reads its own copy; it changes no key it did not set.
    EXPECT_EQ (a->getUserSettings()->getValue ("Scale"), "0.5");
    a->getUserSettings()->setValue ("Show Tooltips", false);
    a.reset();

    EXPECT_EQ (onDisk ("Scale"), "0.7");
    EXPECT_EQ (onDisk ("defaultPreset"), "<none>");
    EXPECT_EQ (onDisk ("3"), "13");
    EXPECT_EQ (onDisk ("Show Tooltips"), "0");
}

// Another format or process writes the file whole between this instance's saves.
TEST_F (SharedSettingsTest, WhatAnotherProcessWroteMeanwhileStays)
{
    auto settings = open();
    settings->getUserSettings()->setValue ("Scale", 0.6);
    ASSERT_TRUE (settings->saveIfNeeded());

    writeElsewhere ({ { "Scale", "0.6" }, { "userPresetFolder", "/elsewhere" } });
    settings->getUserSettings()->setValue ("0", 74);
    ASSERT_TRUE (settings->saveIfNeeded());
    EXPECT_EQ (onDisk ("userPresetFolder"), "/elsewhere");
    EXPECT_EQ (onDisk ("0"), "74");

    // A key this instance changes again is written again, whoever wrote it between.
    writeElsewhere ({ { "Scale", "0.9" } });
    settings->getUserSettings()->setValue ("Scale", 0.8);
    settings.reset();
    EXPECT_EQ (onDisk ("Scale"), "0.8");
    EXPECT_EQ (onDisk ("0"), "74");
}

// What a first run fills in reaches the file only where the file still holds what this instance
// read there; a value another instance wrote meanwhile stays.
TEST_F (SharedSettingsTest, AValueSetUnlessChangedElsewhereYieldsToAnotherInstance)
{
    auto a = openBeforeAnotherChanges ({ { "2", "74" }, { "4", "9" } }, [] (ProductSettings& b)
                                       {
                                           b.getUserSettings()->setValue ("2", 5);
                                           b.getUserSettings()->setValue ("3", 6);
                                       });

    auto& file = *a->getUserSettings();
    file.setValueUnlessChangedElsewhere ("2", -1); // B changed it: stays 5
    file.setValueUnlessChangedElsewhere ("3", -1); // absent when A read it, B wrote it: stays 6
    file.setValueUnlessChangedElsewhere ("4", -1); // as A read it: reset
    file.setValueUnlessChangedElsewhere ("5", -1); // absent both times: filled in
    EXPECT_EQ (file.getIntValue ("4"), -1) << "read back at once";
    ASSERT_TRUE (a->saveIfNeeded());
    EXPECT_EQ (file.getIntValue ("2"), 5) << "after the save, what the file kept";
    a.reset();

    EXPECT_EQ (onDisk ("2"), "5");
    EXPECT_EQ (onDisk ("3"), "6");
    EXPECT_EQ (onDisk ("4"), "-1");
    EXPECT_EQ (onDisk ("5"), "-1");
}

// The file keeps JUCE's form: its own PropertiesFile reads what this one writes, and the other way.
TEST_F (SharedSettingsTest, TheFileIsJucesPropertiesXml)
{
    {
        auto settings = open();
        settings->getUserSettings()->setValue ("Scale", 0.75);
        settings->getUserSettings()->setValue ("defaultPreset", "/a & b/<c>.xml");
    }
    const auto xml = juce::parseXML (file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    int values = 0;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        EXPECT_TRUE (value->hasAttribute ("name") && value->hasAttribute ("val"));
        ++values;
    }
    EXPECT_EQ (values, 2);
    EXPECT_EQ (onDisk ("defaultPreset"), "/a & b/<c>.xml");
    EXPECT_EQ (open()->getUserSettings()->getDoubleValue ("Scale"), 0.75);
}

// A change is saved by itself once the delay has passed, with the message loop running, and
// merged like any other save.
TEST_F (SharedSettingsTest, AChangeIsSavedAfterTheDelayWithoutUndoingAnother)
{
    auto settings = open();
    writeElsewhere ({ { "userPresetFolder", "/elsewhere" } });
    settings->getUserSettings()->setValue ("Scale", 0.9);
    EXPECT_EQ (onDisk ("Scale"), "<none>") << "saved at once, not after the delay";

    // Waits for the save itself; the limit only keeps a broken build from hanging.
    EXPECT_TRUE (nembra_test::eventually ([this] (nembra_test::Look& look)
    {
        look.equal (onDisk ("Scale"), juce::String ("0.9")) << "Scale on disk";
        look.equal (onDisk ("userPresetFolder"), juce::String ("/elsewhere")) << "userPresetFolder on disk";
    }, 60000, 100));
}

// Reading again takes what another instance saved since for the keys asked, and only those; this
// instance's own changes still waiting for their save (a value, a removal) stay and are saved.
TEST_F (SharedSettingsTest, ReadingAgainTakesAnotherInstancesSaveAndKeepsChangesNotSavedYet)
{
    auto a = openBeforeAnotherChanges ({ { "Scale", "0.5" }, { "userPresetFolder", "/old" }, { "Show Tooltips", "0" },
                                         { "defaultPreset", "/presets/Old.xml" }, { "3", "12" } },
                                       [] (ProductSettings& b)
                                       {
                                           b.getUserSettings()->setValue ("Scale", 1.0);
                                           b.getUserSettings()->setValue ("userPresetFolder", "/new");
                                           b.getUserSettings()->setValue ("Show Tooltips", false);
                                           b.getUserSettings()->setValue ("defaultPreset", "/presets/B.xml");
                                           b.getUserSettings()->setValue ("3", 13);
                                       });
    // This instance's own changes, not saved yet when it reads again.
    auto& file = *a->getUserSettings();
    file.setValue ("Show Tooltips", true);
    file.removeValue ("defaultPreset");

    file.readAgain ({ "Scale", "userPresetFolder", "Show Tooltips", "defaultPreset" });
    EXPECT_EQ (file.getValue ("Scale"), "1.0");
    EXPECT_EQ (file.getValue ("userPresetFolder"), "/new");
    EXPECT_TRUE (file.getBoolValue ("Show Tooltips")) << "this instance's change, not saved yet";
    EXPECT_FALSE (file.containsKey ("defaultPreset")) << "this instance's removal, not saved yet";
    EXPECT_EQ (file.getValue ("3"), "12") << "not asked for";

    a.reset();
    EXPECT_EQ (onDisk ("Scale"), "1.0");
    EXPECT_EQ (onDisk ("userPresetFolder"), "/new");
    EXPECT_EQ (onDisk ("Show Tooltips"), "1");
    EXPECT_EQ (onDisk ("defaultPreset"), "<none>");
    EXPECT_EQ (onDisk ("3"), "13");
}

// A value set unless changed elsewhere, read again before its save: it stays while the file still
// holds what this instance read, and yields once another instance has saved the key. Changed
// again by a plain setValue it is this instance's own change, which the file takes whatever
// another instance saved meanwhile.
TEST_F (SharedSettingsTest, AValueSetUnlessChangedElsewhereYieldsWhenReadAgainAndAPlainChangeOfItDoesNot)
{
    writeElsewhere ({ { "Scale", "0" }, { "4", "9" } });
    auto a = open();
    auto& file = *a->getUserSettings();
    file.setValueUnlessChangedElsewhere ("Scale", 0.5);
    file.setValueUnlessChangedElsewhere ("4", -1);
    file.readAgain ({ "Scale", "4" });
    EXPECT_EQ (file.getValue ("Scale"), "0.5") << "nobody saved it meanwhile";

    {
        auto b = open();
        b->getUserSettings()->setValue ("Scale", 1.0);
        b->getUserSettings()->setValue ("4", 5);
    }
    file.readAgain ({ "Scale" });
    EXPECT_EQ (file.getValue ("Scale"), "1.0");

    file.setValue ("4", 7);
    ASSERT_TRUE (a->saveIfNeeded());
    EXPECT_EQ (onDisk ("Scale"), "1.0");
    EXPECT_EQ (onDisk ("4"), "7");
}
