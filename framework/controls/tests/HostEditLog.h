#pragma once
// What JUCE's plug-in wrappers hear of a processor's parameters: the VST3 wrapper turns these very
// calls into the host's beginEdit, performEdit and endEdit, and JUCE's VST3 host turns a hosted
// plug-in's back into them. One line each: "begin <id>", "edit <id>", "end <id>"
// (gesture_checks reads them). Message thread only.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace controls_test
{
class HostEditLog : private juce::AudioProcessorListener
{
public:
    using NameOf = std::function<juce::String (juce::AudioProcessorParameter&)>;

    // A parameter is named by its ID (its index where it has none), or by nameOf where one is given
    // (a hosted plug-in's parameters, whose IDs are the host's numbers).
    explicit HostEditLog (juce::AudioProcessor& processorToLog, NameOf nameOfToUse = idOf)
        : processor (processorToLog), nameOf (std::move (nameOfToUse))
    {
        processor.addListener (this);
    }
    ~HostEditLog() override { processor.removeListener (this); }

    std::vector<std::string> lines;

private:
    static juce::String idOf (juce::AudioProcessorParameter& parameter)
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID();
        return juce::String (parameter.getParameterIndex());
    }

    void add (const char* what, int index)
    {
        auto* parameter = processor.getParameters()[index];
        const auto name = parameter != nullptr ? nameOf (*parameter) : juce::String (index);
        lines.push_back (std::string (what) + " " + name.toStdString());
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("edit", index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const NameOf nameOf;

    JUCE_DECLARE_NON_COPYABLE (HostEditLog)
};
} // namespace controls_test
