// The editor's controls follow parameters that move on the audio thread (host automation, a
// MIDI-learn announcement) without that thread posting a message: no allocation and no lock there
// beyond the parameter's own listener lock, and the control takes the value at the next tick of the
// poller that serves it: the one of the host component it sits in (an editor), else its own.
#include "framework/controls/AudioSafeAttachments.h"
#include "framework/controls/tests/ControlsTestUtil.h"
#include "framework/processor/tests/Eventually.h"
#include "tests/realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using controls_test::ParameterHost;

// Runs the message loop, a tick at a time, until every expectation of the check holds: the
// attachments' timer has delivered (a loaded machine can hold a timer back for many of its periods).
::testing::AssertionResult shownEventually (const std::function<void (nembra_test::Look&)>& check)
{
    return nembra_test::eventually (check, nembra_test::eventualPatienceMs, 1000 / AudioSafeParameterAttachment::pollHz);
}

// What an editor is to its controls: a component whose one poller serves every attachment inside it.
struct PollerHost : juce::Component, ParameterPoller::Host
{
    ParameterPoller& getParameterPoller() override { return poller; }
    ParameterPoller poller;
};

// A toggle that says when it shows a new state, however that came (a click, or its parameter).
struct WatchedToggle : juce::ToggleButton
{
    void buttonStateChanged() override
    {
        juce::ToggleButton::buttonStateChanged();
        if (onShownStateChange != nullptr)
            onShownStateChange();
    }

    std::function<void()> onShownStateChange;
};

class AudioSafeAttachments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.addItemList ({ "low", "middle", "high" }, 1);
        sliderAttachment = std::make_unique<AudioSafeSliderAttachment> (parameter ("feedback"), slider);
        buttonAttachment = std::make_unique<AudioSafeButtonAttachment> (parameter ("bypass"), button);
        boxAttachment = std::make_unique<AudioSafeComboBoxAttachment> (parameter ("spread"), box);
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *host.state.getParameter (id); }

    // What each parameter's control shows, in the parameter's own terms.
    struct Binding
    {
        const char* id;
        std::function<double()> shown;
        float normalised; // moved to
        double expected;  // then shown
    };
    // Every control shows its binding's expected value.
    void allShown (nembra_test::Look& look)
    {
        for (const auto& b : bindings())
            look.equal (b.shown(), b.expected) << b.id << " shows";
    }

    std::vector<Binding> bindings()
    {
        return { { "feedback", [this] { return slider.getValue(); }, 0.8f, 80.0 },
                 { "bypass", [this] { return button.getToggleState() ? 1.0 : 0.0; }, 1.0f, 1.0 },
                 { "spread", [this] { return (double) box.getSelectedItemIndex(); }, 1.0f, 2.0 } };
    }

    // From another thread, as the audio thread or host automation would.
    void setOffTheMessageThread (const Binding& b)
    {
        std::thread audio ([&] { parameter (b.id).setValueNotifyingHost (b.normalised); });
        audio.join();
    }

    // The controls one level down inside a host, as an editor holds them in its panels.
    void putIntoHost (PollerHost& pollerHost)
    {
        pollerHost.addAndMakeVisible (panel);
        for (auto* control : controls())
            panel.addAndMakeVisible (*control);
    }

    std::vector<juce::Component*> controls() { return { &slider, &button, &box }; }

    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    juce::Component panel;
    juce::Slider slider;
    WatchedToggle button;
    juce::ComboBox box;
    std::unique_ptr<AudioSafeSliderAttachment> sliderAttachment;
    std::unique_ptr<AudioSafeButtonAttachment> buttonAttachment;
    std::unique_ptr<AudioSafeComboBoxAttachment> boxAttachment;
};

TEST_F (AudioSafeAttachments, ShowAChangeFromTheAudioThreadAfterTheirTimerAndOneOnTheMessageThreadAtOnce)
{
    for (const auto& b : bindings())
    {
        SCOPED_TRACE (b.id);
        const auto before = b.shown();
        setOffTheMessageThread (b);
        EXPECT_EQ (b.shown(), before) << "the audio thread touched the control";
        EXPECT_TRUE (shownEventually ([&b] (nembra_test::Look& look) { look.equal (b.shown(), b.expected) << "shown"; }));

        parameter (b.id).setValueNotifyingHost (0.0f);
        EXPECT_DOUBLE_EQ (b.shown(), 0.0) << "a change on the message thread waits for nothing";
    }
}

TEST_F (AudioSafeAttachments, ShowAnAnnouncedValueThatWasNotSet)
{
    for (const auto& b : bindings())
    {
        SCOPED_TRACE (b.id);
        std::thread audio ([&] { parameter (b.id).sendValueChangedMessageToListeners (b.normalised); });
        audio.join();
        EXPECT_TRUE (shownEventually ([&b] (nembra_test::Look& look) { look.equal (b.shown(), b.expected) << "shown"; }));
        EXPECT_NE (parameter (b.id).getValue(), b.normalised) << "the announcement set the parameter";
    }
}

TEST_F (AudioSafeAttachments, MoveTheirParameterWhenTheControlChanges)
{
    slider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter ("feedback").getValue(), 0.4f);
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter ("bypass").getValue(), 1.0f);
    box.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter ("spread").getValue(), 0.5f);
    EXPECT_EQ (slider.getTextFromValue (40.0), "40.0") << "the parameter's own text";
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 25.0) << "its default";
}

TEST_F (AudioSafeAttachments, CostTheAudioThreadNothingBeyondTheParameterNotification)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "the counting hooks are off under the sanitizers";

    // "mix" has no control: what JUCE's notification costs by itself.
    const auto countOf = [this] (const char* id)
    {
        AllocationCounter::Counts counts;
        std::thread audio ([&]
        {
            AllocationCounter::Scope scope;
            for (int i = 0; i < 100; ++i)
                parameter (id).setValueNotifyingHost ((float) (i % 10) / 10.0f);
            counts = scope.counts();
        });
        audio.join();
        return counts;
    };
    const auto bare = countOf ("mix");
    PollerHost pollerHost;
    for (const bool hosted : { false, true })
    {
        if (hosted)
            putIntoHost (pollerHost);
        for (const auto& b : bindings())
        {
            SCOPED_TRACE (juce::String (b.id) + (hosted ? " in a host" : " on its own"));
            const auto counts = countOf (b.id);
            EXPECT_EQ (counts.allocations, 0);
            EXPECT_LE (counts.locks, bare.locks);
        }
    }
}

//==============================================================================
TEST_F (AudioSafeAttachments, InsideAHostAreAllServedByItsOnePollerAndRunNoTimerOfTheirOwn)
{
    PollerHost pollerHost;
    putIntoHost (pollerHost);
    EXPECT_EQ (pollerHost.poller.getNumServed(), 3);

    // One tick of the host's poller, no message loop: every control takes its value from it.
    for (const auto& b : bindings())
        setOffTheMessageThread (b);
    pollerHost.poller.poll();
    for (const auto& b : bindings())
        EXPECT_DOUBLE_EQ (b.shown(), b.expected) << b.id;

    // And its timer ticks on its own.
    for (const auto& b : bindings())
        parameter (b.id).setValueNotifyingHost (0.0f);
    for (auto b : bindings())
    {
        b.normalised = 0.75f;
        setOffTheMessageThread (b);
    }
    EXPECT_TRUE (shownEventually ([this] (nembra_test::Look& look)
    {
        look.equal (slider.getValue(), 75.0) << "the slider";
        look.that (button.getToggleState()) << "the button is off";
        look.equal (box.getSelectedItemIndex(), 2) << "the box";
    }));

    // Attached while already inside: served at once by the host's poller, no timer of its own.
    AudioSafeParameterAttachment later (parameter ("gain"), nullptr, nullptr, &slider);
    EXPECT_FALSE (later.hasOwnPoller());
    EXPECT_TRUE (pollerHost.poller.isServing (later));
    AudioSafeParameterAttachment loose (parameter ("gain"), nullptr, nullptr);
    EXPECT_TRUE (loose.hasOwnPoller());
    EXPECT_FALSE (pollerHost.poller.isServing (loose));
}

TEST_F (AudioSafeAttachments, TakenOutOfTheirHostOrLeftByItKeepFollowingOnATimerOfTheirOwn)
{
    struct Step
    {
        const char* what;
        std::function<void (std::unique_ptr<PollerHost>&)> leave;
    };
    const Step steps[] = {
        { "removed from the host", [this] (std::unique_ptr<PollerHost>& h) { h->removeChildComponent (&panel); } },
        // The poller goes first, while the controls are still inside: they must not stay with it.
        { "the host deleted around them", [] (std::unique_ptr<PollerHost>& h) { h.reset(); } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        auto pollerHost = std::make_unique<PollerHost>();
        putIntoHost (*pollerHost);
        ASSERT_EQ (pollerHost->poller.getNumServed(), 3);

        step.leave (pollerHost);
        if (pollerHost != nullptr)
        {
            EXPECT_EQ (pollerHost->poller.getNumServed(), 0);
        }

        for (const auto& b : bindings())
            parameter (b.id).setValueNotifyingHost (0.0f);
        for (const auto& b : bindings())
            setOffTheMessageThread (b);
        EXPECT_TRUE (shownEventually ([this] (nembra_test::Look& look) { allShown (look); }));
    }
}

// A button shows its parameter without being clicked: what a click sets off (onClick, a listener's
// buttonClicked) is for the user's clicks alone, and runs once the parameter has taken the click.
TEST_F (AudioSafeAttachments, AButtonFollowsItsParameterWithoutAClickAndAClickReachesTheParameterFirst)
{
    std::vector<float> clickedAt; // the parameter's value when onClick ran
    button.onClick = [&] { clickedAt.push_back (parameter ("bypass").getValue()); };

    parameter ("bypass").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (button.getToggleState());
    std::thread audio ([this] { parameter ("bypass").setValueNotifyingHost (0.0f); });
    audio.join();
    EXPECT_TRUE (shownEventually ([&] (nembra_test::Look& look)
    {
        look.that (! button.getToggleState()) << "the button shows the parameter off";
        look.that (clickedAt.empty()) << "a change of the parameter clicked the button";
    }));

    button.setClickingTogglesState (true);
    button.triggerClick(); // the user's click, delivered through the message loop
    EXPECT_TRUE (shownEventually ([&] (nembra_test::Look& look)
    {
        look.equal (clickedAt.size(), 1u) << "onClick ran once";
        if (clickedAt.size() == 1)
            look.equal (clickedAt[0], 1.0f) << "onClick ran before the parameter took the click";
    }));
    EXPECT_EQ (parameter ("bypass").getValue(), 1.0f);
}

// However a control nests its own begins and ends (a slider opens a drag on a press and another
// inside it on a double-click), the host hears one begin and one end; an end with no begin is
// dropped, and a gesture still open when the attachment goes is ended then.
TEST_F (AudioSafeAttachments, GiveTheHostOneBeginAndOneEndPerTouchHoweverTheControlNestsThem)
{
    using Lines = std::vector<std::string>;
    controls_test::HostEditLog log (host);
    auto attachment = std::make_unique<AudioSafeParameterAttachment> (parameter ("gain"), nullptr, nullptr);

    attachment->beginGesture();
    attachment->beginGesture();
    attachment->setValueAsPartOfGesture (40.0f);
    attachment->endGesture();
    EXPECT_EQ (log.lines, (Lines { "begin gain", "edit gain" })) << "the inner end closed the touch";
    attachment->setValueAsCompleteGesture (60.0f); // typed while held: inside the same touch
    attachment->endGesture();
    attachment->endGesture(); // one too many
    EXPECT_EQ (log.lines, (Lines { "begin gain", "edit gain", "edit gain", "end gain" }));

    log.lines.clear();
    attachment->setValueAsCompleteGesture (20.0f);
    EXPECT_EQ (log.lines, (Lines { "begin gain", "edit gain", "end gain" })) << "the spare end left a begin behind";

    log.lines.clear();
    attachment->beginGesture();
    attachment->setValueAsPartOfGesture (30.0f);
    attachment.reset(); // the control goes mid-touch: an editor closed, a knob rebound
    EXPECT_EQ (log.lines, (Lines { "begin gain", "edit gain", "end gain" }));
}

TEST_F (AudioSafeAttachments, ATickGoesOnWhenADeliveredValueDeletesAnAttachmentOrTheHost)
{
    // Served in the order the controls came in: slider, button, box. The button's change deletes
    // the slider's attachment, which was served before it: the box, next, must not be skipped.
    {
        PollerHost pollerHost;
        putIntoHost (pollerHost);
        button.onShownStateChange = [this] { sliderAttachment.reset(); };
        for (const auto& b : bindings())
            setOffTheMessageThread (b);
        pollerHost.poller.poll();
        EXPECT_DOUBLE_EQ (slider.getValue(), 80.0);
        EXPECT_TRUE (button.getToggleState());
        EXPECT_EQ (box.getSelectedItemIndex(), 2) << "the tick skipped the attachment after the deleting one";
        EXPECT_EQ (pollerHost.poller.getNumServed(), 2);
        button.onShownStateChange = nullptr;
        pollerHost.removeChildComponent (&panel);
    }

    // The slider's change deletes the host, poller and all, in the middle of that poller's tick:
    // the tick stops, and the others take their values on timers of their own.
    sliderAttachment = std::make_unique<AudioSafeSliderAttachment> (parameter ("feedback"), slider);
    for (const auto& b : bindings())
        parameter (b.id).setValueNotifyingHost (0.0f);
    auto pollerHost = std::make_unique<PollerHost>();
    putIntoHost (*pollerHost);
    slider.onValueChange = [&pollerHost] { pollerHost.reset(); };
    for (const auto& b : bindings())
        setOffTheMessageThread (b);
    auto* poller = &pollerHost->poller;
    poller->poll();
    ASSERT_EQ (pollerHost, nullptr);
    EXPECT_TRUE (shownEventually ([this] (nembra_test::Look& look) { allShown (look); }));
}
} // namespace
