/*
 * Collects parameters as bits of one atomic word from any thread; each timer tick repeats their
 * current values to listeners on the message thread.
 */
#include "framework/processor/HostAnnouncer.h"

HostAnnouncer::HostAnnouncer (juce::AudioProcessor& processorToUse) : processor (processorToUse)
{
    startTimer (intervalMs);
}

HostAnnouncer::~HostAnnouncer()
{
    stopTimer();
}

void HostAnnouncer::announceLater (const juce::AudioProcessorParameter& parameter) noexcept
{
    const int index = parameter.getParameterIndex();
    jassert (index >= 0 && index < 64);
    // An index outside 0..63 has no bit and is dropped; index 3 sets the value 8.
    if (index >= 0 && index < 64)
        pending.fetch_or (std::uint64_t { 1 } << index, std::memory_order_acq_rel);
}

void HostAnnouncer::announcePending()
{
    // Taking and clearing the marks in one step means a mark set during the loop waits for the
    // next tick instead of being lost.
    auto marked = pending.exchange (0, std::memory_order_acq_rel);
    const auto& parameters = processor.getParameters();
    for (int index = 0; marked != 0; ++index, marked >>= 1)
        if ((marked & 1) != 0 && index < parameters.size())
            if (auto* parameter = parameters[index])
            {
                // A whole gesture: a host takes an edit only between its begin and its end.
                parameter->beginChangeGesture();
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
                parameter->endChangeGesture();
            }
}
