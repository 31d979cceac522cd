// Nembra Delay's editor as a DAW shows it: opened from the built bundle in a window of its own,
// resized by the host, grabbed from the X server.
#include "framework/controls/tests/SamePixels.h"
#include "tests/editor/EditorHostFixture.h"

#include <cmath>
#include <map>
#include <thread>

namespace
{
class DelayEditorThroughHost : public EditorThroughHost
{
protected:
    DelayEditorThroughHost() : EditorThroughHost ("Nembra Delay") {}
};

TEST_F (DelayEditorThroughHost, FirstOpenWithoutSettingsIs600By310)
{
    expectFirstOpenAtHalfScale ("delay-100.png");
}

TEST_F (DelayEditorThroughHost, TwoHundredPercentIsStoredOnCloseAndReopens)
{
    expectTwoHundredPercentStoredAndReopened ("delay-200.png");
}

TEST_F (DelayEditorThroughHost, HostResizingKeepsTheRatioAndTheLimits)
{
    open();
    struct Case
    {
        int requestedWidth, requestedHeight;
        int expectedWidth; // the height follows at 1200:620
    };
    const Case cases[] = {
        { 2000, 1500, 1200 }, // beyond the largest
        { 300, 100, 480 },    // below the smallest
        { 900, 200, 480 },    // too flat: the smallest height decides
        { 1300, 400, 774 },   // too wide: the height decides
        { 800, 800, 800 },    // too tall: the width decides
        { 1000, 517, 1000 },
        { 600, 310, 600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.requestedWidth) + " x " + juce::String (c.requestedHeight));
        editor->setSize (c.requestedWidth, c.requestedHeight);
        const auto size = editor->bounds();
        EXPECT_NEAR (size.getWidth(), c.expectedWidth, 1);
        EXPECT_NEAR (size.getHeight(), size.getWidth() * 620.0 / 1200.0, 1.0) << "ratio lost: " << size.toString();
        EXPECT_GE (size.getWidth(), 480);
        EXPECT_LE (size.getWidth(), 1200);
        EXPECT_GE (size.getHeight(), 248);
        EXPECT_LE (size.getHeight(), 620);

        // The plug-in's own window follows, and lays itself out at the new scale.
        EXPECT_TRUE (TestHost::grabUntil (*editor, [&size] (const juce::Image& shown, nembra_test::Look& look)
        {
            look.equal (shown.getBounds(), size.withZeroOrigin()) << "the grab's size";
            const auto band = bandPoint (size.getWidth() / 1200.0);
            look.equal (shown.getPixelAt (band.x, band.y), juce::Colour (0xff1b0e15u)) << "band at " << band.toString();
        }));
    }
}

// The Sync toggle as the editor shows it: base bounds (591, 431, 18, 18), at the grab's scale.
juce::Image syncToggleIn (const juce::Image& image)
{
    return TestHost::editorRegion (image, { 591.0, 431.0, 18.0, 18.0 });
}

// A change of Sync that comes from anywhere but the user's click on the toggle (a restored state, a
// host edit) converts nothing: Time and SyncTime stay as they came. The editor is open, so the
// change reaches its toggle, at once on the message thread or at the toggle's next tick from
// another; each check waits until the toggle shows the new state.
class DelayEditorSyncThroughHost : public DelayEditorThroughHost
{
protected:
    // The toggle as the plug-in has painted the window at its size now.
    juce::Image paintedSyncToggle()
    {
        const auto size = editor->bounds();
        juce::Image shown;
        EXPECT_TRUE (TestHost::grabUntil (*editor, [&] (const juce::Image& image, nembra_test::Look& look)
                                          { paintedAt (image, size.getWidth(), size.getHeight(), look); }, &shown));
        return syncToggleIn (shown);
    }

    // Grabs until the toggle shows something other than it did before and, on that same look, every
    // expectation of `holds` is met: a conversion the change set off has happened by then.
    ::testing::AssertionResult toggleChangedFrom (const juce::Image& before, const std::function<void (nembra_test::Look&)>& holds)
    {
        const auto size = editor->bounds();
        return TestHost::grabUntil (*editor, [&] (const juce::Image& shown, nembra_test::Look& look)
        {
            paintedAt (shown, size.getWidth(), size.getHeight(), look);
            look.that (! controls_test::samePixels (syncToggleIn (shown), before)) << "the toggle shows the new Sync";
            holds (look);
        });
    }

    // This instance's own chunk with these values in it.
    juce::MemoryBlock chunkWith (const std::map<juce::String, double>& values)
    {
        const auto chunk = plugin->pluginChunk();
        auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        if (xml == nullptr)
            return {};
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (const auto found = values.find (param->getStringAttribute ("id")); found != values.end())
                param->setAttribute ("value", found->second);
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*xml, changed);
        return changed;
    }

    // A block processed on a thread of its own, as a DAW's audio thread: the host's edits and the
    // MIDI arrive there.
    void processOnAnAudioThread (const juce::MidiBuffer& midi = {})
    {
        std::thread audio ([this, &midi] { processSilence (midi); });
        audio.join();
    }
};

TEST_F (DelayEditorSyncThroughHost, AStateRestoredWithTheEditorOpenKeepsItsTimeAndDivision)
{
    struct Case
    {
        const char* what;
        bool syncBefore;
        std::map<juce::String, double> saved; // SyncTime "[15] 1/2" is 1000 ms at 120 bpm, Time 250 ms "[7] 1/8"
        bool fromAWorkerThread;
        double playsSeconds;
    };
    const Case cases[] = {
        { "Sync off, Time 300 ms, from the message thread", true, { { "Sync", 0.0 }, { "Time", 300.0 }, { "SyncTIME", 15.0 } }, false, 0.3 },
        { "Sync off, Time 300 ms, from a worker thread", true, { { "Sync", 0.0 }, { "Time", 300.0 }, { "SyncTIME", 15.0 } }, true, 0.3 },
        { "Sync on, 1/2, from the message thread", false, { { "Sync", 1.0 }, { "Time", 250.0 }, { "SyncTIME", 15.0 } }, false, 1.0 },
        { "Sync on, 1/2, from a worker thread", false, { { "Sync", 1.0 }, { "Time", 250.0 }, { "SyncTIME", 15.0 } }, true, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (load());
        // Echoes alone, each once, so that where one starts shows the time played.
        auto values = c.saved;
        values["Mix"] = 100.0;
        values["Feedback"] = 0.0;
        const auto saved = chunkWith (values);
        ASSERT_FALSE (saved.isEmpty());
        plugin->setNormalised (param ("Sync"), c.syncBefore ? 1.0f : 0.0f);
        processSilence();

        open();
        const auto before = paintedSyncToggle();
        if (c.fromAWorkerThread)
        {
            bool taken = false;
            std::thread worker ([&] { taken = plugin->setPluginChunkOnThisThread (saved); });
            worker.join();
            ASSERT_TRUE (taken);
        }
        else
        {
            plugin->setPluginChunk (saved);
        }
        EXPECT_TRUE (toggleChangedFrom (before, [&] (nembra_test::Look& look)
        {
            const auto held = chunkValues();
            for (const auto& [id, value] : values)
                look.that (held.count (id) == 1 && std::abs (held.at (id) - value) <= 1.0e-6)
                    << id << " " << (held.count (id) == 1 ? held.at (id) : std::nan ("")) << ", saved " << value;
        }));

        // The tape glides to the new time within two seconds; then an impulse.
        constexpr double rate = 44100.0;
        TestHost::renderSilence (*plugin, (int) (2.0 * rate), 512);
        const auto expected = (int) std::lround (c.playsSeconds * rate);
        const auto output = plugin->render (TestHost::stereoImpulse (expected + (int) rate / 2, 0), 512);
        EXPECT_NEAR ((double) TestHost::onsetOfEcho (output), (double) expected, rate * 0.0005) << "plays " << TestHost::onsetOfEcho (output) / rate << " s";
        editor.reset();
    }
}

// Host automation (through the edit controller on the message thread, and into the next block on
// the audio thread) and a controller learnt to Sync (in a block on the audio thread), with the
// editor open and closed.
TEST_F (DelayEditorSyncThroughHost, SyncMovedByTheHostOrALearntControllerConvertsNothing)
{
    constexpr int controller = 20;
    struct Case
    {
        const char* what;
        bool learnt, editorOpen;
    };
    const Case cases[] = {
        { "host automation, editor open", false, true },
        { "host automation, editor closed", false, false },
        { "learnt controller, editor open", true, true },
        { "learnt controller, editor closed", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor.reset();
        if (c.learnt)
            reloadWithLearnt ({ { 6, controller } }); // Sync's slot
        else
            ASSERT_TRUE (load());
        // Time 300 ms would be "[8] 1/4 T" at 120 bpm, SyncTime "[15] 1/2" 1000 ms.
        setTyped ("Time", "300");
        plugin->setNormalised (param ("SyncTIME"), 15.0f / 33.0f);
        processSilence();
        if (c.editorOpen)
            open();

        for (const float sync : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (sync == 0.0f ? "Sync off" : "Sync on");
            const auto before = c.editorOpen ? paintedSyncToggle() : juce::Image();
            juce::MidiBuffer midi;
            if (c.learnt)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, sync == 0.0f ? 0 : 127), 10);
            else
                plugin->setNormalised (param ("Sync"), sync);
            processOnAnAudioThread (midi);
            const auto nothingConverted = [&] (nembra_test::Look& look)
            {
                const auto values = chunkValues();
                look.equal (values.at ("Sync"), (double) sync) << "the plug-in holds Sync";
                look.near (values.at ("Time"), 300.0, 1.0e-3) << "the plug-in holds Time";
                look.equal (values.at ("SyncTIME"), 15.0) << "the plug-in holds SyncTime";
                look.equal (textNow ("Time"), juce::String ("300")) << "the host's copy of Time";
                look.equal (textNow ("SyncTIME"), juce::String ("[15] 1/2")) << "the host's copy of SyncTime";
            };
            if (c.editorOpen)
                EXPECT_TRUE (toggleChangedFrom (before, nothingConverted));
            else
                EXPECT_TRUE (nembra_test::eventually (nothingConverted));
        }
    }
    editor.reset();
}
} // namespace
