// The settings file every instance of a product shares, as a DAW meets it: two instances of one
// built bundle loaded at once through the VST3 host (one private HOME, so one settings file), each
// changing keys the other leaves alone, closed in either order. What counts is the file on disk
// afterwards, not what a parameter did.
#include "tests/host/ProductChecks.h"

namespace
{
struct ClosingOrder
{
    const char* what;
    bool firstClosesFirst;
};
constexpr ClosingOrder closingOrders[] = { { "first closed first", true }, { "second closed first", false } };

class EverySettingsFile : public ::testing::TestWithParam<TestHost::Bundle>
{
protected:
    const juce::String& productName() const { return GetParam().productName; }

    std::unique_ptr<TestHost::Plugin> loadPrepared() const
    {
        auto plugin = TestHost::loadOrFail (GetParam().bundle);
        if (plugin != nullptr)
            plugin->prepare (44100.0, 256);
        return plugin;
    }

    // A controller message in a block of silence: an armed slot learns it.
    static void sendController (TestHost::Plugin& plugin, int controller)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 100), 10);
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        plugin.process (audio, midi);
    }

    static void close (std::unique_ptr<TestHost::Plugin>& first, std::unique_ptr<TestHost::Plugin>& second,
                       const ClosingOrder& order)
    {
        if (order.firstClosesFirst)
            first.reset();
        second.reset();
        first.reset();
    }

    juce::String onDisk (const juce::String& key) const
    {
        return TestHost::settingOnDisk (productName(), key).value_or ("<none>");
    }
};

// The host cannot right-click the plug-in's control to arm a slot: each instance reads its slot
// armed (-2) from the file, which changes on disk between the two loads, and a real controller
// message through process teaches it. The first also reads slot 1 learnt to 5 in an earlier session:
// closed after the second, it must not write that 5 back over the second's 8.
TEST_P (EverySettingsFile, TwoInstancesLearningDifferentSlotsKeepBothClosedInEitherOrder)
{
    for (const auto& order : closingOrders)
    {
        SCOPED_TRACE (order.what);
        TestHost::forgetSettings (productName());
        ASSERT_TRUE (TestHost::replaceSettings (productName(), { { "initialized", "1" }, { "0", "-2" }, { "1", "5" } }));
        auto first = loadPrepared();
        ASSERT_TRUE (TestHost::replaceSettings (productName(), { { "initialized", "1" }, { "0", "-1" }, { "1", "-2" } }));
        auto second = loadPrepared();
        ASSERT_TRUE (first != nullptr && second != nullptr);

        sendController (*first, 7);
        sendController (*second, 8);
        close (first, second, order);

        EXPECT_EQ (onDisk ("0"), "7") << "what the first instance learnt";
        EXPECT_EQ (onDisk ("1"), "8") << "what the second instance learnt";
        EXPECT_EQ (onDisk ("initialized"), "1");
    }
}

// "Scale" is written when an editor closes, by its instance alone; another instance beside it,
// which never read "Scale", learns a slot. Either closing last kept only its own copy.
TEST_P (EverySettingsFile, AnEditorsScaleAndAnotherInstancesLearntSlotKeepBoth)
{
    NEMBRA_NEEDS_X_DISPLAY();

    for (const auto& order : closingOrders)
    {
        SCOPED_TRACE (order.what);
        TestHost::forgetSettings (productName());
        ASSERT_TRUE (TestHost::replaceSettings (productName(), { { "initialized", "1" }, { "1", "-2" } }));
        auto second = loadPrepared();
        ASSERT_TRUE (TestHost::replaceSettings (productName(), { { "initialized", "1" } }));
        auto first = loadPrepared();
        ASSERT_TRUE (first != nullptr && second != nullptr);

        {
            // A first editor (no "Scale" yet) opens at half scale and stores it when it closes.
            auto editor = first->openEditor();
            ASSERT_NE (editor, nullptr);
            editor->pump (100);
        }
        sendController (*second, 8);
        close (first, second, order);

        EXPECT_EQ (onDisk ("Scale").getDoubleValue(), 0.5) << "\"Scale\" is " << onDisk ("Scale");
        EXPECT_EQ (onDisk ("1"), "8");
    }
}

// The size a user chose in one track's editor is the size every editor opens at next, and an
// editor opened and closed untouched stores no size of its own over it. Track 1's editor is set to
// 200 % and closed; track 2 (loaded before that) has its editor opened after the file holds 1.0,
// or open already since before, and closed untouched; a third instance then opens at 200 %.
TEST_P (EverySettingsFile, AnUntouchedEditorKeepsTheSizeAnotherInstancesUserChose)
{
    NEMBRA_NEEDS_X_DISPLAY();

    struct Road
    {
        const char* what;
        bool secondOpenBefore;
    };
    const Road roads[] = { { "track 2's editor opened after the save", false },
                           { "track 2's editor open since before", true } };
    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.what);
        TestHost::forgetSettings (productName());
        auto first = loadPrepared();
        auto second = loadPrepared();
        ASSERT_TRUE (first != nullptr && second != nullptr);

        std::unique_ptr<TestHost::HostedEditor> secondEditor;
        if (road.secondOpenBefore)
        {
            secondEditor = second->openEditor();
            ASSERT_NE (secondEditor, nullptr);
            EXPECT_EQ (secondEditor->bounds().getWidth(), 600);
        }

        {
            auto editor = first->openEditor();
            ASSERT_NE (editor, nullptr);
            editor->setSize (1200, 620);
            ASSERT_EQ (editor->bounds().getWidth(), 1200);
        }
        if (road.secondOpenBefore)
        {
            // Unloading saves at once. (With another editor of the bundle open, the plug-in's
            // timers wait here for as long as it stays open, and the delayed save with them.)
            first.reset();
            ASSERT_EQ (onDisk ("Scale"), "1.0");
        }
        else
        {
            // The settings file's own delayed save.
            ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
                                                  { look.equal (onDisk ("Scale"), juce::String ("1.0")) << "\"Scale\" in the file"; },
                                                  60000));
        }

        if (! road.secondOpenBefore)
        {
            secondEditor = second->openEditor();
            ASSERT_NE (secondEditor, nullptr);
            EXPECT_EQ (secondEditor->bounds().getWidth(), 1200) << "the size the other track's user chose";
            EXPECT_EQ (secondEditor->bounds().getHeight(), 620);
        }
        secondEditor->pump (100);
        secondEditor.reset();
        // Unloading saves at once what is still to be saved.
        second.reset();
        first.reset();
        EXPECT_EQ (onDisk ("Scale"), "1.0");

        auto third = loadPrepared();
        ASSERT_NE (third, nullptr);
        auto editor = third->openEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->bounds().getWidth(), 1200);
        EXPECT_EQ (editor->bounds().getHeight(), 620);
    }
}

INSTANTIATE_TEST_SUITE_P (Built, EverySettingsFile, ::testing::ValuesIn (TestHost::builtBundles()), TestHost::testNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (EverySettingsFile);
} // namespace
