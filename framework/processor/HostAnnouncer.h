#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// Tells the host again, from the message thread, of parameter values the plug-in set itself in
// answer to a change. JUCE 7's VST3 wrapper drops every notification made inside the host's own
// parameter callback, on the audio thread (where it applies host edits before process) as on the
// message thread, so a value set in answer to a host edit (a ModeUp press stepping Mode) would never
// reach the host: it would show and automate the old one. Marking a parameter takes no lock and
// allocates nothing, from any thread; the timer then repeats each marked parameter's value, as it
// stands by then, to its listeners (the wrapper among them) once, as a gesture of its own, outside
// any callback of the host.
// A value the host has heard already is only heard again, unchanged.
class HostAnnouncer : private juce::Timer
{
public:
    explicit HostAnnouncer (juce::AudioProcessor& processorToUse);
    ~HostAnnouncer() override;

    // Any parameter of the processor, by its index (the first 64).
    void announceLater (const juce::AudioProcessorParameter& parameter) noexcept;

    // What the timer does: every marked parameter's value to its listeners, message thread.
    void announcePending();

    static constexpr int intervalMs = 20;

private:
    void timerCallback() override { announcePending(); }

    juce::AudioProcessor& processor;
    std::atomic<std::uint64_t> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE (HostAnnouncer)
};
