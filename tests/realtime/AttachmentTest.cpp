// The editor's controls follow parameters that move on the audio thread (host automation, a
// MIDI-learn announcement) without that thread posting a message: no allocation and no lock there
// beyond the parameter's own listener lock, and the control takes the value on its timer.
#include "framework/controls/AudioSafeAttachments.h"
#include "framework/controls/tests/ControlsTestUtil.h"
#include "tests/realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using controls_test::ParameterHost;

void pumpPastTheTimer()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4 * 1000 / AudioSafeParameterAttachment::pollHz);
}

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
    std::vector<Binding> bindings()
    {
        return { { "feedback", [this] { return slider.getValue(); }, 0.8f, 80.0 },
                 { "bypass", [this] { return button.getToggleState() ? 1.0 : 0.0; }, 1.0f, 1.0 },
                 { "spread", [this] { return (double) box.getSelectedItemIndex(); }, 1.0f, 2.0 } };
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    juce::Slider slider;
    juce::ToggleButton button;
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
        std::thread audio ([&] { parameter (b.id).setValueNotifyingHost (b.normalised); });
        audio.join();
        EXPECT_EQ (b.shown(), before) << "the audio thread touched the control";
        pumpPastTheTimer();
        EXPECT_DOUBLE_EQ (b.shown(), b.expected);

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
        pumpPastTheTimer();
        EXPECT_DOUBLE_EQ (b.shown(), b.expected);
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
    for (const auto& b : bindings())
    {
        SCOPED_TRACE (b.id);
        const auto counts = countOf (b.id);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_LE (counts.locks, bare.locks);
    }
}
} // namespace
