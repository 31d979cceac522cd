// What a parameter marked for the host is heard as: its value as it stands by the time the timer
// runs, once, on the message thread, as a gesture of its own, whichever thread marked it and however
// often.
#include "framework/processor/HostAnnouncer.h"
#include "framework/processor/tests/ProcessorTestSupport.h"

#include <thread>
#include <vector>

namespace
{
class ThreeParameters final : public juce::AudioProcessor
{
public:
    ThreeParameters()
    {
        for (const auto* id : { "a", "b", "c" })
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.0f));
    }

    const juce::String getName() const override { return "three"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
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

        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (wrapper.heard.size() < 2 && juce::Time::getMillisecondCounter() < deadline)
            pumpFor (5);
        pumpFor (5 * HostAnnouncer::intervalMs);

        const std::vector<Wrapper::Heard> expected { { 0, 0.25f, true }, { 2, 0.75f, true } };
        EXPECT_EQ (wrapper.heard, expected);
        EXPECT_EQ (wrapper.insideGesture, std::vector<bool> (expected.size(), true));
        EXPECT_EQ (wrapper.openGesture, -1);
    }
    processor.removeListener (&wrapper);
}
