// The reliability battery's editor cases: whatever editor the bundle has, opened, closed, resized
// and destroyed while audio and automation run. The process brings its own X display when the
// test command has none (VirtualDisplay.cpp).
#include "tests/battery/Battery.h"

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

using namespace Battery;

namespace
{
// Adds nothing to Case; it gives the editor cases a suite of their own, which the instantiation at
// the end runs once for each built bundle.
class EveryEditor : public Case
{
};

// A bare X server answers some of JUCE's requests with errors; Xlib's default handler would exit.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// Audio with automation from the audio thread and a second thread, and learnt controllers, for as
// long as the message thread is busy with the editor.
class BusyHost
{
public:
    // Both threads start as soon as the object is built and run until finish() sets stop. Each
    // thread decrements running as it leaves its loop, and finish() waits on that count, so
    // running's initial 2 must match the number of threads started here.
    explicit BusyHost (Rig& rigToUse) : rig (rigToUse)
    {
        // Each pass randomises every parameter and sends a controller change for each learnt slot
        // with a 1-in-4 chance. It then processes 256 samples of noise, counts the block and
        // sleeps 2 ms, so the audio thread paces itself rather than spinning.
        audio = std::thread ([this]
        {
            // Fixed seeds give the same sequence of parameter values and noise on every run; only
            // the interleaving with the other threads varies.
            juce::Random random (101);
            SignalSource noise (Signal::noise, 48000.0, 102);
            juce::AudioBuffer<float> block (rig.channels(), 256);
            juce::MidiBuffer midi;
            // Reserves room up front, so adding events inside the loop need not grow the buffer on
            // this thread.
            midi.ensureSize (4096);
            while (! stop.load())
            {
                rig.setAllRandom (random);
                midi.clear();
                // The slot count is bounded both by how many parameters are learnable and by
                // maxLearntSlots. Slot n sends controller firstLearntController + n with a value
                // from 0 to 127, at a sample offset from 0 to 255 inside the 256-sample block.
                for (int slot = 0; slot < (int) rig.learnable().size() && slot < maxLearntSlots; ++slot)
                    if (random.nextInt (4) == 0)
                        midi.addEvent (juce::MidiMessage::controllerEvent (1, firstLearntController + slot, random.nextInt (128)),
                                       random.nextInt (256));
                noise.fill (block, rig.channels(), 256);
                rig.process (block, 256, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            // Tells finish() this thread has left its loop; after this the thread touches no more
            // of the rig.
            --running;
        });
        // Randomises every parameter about once a millisecond, so these edits race the audio
        // thread's own edits of the same parameters.
        automation = std::thread ([this]
        {
            juce::Random random (103);
            while (! stop.load())
            {
                rig.setAllRandom (random);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            --running;
        });
    }

    // The threads end; the message loop keeps turning meanwhile.
    void finish()
    {
        // Setting stop first lets both loops end. The wait pumps the message loop in 5-unit slices
        // instead of blocking in join, so messages keep being handled while the threads finish
        // their last pass.
        stop = true;
        while (running.load() > 0)
            TestHost::pumpMessages (5);
        // Calling finish() a second time, as the destructor does after an explicit call, finds
        // running already at 0 and neither thread joinable, so nothing happens twice.
        for (auto* thread : { &audio, &automation })
            if (thread->joinable())
                thread->join();
    }

    // Stops and joins the threads even when a test leaves early through a failed ASSERT, so no
    // thread outlives the rig it refers to.
    ~BusyHost() { finish(); }
    juce::int64 blocksSeen() const { return blocks.load(); }

private:
    // Shared by both threads and the test; the rig must outlive this object, which the tests
    // ensure by declaring it first or destroying it afterwards.
    Rig& rig;
    std::atomic<bool> stop { false };
    std::atomic<int> running { 2 };
    // Written only by the audio thread; blocksSeen() reads it after finish(), when the count is
    // final.
    std::atomic<juce::int64> blocks { 0 };
    std::thread audio, automation;
};
} // namespace

TEST_P (EveryEditor, OpensAndClosesTwentyTimesWhileAudioAndAutomationRun)
{
    caseIs (12, "Editor: open and close 20 times while audio and automation run");
    // Every editor case needs an X display. Failing here stops the case before any editor is
    // opened.
    ASSERT_TRUE (TestHost::Session::hasDisplay()) << "no X display, and no Xvfb to start one";
    learnEverySlotOf (GetParam());
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    ASSERT_TRUE (rig.instance().hasEditor());
    // Prepared once before BusyHost starts, so the audio thread processes from its first block.
    rig.prepare (48000.0, 256);

    int opened = 0;
    juce::Rectangle<int> size;
    juce::int64 blocks = 0;
    {
        // Scoped in a block so the threads are stopped and joined before the stats are checked
        // below.
        BusyHost busy (rig);
        for (int round = 0; round < 20; ++round)
        {
            // The editor lives for one loop iteration, so each round opens it and closes it at the
            // end of the body while the audio and automation threads keep running.
            auto editor = rig.plugin().openEditor();
            // Set again after every open, so ignoreXError is the handler in effect while this
            // editor pumps and closes, whatever handler was installed before it.
            XSetErrorHandler (ignoreXError);
            EXPECT_NE (editor, nullptr) << "round " << round << ": the plug-in has an editor, but none opened";
            // A failed open is counted by the expectation and skipped, so the remaining rounds
            // still run.
            if (editor == nullptr)
                continue;
            ++opened;
            // Holds the bounds of the last editor that opened; only this value goes into the
            // figure.
            size = editor->bounds();
            EXPECT_GT (size.getWidth(), 0);
            EXPECT_GT (size.getHeight(), 0);
            // Lets the open editor handle messages while audio and automation run, before it is
            // closed at the end of the iteration.
            editor->pump (100);
        }
        // Joins the threads before reading the block count, so blocks is final.
        busy.finish();
        blocks = busy.blocksSeen();
    }
    EXPECT_TRUE (rig.stats.clean()) << rig.stats.describe();
    // The audio thread sleeps 2 ms per block, so twenty rounds of pumping should see well over 20
    // blocks; fewer means processing stalled while an editor was up.
    EXPECT_GT (blocks, 20) << "audio did not run beside the editor";
    figure (format ("%d of 20 opened (%dx%d) beside %lld blocks of automated audio; ", opened, size.getWidth(),
                    size.getHeight(), (long long) blocks)
            + realtime (rig));
}

TEST_P (EveryEditor, ResizesThroughItsLimits)
{
    caseIs (13, "Editor: resized through its limits");
    ASSERT_TRUE (TestHost::Session::hasDisplay()) << "no X display, and no Xvfb to start one";
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    rig.prepare (48000.0, 256);
    // Audio and automation run for the whole resize sequence and are stopped only after the editor
    // is gone.
    BusyHost busy (rig);

    auto editor = rig.plugin().openEditor();
    XSetErrorHandler (ignoreXError);
    ASSERT_NE (editor, nullptr);
    // The relative requests below are computed from the size the editor opened at.
    const auto initial = editor->bounds();

    struct Request
    {
        const char* what;
        int width, height;
    };
    // Order matters. The first two results stand for the editor's smallest and largest size, and
    // the last must bring back the opening size. For an editor opened at 800x600, the requests are
    // 400x300 for half, 800x200 for wide, 266x600 for tall and 1600x1200 for double.
    const Request requests[] = {
        { "1x1", 1, 1 },
        { "4000x3000", 4000, 3000 },
        { "100x50", 100, 50 },
        { "half", initial.getWidth() / 2, initial.getHeight() / 2 },
        { "wide", initial.getWidth(), initial.getHeight() / 3 },
        { "tall", initial.getWidth() / 3, initial.getHeight() },
        { "double", initial.getWidth() * 2, initial.getHeight() * 2 },
        { "as opened", initial.getWidth(), initial.getHeight() },
    };

    std::vector<juce::Rectangle<int>> results;
    for (const auto& request : requests)
    {
        SCOPED_TRACE (request.what);
        editor->setSize (request.width, request.height);
        const auto bounds = editor->bounds();
        results.push_back (bounds);
        EXPECT_GT (bounds.getWidth(), 0);
        EXPECT_GT (bounds.getHeight(), 0);
        // Whatever limits the editor applies, it must never grow beyond the largest size that was
        // asked for.
        EXPECT_LE (bounds.getWidth(), 4000);
        EXPECT_LE (bounds.getHeight(), 3000);
    }
    // Relies on the request order. results[0] answers the 1x1 request and results[1] the 4000x3000
    // request, so every other result must fall between these clamped extremes.
    const auto smallest = results[0], largest = results[1];
    for (size_t r = 0; r < results.size(); ++r)
    {
        SCOPED_TRACE (requests[r].what);
        EXPECT_GE (results[r].getWidth(), smallest.getWidth());
        EXPECT_GE (results[r].getHeight(), smallest.getHeight());
        EXPECT_LE (results[r].getWidth(), largest.getWidth());
        EXPECT_LE (results[r].getHeight(), largest.getHeight());
    }
    // The last request is the opening size, so the editor must return to it exactly after all the
    // clamping.
    EXPECT_EQ (results.back().getWidth(), initial.getWidth());
    EXPECT_EQ (results.back().getHeight(), initial.getHeight());
    editor->pump (100);
    // Closes the editor while BusyHost's threads are still processing, then stops them.
    editor.reset();
    busy.finish();
    EXPECT_TRUE (rig.stats.clean()) << rig.stats.describe();
    figure (format ("opened %dx%d; asked 1x1: %dx%d; asked 4000x3000: %dx%d; back to %dx%d", initial.getWidth(),
                    initial.getHeight(), smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight(),
                    results.back().getWidth(), results.back().getHeight()));
}

TEST_P (EveryEditor, DestroyedWithItsEditorOpen)
{
    caseIs (14, "Editor: plug-in destroyed with its editor open");
    ASSERT_TRUE (TestHost::Session::hasDisplay()) << "no X display, and no Xvfb to start one";
    learnEverySlotOf (GetParam());
    // Counts only the rounds that reached the end; a failed ASSERT leaves the loop early.
    int rounds = 0;
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (format ("round %d", round));
        // Kept on the heap so that BusyHost, view and rig can be destroyed one after another in
        // the order this case needs.
        auto rig = std::make_unique<Rig> (GetParam());
        ASSERT_TRUE (rig->loaded());
        rig->prepare (48000.0, 256);
        // Started before the view exists, so the view is created and painted while audio and
        // automation run.
        auto busy = std::make_unique<BusyHost> (*rig);

        // As a DAW closing a project: the view is up and painting, audio stops, and view and
        // plug-in go at once, with no message handled in between.
        std::unique_ptr<juce::AudioProcessorEditor> view (rig->instance().createEditorIfNeeded());
        // The editor comes straight from the instance and is owned here, not by the rig's
        // openEditor, so this test alone decides when it is deleted.
        ASSERT_NE (view, nullptr);
        view->setTopLeftPosition (0, 0);
        view->addToDesktop (0);
        view->setVisible (true);
        // Each round shows the view longer (150, 200, 250, 300, then 350), so destruction lands at
        // a different point of its painting.
        TestHost::pumpMessages (150 + 50 * round);
        XSetErrorHandler (ignoreXError);
        // Audio stops first; the stats are then checked while the plug-in still exists.
        busy->finish();
        EXPECT_TRUE (rig->stats.clean()) << rig->stats.describe();
        // The threads hold a reference to the rig, so BusyHost has to go before the rig. Its
        // destructor's second finish() does nothing.
        busy.reset();
        view.reset();
        rig.reset();
        // Delivers any messages the destroyed view or plug-in left queued, which must find nothing
        // that refers to either.
        TestHost::pumpMessages (50);
        XSetErrorHandler (ignoreXError);
        ++rounds;
    }
    figure (format ("%d rounds: audio stopped, then view and plug-in destroyed back to back", rounds));
}

// A DAW that restores projects on a worker thread, straight into the plug-in's component, while
// the user opens and closes the editor (whose preset menu shows the current preset) and audio and
// automation run. Each state names a preset of its own.
TEST_P (EveryEditor, StateSetFromABackgroundThreadWhileTheEditorOpensAndCloses)
{
    caseIs (19, "Editor: state set from a worker thread while it opens and closes");
    ASSERT_TRUE (TestHost::Session::hasDisplay()) << "no X display, and no Xvfb to start one";
    Rig rig (GetParam());
    ASSERT_TRUE (rig.loaded());
    rig.prepare (48000.0, 256);

    juce::Random random (111);
    juce::AudioBuffer<float> block (rig.channels(), 256);
    std::vector<juce::MemoryBlock> chunks;
    // Builds six states. Each comes from random parameters pushed through a block, and its XML
    // gets a distinct presetName, so an editor showing the preset sees a new name on every set.
    for (int k = 0; k < 6; ++k)
    {
        rig.setAllRandom (random);
        block.clear();
        rig.process (block, 256);
        const auto own = rig.plugin().pluginChunk();
        auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
        // The chunk must parse back as binary XML, because the preset name is written into that
        // XML.
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("presetName", "/presets/Worker " + juce::String (k) + ".xml");
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        chunks.push_back (chunk);
    }

    // editorsDone tells the worker to stop cycling; lastSetDone tells this thread that the
    // worker's final set has returned.
    std::atomic<bool> editorsDone { false }, lastSetDone { false };
    std::atomic<int> sets { 0 }, refused { 0 };
    std::thread worker ([&]
    {
        // Cycles through the six chunks for as long as editors open and close. A set that returns
        // false counts as refused.
        for (size_t i = 0; ! editorsDone.load(); ++i)
        {
            refused += rig.plugin().setPluginChunkOnThisThread (chunks[i % chunks.size()]) ? 0 : 1;
            ++sets;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // The worker's last set is always chunks.back(), whatever index the loop stopped at, so
        // the final state can be checked against it.
        refused += rig.plugin().setPluginChunkOnThisThread (chunks.back()) ? 0 : 1;
        ++sets;
        lastSetDone = true;
    });

    int opened = 0;
    juce::int64 blocks = 0;
    {
        BusyHost busy (rig);
        // Twelve open-and-close rounds while the worker, audio and automation threads all run.
        for (int round = 0; round < 12; ++round)
        {
            auto editor = rig.plugin().openEditor();
            XSetErrorHandler (ignoreXError);
            EXPECT_NE (editor, nullptr) << "round " << round;
            if (editor == nullptr)
                continue;
            ++opened;
            editor->pump (60);
        }
        busy.finish();
        blocks = busy.blocksSeen();
    }
    // Host edits still queued go to the plug-in now, before the last state.
    [[maybe_unused]] const auto flushed = rig.plugin().getState();
    // Told to stop only after the flush, so no queued host edit lands after the last state.
    editorsDone = true;
    // Keeps the message loop turning while the last set completes, rather than blocking in join.
    while (! lastSetDone.load())
        TestHost::pumpMessages (5);
    worker.join();

    // The current preset reaches the editor on the message thread: an editor opened now shows it
    // and must survive it.
    {
        // A last editor opened after the final state; it must show that state's preset and survive
        // it.
        auto editor = rig.plugin().openEditor();
        XSetErrorHandler (ignoreXError);
        ASSERT_NE (editor, nullptr);
        editor->pump (100);
    }

    EXPECT_EQ (refused.load(), 0) << "the component refused a state";
    // At least as many sets as editor rounds shows the worker overlapped the editors rather than
    // running before or after them.
    EXPECT_GT (sets.load(), opened) << "the worker thread did not run beside the editor";
    EXPECT_GT (blocks, 12) << "audio did not run beside the editor";
    EXPECT_TRUE (rig.stats.clean()) << rig.stats.describe();
    const auto final = rig.stateValues();
    // The expected values are those inside the last chunk the worker set, presetName included.
    const auto expected = Rig::valuesOf (chunks.back());
    EXPECT_TRUE (final == expected) << final.differenceTo (expected);
    figure (format ("%d sets from a worker thread while the editor opened %d of 12 times beside %lld blocks of automated "
                    "audio; final state %s; ",
                    sets.load(), opened, (long long) blocks, final == expected ? "exact" : "WRONG")
            + realtime (rig));
}

// One instance of the suite per built bundle, named by testNameOf.
INSTANTIATE_TEST_SUITE_P (Built, EveryEditor, ::testing::ValuesIn (TestHost::builtBundles()), TestHost::testNameOf);
// Lets the binary pass when no bundle was built and the suite has no instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST (EveryEditor);
