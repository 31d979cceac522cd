// What a parameter marked for the host is heard as: its value as it stands by the time the timer
// runs, once, on the message thread, as a gesture of its own, whichever thread marked it and however
// often.
#include "framework/processor/HostAnnouncer.h"
#include "framework/processor/tests/BareProcessor.h"
#include "framework/processor/tests/Eventually.h"
#include "framework/processor/tests/ProcessorTestSupport.h"

#include <thread>
#include <vector>

namespace
{
class ThreeParameters final : public BareProcessor
{
public:
    ThreeParameters() : BareProcessor ("three")
    {
        for (const auto* id : { "a", "b", "c" })
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.0f));
    }
};

// The host's wrapper, as far as it listens: which parameter, what value, on the message thread or not.
class Wrapper final : public juce::AudioProcessorListener
{
public:
    struct Heard
    {
        int index;
        float value;
        bool onMessageThread;
        bool operator== (const Heard& other) const
        {
            return index == other.index && value == other.value && onMessageThread == other.onMessageThread;
        }
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        heard.push_back ({ index, value, juce::MessageManager::getInstance()->isThisTheMessageThread() });
        insideGesture.push_back (openGesture == index);
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { openGesture = index; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        EXPECT_EQ (openGesture, index);
        openGesture = -1;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<Heard> heard;
    std::vector<bool> insideGesture; // each value heard between its parameter's begin and end
    int openGesture = -1;
};

void pumpFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
} // namespace

TEST (HostAnnouncer, RepeatsEachMarkedValueOnceOnTheMessageThreadAsItStandsThen)
{
    ThreeParameters processor;
    Wrapper wrapper;
    processor.addListener (&wrapper);
    const auto& parameters = processor.getParameters();
    {
        HostAnnouncer announcer (processor);

        parameters[0]->setValue (0.25f);
        announcer.announceLater (*parameters[0]);
        announcer.announceLater (*parameters[0]);
        std::thread audioThread ([&] { announcer.announceLater (*parameters[2]); });
        audioThread.join();
        parameters[2]->setValue (0.75f); // after the mark: the value by the time it is heard counts
        EXPECT_TRUE (wrapper.heard.empty()) << "nothing before the message loop runs";

        const std::vector<Wrapper::Heard> expected { { 0, 0.25f, true }, { 2, 0.75f, true } };
        EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
        {
            look.equal (wrapper.heard, expected) << "what the wrapper heard";
            look.equal (wrapper.insideGesture, std::vector<bool> (expected.size(), true)) << "each inside its gesture";
            look.equal (wrapper.openGesture, -1) << "a gesture left open";
        }));

        // Once: a few more of the timer's periods bring nothing more.
        pumpFor (5 * HostAnnouncer::intervalMs);
        EXPECT_EQ (wrapper.heard.size(), expected.size()) << "heard again";
    }
    processor.removeListener (&wrapper);
}
