// The delay editor's behaviour in process: the GUI-size menu and its results, the stored scale and
// tooltip settings, the timer's meter feed and lamp, the Time/SyncTIME rebinding and the delay type.
#include "framework/controls/tests/ControlsTestUtil.h"
#include "framework/controls/tests/XDisplay.h"
#include "framework/editor/tests/ProductTestSupport.h"
#include "framework/presets/ProductFolders.h"
#include "products/delay/NembraDelayAudioProcessor.h"
#include "products/delay/NembraDelayAudioProcessorEditor.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct DelayEditorBehaviour : product_tests::EditorFixture<NembraDelayAudioProcessor, NembraDelayAudioProcessorEditor>
{
    void SetUp() override
    {
        processor = std::make_unique<NembraDelayAudioProcessor>();
        // Under CTest each test has a fresh settings file. Run by hand, the tests share one: put
        // back what an absent key means. (A removed key would still be read: JUCE's common settings
        // file, the user file's fallback, is the same file here.)
        if (settings().containsKey ("Scale"))
            settings().setValue ("Scale", 0.0);
        if (settings().containsKey ("Show Tooltips"))
            settings().setValue ("Show Tooltips", false);
        reopen();
    }

    juce::PropertiesFile& settings() { return *processor->appProperties.getUserSettings(); }

    // Closes the editor, then the processor (which writes the settings file), and opens both anew.
    void reopenProcessor()
    {
        editor.reset();
        processor.reset();
        processor = std::make_unique<NembraDelayAudioProcessor>();
        reopen();
    }

    // The menu as lines: "header:<text>", "<id>:<text>" with " ticked" when ticked, "separator".
    static std::vector<std::string> linesOf (const juce::PopupMenu& menu)
    {
        std::vector<std::string> lines;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.push_back ("separator");
            else if (item.isSectionHeader)
                lines.push_back ("header:" + item.text.toStdString());
            else
                lines.push_back (std::to_string (item.itemID) + ":" + item.text.toStdString()
                                 + (item.isTicked ? " ticked" : "") + (item.isEnabled ? "" : " disabled"));
        }
        return lines;
    }

    static std::vector<std::string> expectedMenu (int tickedPercent, bool tooltipsTicked)
    {
        std::vector<std::string> lines { "header:Set GUI size:" };
        for (int percent = 80; percent <= 200; percent += 20)
            lines.push_back (std::to_string (percent) + ":" + std::to_string (percent) + "% "
                             + (percent == tickedPercent ? " ticked" : ""));
        lines.push_back ("separator");
        lines.push_back (std::string ("1:Show Tooltips") + (tooltipsTicked ? " ticked" : ""));
        return lines;
    }

    juce::MouseEvent pressOn (juce::Component& component, juce::ModifierKeys::Flags button)
    {
        const juce::Point<float> where (20.0f, 290.0f); // bottom left: the background, no control
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, juce::ModifierKeys (button),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, where, now, 1, false);
    }
};

//==============================================================================
TEST_F (DelayEditorBehaviour, GuiSizeMenuListsTheSizesTicksTheCurrentOneAndTheTooltipSetting)
{
    struct Case
    {
        int width, height;
        bool tooltips;
        int tickedPercent; // 0: between two items, none ticked
    };
    const Case cases[] = {
        { 600, 310, false, 100 }, { 480, 248, true, 80 },  { 1200, 620, false, 200 },
        { 840, 434, true, 140 },  { 660, 341, false, 0 },  { 1164, 601, true, 0 },
        { 1188, 614, false, 0 },  // 198 %: no item
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);
        settings().setValue ("Show Tooltips", c.tooltips);
        EXPECT_EQ (linesOf (editor->createGuiSizeMenu()), expectedMenu (c.tickedPercent, c.tooltips));
    }
}

TEST_F (DelayEditorBehaviour, FirstOpenTicksOneHundredPercentWithTooltipsOff)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 600, 310));
    EXPECT_EQ (linesOf (editor->createGuiSizeMenu()), expectedMenu (100, false));
    EXPECT_EQ (editor->getTooltipDelayMs(), 2147483647);
}

TEST_F (DelayEditorBehaviour, MenuResultZeroChangesNothing)
{
    ProductEditor::guiSizeMenuFinished (0, editor.get());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 600, 310));
    EXPECT_FALSE (settings().getBoolValue ("Show Tooltips"));
    EXPECT_EQ (editor->getTooltipDelayMs(), 2147483647);

    // A result arriving after the editor has gone is dropped.
    juce::Component::SafePointer<ProductEditor> gone;
    ProductEditor::guiSizeMenuFinished (200, gone);
    ProductEditor::guiSizeMenuFinished (1, gone);
    EXPECT_FALSE (settings().getBoolValue ("Show Tooltips"));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 600, 310));
}

TEST_F (DelayEditorBehaviour, ShowTooltipsTwiceTurnsThemOnAndOffAndTheTickFollows)
{
    struct Step
    {
        bool stored;
        int delayMs;
    };
    const Step steps[] = { { true, 700 }, { false, 2147483647 }, { true, 700 } };
    for (const auto& step : steps)
    {
        ProductEditor::guiSizeMenuFinished (1, editor.get());
        ASSERT_TRUE (settings().containsKey ("Show Tooltips"));
        EXPECT_EQ (settings().getBoolValue ("Show Tooltips"), step.stored);
        EXPECT_EQ (editor->getTooltipDelayMs(), step.delayMs);
        EXPECT_EQ (linesOf (editor->createGuiSizeMenu()), expectedMenu (100, step.stored));
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 600, 310)) << "the size must not move";
    }

    // The next editor takes the stored setting.
    reopen();
    EXPECT_EQ (editor->getTooltipDelayMs(), 700);
}

// Tooltips turned on in another instance's editor are on when this instance's editor opens next,
// once the other instance has saved the settings file (a while after the change).
TEST_F (DelayEditorBehaviour, TooltipsTurnedOnInAnotherInstanceAreOnWhenTheEditorOpensAgain)
{
    editor.reset();
    ASSERT_TRUE (processor->appProperties.saveIfNeeded()); // what this test's set-up put back
    NembraDelayAudioProcessor other;
    other.appProperties.getUserSettings()->setValue ("Show Tooltips", false);
    {
        std::unique_ptr<ProductEditor> otherEditor (dynamic_cast<ProductEditor*> (other.createEditor()));
        ASSERT_NE (otherEditor, nullptr);
        ProductEditor::guiSizeMenuFinished (1, otherEditor.get());
        ASSERT_EQ (otherEditor->getTooltipDelayMs(), 700);
    }

    // Waits for the delayed save itself; the limit only keeps a broken build from hanging.
    juce::PropertiesFile::Options reading;
    reading.doNotSave = true;
    const auto file = settings().getFile();
    const auto saved = [&] { return juce::PropertiesFile (file, reading).getValue ("Show Tooltips"); };
    ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look) { look.equal (saved(), juce::String ("1")) << "\"Show Tooltips\" saved"; },
                                          60000));

    reopen();
    EXPECT_EQ (editor->getTooltipDelayMs(), 700);
    EXPECT_EQ (linesOf (editor->createGuiSizeMenu()), expectedMenu (100, true));
}

TEST_F (DelayEditorBehaviour, EverySizeItemResizesAndSurvivesAFreshProcessor)
{
    struct Case
    {
        int percent, width, height;
    };
    const Case cases[] = { { 200, 1200, 620 }, { 80, 480, 248 },  { 120, 720, 372 }, { 140, 840, 434 },
                           { 160, 960, 496 },  { 180, 1080, 558 }, { 100, 600, 310 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.percent) + " %");
        editor->setTopLeftPosition (7, 9);
        ProductEditor::guiSizeMenuFinished (c.percent, editor.get());
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (7, 9, c.width, c.height)) << "the position stays";
        EXPECT_DOUBLE_EQ (editor->getScale(), c.width / 1200.0);
        EXPECT_EQ (linesOf (editor->createGuiSizeMenu()), expectedMenu (c.percent, false));

        // Closing stores the scale; the settings file written by the old processor gives it back.
        reopenProcessor();
        EXPECT_DOUBLE_EQ (settings().getDoubleValue ("Scale"), c.width / 1200.0);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
    }
}

TEST_F (DelayEditorBehaviour, StoredSettingsChooseTheFirstSizeWithinTheLimits)
{
    struct Case
    {
        const char* scale;
        int width, height;
    };
    const Case cases[] = {
        { "0", 600, 310 },     { "-1", 600, 310 },   { "nonsense", 600, 310 },
        { "1.0", 1200, 620 },  { "0.75", 900, 465 },  { "0.4", 480, 248 },
        { "3.0", 1200, 620 },  { "0.1", 480, 248 }, // out of range: clamped by the resize limits
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        editor.reset();
        settings().setValue ("Scale", juce::String (c.scale));
        reopen();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_DOUBLE_EQ (editor->getScale(), c.width / 1200.0);
    }
}

TEST_F (DelayEditorBehaviour, ResizeLimitsAndAspectRatioGoToTheConstrainer)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 480);
    EXPECT_EQ (constrainer->getMinimumHeight(), 248);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 620);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 620.0);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_NE (editor->resizableCorner, nullptr);

    // A drag of the corner goes through the constrainer.
    editor->setBoundsConstrained ({ 0, 0, 2000, 300 });
    EXPECT_LE (editor->getWidth(), 1200);
    EXPECT_GE (editor->getHeight(), 248);
    EXPECT_NEAR (editor->getWidth() / (double) editor->getHeight(), 1200.0 / 620.0, 0.01);
}

//==============================================================================
// Showing a pop-up puts a window on the desktop, which needs a display.

TEST_F (DelayEditorBehaviour, RightClickOnTheBackgroundOpensTheMenuALeftClickDoesNot)
{
    NEMBRA_NEEDS_X_DISPLAY();

    editor->mouseDown (pressOn (*editor, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a left click opened a menu";

    editor->mouseDown (pressOn (*editor, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a right click opened no menu";

    // The dismissed menu answers 0 asynchronously, which changes nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 600, 310));
}

//==============================================================================
TEST_F (DelayEditorBehaviour, EachTickHandsEveryPeakToItsMeterOnceAndClearsIt)
{
    const auto feeds = product_tests::meterFeeds (*editor, processor->engine);

    auto raiseAll = [&] { for (const auto& f : feeds) f.peak.store (f.value); };

    raiseAll();
    editor->timerCallback();
    for (const auto& f : feeds)
    {
        EXPECT_FLOAT_EQ (f.meter.level, f.value) << "the meter rises at once to its own peak";
        EXPECT_EQ (f.peak.load(), 0.0f) << "the tick takes the peak";
    }

    // Nothing raised since: the meters get 0 and fall by a fifth.
    editor->timerCallback();
    for (const auto& f : feeds)
        EXPECT_FLOAT_EQ (f.meter.level, 0.8f * f.value);

    // The same constant peak raised again is handed again.
    raiseAll();
    editor->timerCallback();
    for (const auto& f : feeds)
    {
        EXPECT_FLOAT_EQ (f.meter.level, f.value);
        EXPECT_EQ (f.peak.load(), 0.0f);
    }
}

TEST_F (DelayEditorBehaviour, AudioPeaksReachTheInputMetersThroughTheTimer)
{
    processor->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 100, -0.5f);
    buffer.setSample (1, 30, 0.25f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    editor->timerCallback();
    EXPECT_NEAR (editor->inputMeterL.level, 0.5f, 1.0e-6f);
    EXPECT_NEAR (editor->inputMeterR.level, 0.25f, 1.0e-6f);
    EXPECT_EQ (processor->engine.inputPeakL.load(), 0.0f);
    EXPECT_EQ (processor->engine.inputPeakR.load(), 0.0f);
}

// On a mono track the one channel plays the mean of the two sides: the output meters show that,
// also where PingPong puts an echo on one side only (it then plays at half its level).
TEST_F (DelayEditorBehaviour, OnAMonoTrackTheOutputMetersShowWhatPlays)
{
    constexpr int blockSize = 512;
    struct Case
    {
        float tapeMode; // the tape line, or "BBD 4096"
        float pingPong;
    };
    const Case cases[] = { { 0.0f, -1.0f }, { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 3.0f, -1.0f }, { 3.0f, 0.0f }, { 3.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("TapeMode " + juce::String (c.tapeMode) + ", PingPong " + juce::String (c.pingPong));
        reopenProcessor();
        ASSERT_TRUE (processor->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
        setPlain ("Mix", 100.0f);
        setPlain ("Feedback", 0.0f);
        setPlain ("TapeMode", c.tapeMode);
        setPlain ("PingPong", c.pingPong);
        processor->prepareToPlay (44100.0, blockSize);

        // 50 ms of a sine once the mix has settled (no dry left), then its echo (Sync on: "1/4" at
        // 120 bpm, 500 ms) over silence.
        float played = 0.0f, meterL = 0.0f, meterR = 0.0f;
        juce::AudioBuffer<float> block (1, blockSize);
        juce::MidiBuffer midi;
        constexpr int burstStart = 4410, burstEnd = burstStart + 2205;
        for (int start = 0; start < 44100; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const int n = start + i;
                block.setSample (0, i, n >= burstStart && n < burstEnd ? 0.5f * std::sin (0.06f * (float) n) : 0.0f);
            }
            processor->processBlock (block, midi);
            played = std::max (played, block.getMagnitude (0, 0, blockSize));
            editor->timerCallback();
            meterL = std::max (meterL, editor->outputMeterL.level);
            meterR = std::max (meterR, editor->outputMeterR.level);
        }
        EXPECT_GT (played, 0.05f) << "no echo";
        EXPECT_FLOAT_EQ (meterL, played);
        EXPECT_FLOAT_EQ (meterR, played);
    }
}

TEST_F (DelayEditorBehaviour, LampBrightnessFollowsTheLfoBetween23And191)
{
    struct Case
    {
        float lfo;
        int brightness;
    };
    const Case cases[] = { { 1.0f, 191 }, { -1.0f, 23 }, { -0.32f, 23 }, { -0.5f, 23 }, { -0.3f, 25 },
                           { 0.0f, 63 },  { 0.5f, 127 }, { -2.0f, 23 },  { 3.0f, 255 },
                           { std::numeric_limits<float>::quiet_NaN(), 23 } }; // no number: the floor
    for (const auto& c : cases)
    {
        processor->engine.lfoValue.store (c.lfo);
        editor->timerCallback();
        EXPECT_EQ ((int) editor->lamp.brightness, c.brightness) << "lfo " << c.lfo;
    }
}

//==============================================================================
TEST_F (DelayEditorBehaviour, OneTickOfTheEditorsPollerBringsEveryControlAChangeMadeOffTheMessageThread)
{
    // Sync goes on below, from off; a change that is no click converts nothing, so Time stays as set.
    setPlain ("Sync", 0.0f);

    struct Case
    {
        const char* id;
        float value;
        std::function<double()> shown;
    };
    auto knob = [this] (LabelKnob NembraDelayAudioProcessorEditor::*member)
    { return [this, member] { return ((*editor).*member).slider.getValue(); }; };
    auto toggle = [this] (QuibbToggle NembraDelayAudioProcessorEditor::*member)
    { return [this, member] { return ((*editor).*member).button.getToggleState() ? 1.0 : 0.0; }; };
    const Case cases[] = {
        { "Tone", 100.0f, knob (&NembraDelayAudioProcessorEditor::toneKnob) },
        { "Feedback", 90.0f, knob (&NembraDelayAudioProcessorEditor::feedbackKnob) },
        { "Time", 1234.0f, knob (&NembraDelayAudioProcessorEditor::timeKnob) },
        { "Spin", 70.0f, knob (&NembraDelayAudioProcessorEditor::spinKnob) },
        { "Mix", 20.0f, knob (&NembraDelayAudioProcessorEditor::mixKnob) },
        { "PingPong", 0.5f, knob (&NembraDelayAudioProcessorEditor::pingPongKnob) },
        { "TapeMode", 4.0f, [this] { return (double) editor->delayTypeBox.getSelectedItemIndex(); } },
        { "Sync", 1.0f, toggle (&NembraDelayAudioProcessorEditor::syncToggle) },
        { "Bypass", 0.0f, toggle (&NembraDelayAudioProcessorEditor::bypassToggle) },
    };
    EXPECT_EQ (editor->getParameterPoller().getNumServed(), (int) std::size (cases))
        << "one poller serves every control of the editor";

    std::thread automation ([&]
    {
        for (const auto& c : cases)
        {
            auto* p = processor->parameters.getParameter (c.id);
            p->setValueNotifyingHost (p->convertTo0to1 (c.value));
        }
    });
    automation.join();
    for (const auto& c : cases)
        EXPECT_GT (std::abs (c.shown() - plain (c.id)), 1.0e-3) << c.id << ": taken before a tick";

    // One tick, no message loop: no other timer can have delivered anything.
    editor->getParameterPoller().poll();
    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.shown(), plain (c.id), 1.0e-3) << c.id;
        EXPECT_NEAR (plain (c.id), c.value, 0.01) << c.id;
    }
}

TEST_F (DelayEditorBehaviour, SyncOnAtOpenRebindsTheTimeKnobAtTheFirstTick)
{
    setPlain ("Sync", 1.0f);
    reopen();
    EXPECT_EQ (editor->timeKnob.getComponentID(), "Time") << "attached to Time until the first tick";

    editor->timerCallback();
    EXPECT_EQ (editor->timeKnob.getComponentID(), "SyncTIME");
    EXPECT_EQ (editor->timeKnob.name, "SyncTime");
    EXPECT_DOUBLE_EQ (editor->timeKnob.slider.getMaximum(), 33.0);

    // The knob now moves the division.
    editor->timeKnob.slider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (plain ("SyncTIME"), 12.0f);
}

TEST_F (DelayEditorBehaviour, SyncButtonConvertsTheTimeBothWaysAndTheKnobFollowsWithinATick)
{
    setPlain ("Sync", 0.0f);
    setPlain ("Time", 380.0f); // 18.24 ticks at 120 BPM: nearest "1/8 ." (index 9)
    reopen();
    editor->timerCallback();
    ASSERT_EQ (editor->timeKnob.getComponentID(), "Time");

    auto& button = editor->syncToggle.button;
    button.triggerClick(); // delivered through the message loop
    ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
    {
        look.that (processor->syncEnabled.load()) << "Sync is still off";
        look.equal (plain ("SyncTIME"), 9.0f) << "SyncTime";
    }));
    editor->timerCallback();
    EXPECT_EQ (editor->timeKnob.getComponentID(), "SyncTIME");
    EXPECT_DOUBLE_EQ (editor->timeKnob.slider.getValue(), 9.0);

    // "1/2 T", 32 ticks: 666.67 ms at 120 BPM, whole milliseconds on the Time control, once Sync goes off.
    editor->timeKnob.slider.setValue (12.0, juce::sendNotificationSync);
    button.triggerClick();
    ASSERT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
    {
        look.that (! processor->syncEnabled.load()) << "Sync is still on";
        look.equal (plain ("Time"), 667.0f) << "Time";
    }));
    editor->timerCallback();
    EXPECT_EQ (editor->timeKnob.getComponentID(), "Time");
    EXPECT_EQ (editor->timeKnob.name, "Time");
    EXPECT_DOUBLE_EQ (editor->timeKnob.slider.getValue(), 667.0);
}

// A preset chosen from the editor's own preset menu plays the time it holds: loading it moves the
// Sync toggle, which must not convert anything (only the user's click on it does). Each is chosen on
// a fresh instance, which starts with Sync on: three shipped presets with a Time of their own, and
// an older binary one (whose division is "1/8 ." when none has its Time in ticks).
TEST_F (DelayEditorBehaviour, PresetsChosenFromThePresetMenuKeepTheirTime)
{
    // In the factory folder the preset manager reads (the run's own): the shipped files, and one
    // written as earlier versions did.
    const auto factoryFolder = ProductFolders::factoryPresetFolder ("Nembra Delay");
    ASSERT_TRUE (factoryFolder.createDirectory());
    const juce::File shipped (NEMBRA_FACTORY_PRESETS_DIR);
    struct Case
    {
        const char* name;
        const char* extension;
        float timeMs, division;
    };
    const Case cases[] = {
        { "Tape Slapback", ".xml", 110.0f, 10.0f },
        { "Dark Bucket Brigade", ".xml", 420.0f, 10.0f },
        { "Runaway Tape", ".xml", 650.0f, 10.0f },
        { "Older Echo", ".kbz", 750.0f, 9.0f },
    };
    struct Removal
    {
        std::vector<juce::File> files;
        ~Removal()
        {
            for (const auto& file : files)
                file.deleteFile();
        }
    } removal;
    for (const auto& c : cases)
    {
        const auto file = factoryFolder.getChildFile (juce::String (c.name) + c.extension);
        removal.files.push_back (file);
        if (juce::String (c.extension) == ".xml")
            ASSERT_TRUE (shipped.getChildFile (file.getFileName()).copyFileTo (file));
        else // Time, Feedback, Tone, Spin, Mix, Sync, Bypass, TapeMode, PingPong
            product_tests::writeOlderPreset (file, 1, c.name, { c.timeMs, 30.0f, 64.0f, 0.0f, 50.0f, 0.0f, 1.0f, 0.0f, 0.0f });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reopenProcessor();
        processor->prepareToPlay (44100.0, 512);
        editor->timerCallback();
        ASSERT_TRUE (processor->syncEnabled.load());

        int id = 0;
        for (juce::PopupMenu::MenuItemIterator it (*editor->presetBox.getRootMenu(), true); it.next();)
            if (it.getItem().text == c.name)
                id = it.getItem().itemID;
        ASSERT_GT (id, 0) << "not in the preset menu";
        ComboBoxImproved::popupMenuFinished (id, &editor->presetBox);
        ASSERT_EQ (editor->presetBox.getText(), c.name);

        EXPECT_EQ (plain ("Sync"), 0.0f);
        EXPECT_FALSE (editor->syncToggle.button.getToggleState());
        EXPECT_EQ (plain ("Time"), c.timeMs);
        EXPECT_EQ (plain ("SyncTIME"), c.division);
        editor->timerCallback();
        EXPECT_EQ (editor->timeKnob.getComponentID(), "Time");
        EXPECT_DOUBLE_EQ (editor->timeKnob.slider.getValue(), (double) c.timeMs);
    }
}

// What the user changes in the editor reaches the host as gestures, each edit between its begin and
// end: a value typed into a knob, and the Sync click, which rewrites the division or the time after
// its own edit of Sync.
TEST_F (DelayEditorBehaviour, TypedValuesAndTheSyncClickReachTheHostAsGestures)
{
    setPlain ("Sync", 0.0f);
    setPlain ("Time", 380.0f);
    reopen();
    editor->timerCallback();
    controls_test::HostEditLog log (*processor);

    const auto typeInto = [] (LabelKnob& knob, const juce::String& text)
    {
        knob.valueLabel.showEditor();
        ASSERT_NE (knob.valueLabel.getCurrentTextEditor(), nullptr);
        knob.valueLabel.getCurrentTextEditor()->setText (text, false);
        knob.valueLabel.hideEditor (false);
    };
    using Lines = std::vector<std::string>;
    // The click reaches the button through the message loop: wait for every gesture it makes, and
    // see that it makes no more.
    const auto clickAndWaitFor = [&] (const Lines& expected)
    {
        editor->syncToggle.button.triggerClick();
        EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look) { look.equal (log.lines, expected) << "what the host heard"; }));
        processor->announcePendingToHost(); // anything left to be heard again, now: nothing should be
        EXPECT_EQ (log.lines, expected);
    };

    typeInto (editor->feedbackKnob, "40");
    EXPECT_EQ (log.lines, (Lines { "begin Feedback", "edit Feedback", "end Feedback" }));
    EXPECT_EQ (plain ("Feedback"), 40.0f);

    log.lines.clear();
    clickAndWaitFor ({ "begin Sync", "edit Sync", "end Sync", "begin SyncTIME", "edit SyncTIME", "end SyncTIME" });
    EXPECT_EQ (plain ("SyncTIME"), 9.0f);

    editor->timerCallback(); // the time knob now moves the division
    log.lines.clear();
    typeInto (editor->timeKnob, "12");
    EXPECT_EQ (log.lines, (Lines { "begin SyncTIME", "edit SyncTIME", "end SyncTIME" }));

    log.lines.clear();
    clickAndWaitFor ({ "begin Sync", "edit Sync", "end Sync", "begin Time", "edit Time", "end Time" });
    EXPECT_EQ (plain ("Time"), 667.0f);
}

// Tooltips off means no tip for any control, whatever the machine's uptime: the tooltip window is
// asked for each control's tip as its timer asks (JUCE gives one only to the foreground process, so
// the editor is put in a focused window first), and with tips off it finds none, so none can show
// however JUCE's 32-bit clock compares. On, each control's own tip.
TEST_F (DelayEditorBehaviour, TooltipsOffGiveNoTipForAnyControlOnGiveEachItsOwn)
{
    NEMBRA_NEEDS_X_DISPLAY();

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    // Focus comes once the X server has mapped the window.
    for (int turn = 0; turn < 500 && ! juce::Process::isForegroundProcess(); ++turn)
    {
        if (auto* peer = editor->getPeer())
            peer->grabFocus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the editor's window never took the focus";

    std::vector<std::pair<juce::Component*, juce::String>> tipped;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* client = dynamic_cast<juce::TooltipClient*> (child); client != nullptr && client->getTooltip().isNotEmpty())
                tipped.emplace_back (child, client->getTooltip());
            collect (*child);
        }
    };
    collect (*editor);
    ASSERT_EQ (tipped.size(), 7u) << "six knobs and the Sync toggle have a tip";

    ASSERT_EQ (editor->getTooltipDelayMs(), ProductEditor::tooltipsOffDelayMs);
    for (const auto& [control, tip] : tipped)
        EXPECT_EQ (editor->tooltipWindow.getTipFor (*control), juce::String()) << tip;

    ProductEditor::guiSizeMenuFinished (1, editor.get()); // "Show Tooltips": on
    ASSERT_EQ (editor->getTooltipDelayMs(), ProductEditor::tooltipsOnDelayMs);
    for (const auto& [control, tip] : tipped)
        EXPECT_EQ (editor->tooltipWindow.getTipFor (*control), tip);

    ProductEditor::guiSizeMenuFinished (1, editor.get()); // and off again
    for (const auto& [control, tip] : tipped)
        EXPECT_EQ (editor->tooltipWindow.getTipFor (*control), juce::String()) << tip;
    editor->removeFromDesktop();
}

TEST_F (DelayEditorBehaviour, DelayTypeBoxAndTapeModeFollowEachOther)
{
    const char* names[] = { "Tape Delay", "BBD 1024", "BBD 2048", "BBD 4096", "BBD 8192", "BBD 16384", "BBD 32768" };
    auto& box = editor->delayTypeBox;
    ASSERT_EQ (box.getNumItems(), 7);
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), names[i]);
    }

    // Choosing in the box sets the parameter; "BBD 4096" is 3.
    for (int id : { 4, 7, 1, 2 })
    {
        box.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (plain ("TapeMode"), (float) (id - 1)) << box.getText();
    }
    // And the parameter moves the box.
    setPlain ("TapeMode", 5.0f);
    EXPECT_EQ (box.getText(), "BBD 16384");
}

// What the user types into a knob's label goes through its parameter's own reading: with Sync on
// the time knob takes a division as the parameter shows it or by its name alone, a plain number as
// an index; text with no number (and no division's name) leaves the knob where it is.
TEST_F (DelayEditorBehaviour, TypedDivisionsAndTextWithoutANumberReadAsTheKnobsParameterReadsThem)
{
    const auto typeInto = [] (LabelKnob& knob, const juce::String& text)
    {
        knob.valueLabel.showEditor();
        ASSERT_NE (knob.valueLabel.getCurrentTextEditor(), nullptr);
        knob.valueLabel.getCurrentTextEditor()->setText (text, false);
        knob.valueLabel.hideEditor (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    };
    struct Case
    {
        const char* typed;
        float division; // SyncTIME afterwards
    };
    const Case syncCases[] = {
        { "1/8", 7.0f }, { "[7] 1/8", 7.0f }, { "abc", 7.0f }, { "1/16 .", 6.0f }, { "1/2 t", 12.0f },
        { ",", 12.0f },  { "21", 21.0f },     { "", 21.0f },   { "2/1", 33.0f },    { "[4]", 4.0f },
    };
    editor.reset(); // the values are set with the editor closed
    setPlainAsAChange ("Sync", 1.0f);
    reopen();
    editor->timerCallback(); // the time knob now moves the division
    ASSERT_EQ (editor->timeKnob.getComponentID(), "SyncTIME");
    for (const auto& c : syncCases)
    {
        typeInto (editor->timeKnob, c.typed);
        EXPECT_EQ (plain ("SyncTIME"), c.division) << '"' << c.typed << '"';
    }

    editor.reset();
    setPlain ("Sync", 0.0f);
    setPlain ("Time", 380.0f);
    setPlain ("Feedback", 89.0f);
    reopen();
    editor->timerCallback();
    ASSERT_EQ (editor->timeKnob.getComponentID(), "Time");
    for (const auto* typed : { "abc", ",", "ms" })
    {
        typeInto (editor->timeKnob, typed);
        EXPECT_EQ (plain ("Time"), 380.0f) << '"' << typed << '"';
        typeInto (editor->feedbackKnob, typed);
        EXPECT_EQ (plain ("Feedback"), 89.0f) << '"' << typed << '"';
    }
    typeInto (editor->timeKnob, "1250 ms");
    EXPECT_EQ (plain ("Time"), 1250.0f);
}

TEST_F (DelayEditorBehaviour, VersionLabelNamesTheProductAndVersion)
{
    EXPECT_EQ (editor->versionLabel.getText(), "Nembra Delay 1.1.1");
    EXPECT_EQ (editor->versionLabel.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (editor->versionLabel.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_FLOAT_EQ (editor->versionLabel.getFont().getHeight(), 11.0f);
}
} // namespace
