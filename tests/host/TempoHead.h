#pragma once
// A play head for tests that drive a processor as a host does, in process or through the test host.
// It needs nothing but JUCE, so in-process tests may include it too.
#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace TestHost
{
// A host's play head, playing from the start of the timeline in 4/4 (or stopped there): at this
// tempo, or with none.
class TempoHead final : public juce::AudioPlayHead
{
public:
    explicit TempoHead (std::optional<double> bpmToReport, bool isPlaying = true) : bpm (bpmToReport), playing (isPlaying) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        if (bpm)
            position.setBpm (*bpm);
        position.setIsPlaying (playing);
        position.setTimeInSamples (0);
        position.setTimeSignature (TimeSignature {});
        return position;
    }

private:
    std::optional<double> bpm;
    bool playing;
};
} // namespace TestHost
