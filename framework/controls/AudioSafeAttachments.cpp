/*
 * Keeps controls and parameters in step without posting messages from the audio thread. An
 * attachment listens to its parameter. A change made on the message thread goes straight to
 * onChange. A change from any other thread is stored in two atomics, and a ParameterPoller's timer
 * tick calls takeNotedChange on each attachment it serves. Each attachment binds to the poller of
 * the nearest Host around its control, rebinding as the control moves, or else to a poller it
 * owns; the slider, button and combo box wrappers turn control actions into gestures and use flags
 * so a delivered value does not echo back into the parameter.
 */
#include "framework/controls/AudioSafeAttachments.h"

#include <algorithm>

ParameterPoller::ParameterPoller() = default;

// Stopping the timer first means no tick starts during teardown; the flag tells a poll() further
// up the stack, when this destructor runs from a delivered value, to return without touching this
// object.
ParameterPoller::~ParameterPoller()
{
    ticker.stopTimer();
    if (deletedDuringTick != nullptr)
        *deletedDuringTick = true;

    // Each attachment still served finds another poller, which must not be this one.
    closing = true;
    // The list is moved out and cleared first, so pollerGone, which rebinds each attachment
    // elsewhere, runs over a copy this poller no longer holds.
    const auto stillServed = std::move (served);
    served.clear();
    for (auto* attachment : stillServed)
        attachment->pollerGone();
}

void ParameterPoller::poll()
{
    if (deletedDuringTick != nullptr)
        return; // a delivered value asked for a tick within this one

    // The flag lives on this stack frame, so it can still be read after the poller is deleted.
    bool deleted = false;
    deletedDuringTick = &deleted;
    // tickIndex is a member so remove() can shift it, and the size is read again on each pass
    // because a delivery may add or remove attachments.
    for (tickIndex = 0; tickIndex < (int) served.size(); ++tickIndex)
    {
        served[(size_t) tickIndex]->takeNotedChange();
        // The poller is gone: return without resetting its members.
        if (deleted)
            return;
    }
    tickIndex = -1;
    deletedDuringTick = nullptr;
}

bool ParameterPoller::isServing (const AudioSafeParameterAttachment& attachment) const noexcept
{
    return std::find (served.begin(), served.end(), &attachment) != served.end();
}

void ParameterPoller::add (AudioSafeParameterAttachment& attachment)
{
    // Adding is refused while the poller is closing, and duplicates are not allowed; the timer
    // starts with the first attachment.
    jassert (! closing && ! isServing (attachment));
    served.push_back (&attachment);
    if (! ticker.isTimerRunning())
        ticker.startTimerHz (pollHz);
}

void ParameterPoller::remove (AudioSafeParameterAttachment& attachment)
{
    const auto found = std::find (served.begin(), served.end(), &attachment);
    if (found == served.end())
        return;

    // A tick under way goes on with the attachment that followed the removed one.
    if ((int) (found - served.begin()) <= tickIndex)
        --tickIndex;
    served.erase (found);
    // No timer runs when there are no attachments.
    if (served.empty())
        ticker.stopTimer();
}

//==============================================================================
AudioSafeParameterAttachment::AudioSafeParameterAttachment (juce::RangedAudioParameter& parameterToUse,
                                                            std::function<void (float)> onChangeToUse,
                                                            juce::UndoManager* undoManagerToUse,
                                                            juce::Component* controlToFollow)
    : parameter (parameterToUse),
      undoManager (undoManagerToUse),
      onChange (std::move (onChangeToUse)),
      control (controlToFollow)
{
    // Construction must happen on the message thread, because messageThread is captured then.
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    if (control != nullptr)
        control->addComponentListener (this);
    followHost();
    parameter.addListener (this);
}

AudioSafeParameterAttachment::~AudioSafeParameterAttachment()
{
    // A control that goes mid-touch (its editor closed, the control rebound) leaves no gesture open.
    if (openGestures > 0)
        parameter.endChangeGesture();
    parameter.removeListener (this);
    if (control != nullptr)
        control->removeComponentListener (this);
    // Leaving the poller's list keeps its tick from reaching this attachment after it is gone.
    if (poller != nullptr)
        poller->remove (*this);
}

void AudioSafeParameterAttachment::followHost()
{
    // A host's poller is preferred unless it is closing, which is the case while its destructor
    // rebinds its attachments.
    ParameterPoller* wanted = nullptr;
    if (control != nullptr)
        if (auto* host = control->findParentComponentOfClass<ParameterPoller::Host>())
            if (! host->getParameterPoller().closing)
                wanted = &host->getParameterPoller();

    if (wanted == nullptr)
    {
        // The own poller is made lazily and kept while no host is found, so repeated calls outside
        // a host reuse it.
        if (ownPoller == nullptr)
            ownPoller = std::make_unique<ParameterPoller>();
        wanted = ownPoller.get();
    }

    if (wanted != poller)
    {
        // The noted change, if any, stays noted here: the next poller's tick takes it.
        if (poller != nullptr)
            poller->remove (*this);
        poller = wanted;
        poller->add (*this);
    }

    // Once a host serves this attachment, the own poller and its timer are destroyed, as happens
    // when the control is placed inside a host after construction.
    if (ownPoller != nullptr && poller != ownPoller.get())
        ownPoller.reset();
}

void AudioSafeParameterAttachment::pollerGone()
{
    // Cleared first, so followHost does not call remove on the poller being destroyed, whose list
    // is already empty.
    poller = nullptr;
    followHost();
}

void AudioSafeParameterAttachment::sendInitialUpdate()
{
    // Any pending noted change is dropped because the current value is delivered now; a later tick
    // would otherwise deliver an older value.
    noted.store (false);
    deliver (parameter.getValue());
}

void AudioSafeParameterAttachment::parameterValueChanged (int, float normalised)
{
    if (juce::Thread::getCurrentThreadId() == messageThread)
    {
        // On the message thread the value is delivered at once, and a pending note is dropped as
        // superseded.
        noted.store (false);
        deliver (normalised);
        return;
    }

    // The value first: the poller reads it after it has seen the flag.
    notedValue.store (normalised, std::memory_order_relaxed);
    // Several notes before a tick keep only the last value; the release pairs with the acquire in
    // takeNotedChange.
    noted.store (true, std::memory_order_release);
}

void AudioSafeParameterAttachment::takeNotedChange()
{
    // Exchange clears the flag in one step, so a note made after it survives to the next tick.
    if (noted.exchange (false, std::memory_order_acquire))
        deliver (notedValue.load (std::memory_order_relaxed));
}

void AudioSafeParameterAttachment::deliver (float normalised)
{
    // onChange may be empty; it receives the value in the parameter's own range.
    if (onChange != nullptr)
        onChange (parameter.convertFrom0to1 (normalised));
}

void AudioSafeParameterAttachment::setValueAsCompleteGesture (float value)
{
    const auto normalised = parameter.convertTo0to1 (value);
    // An unchanged value opens no gesture and no undo transaction.
    if (parameter.getValue() == normalised)
        return;
    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

void AudioSafeParameterAttachment::beginGesture()
{
    // Only the outermost begin acts: a drag begin and a nested double-click begin leave
    // openGestures at 2, and only the second end reaches the parameter.
    if (openGestures++ > 0)
        return;
    // Each outermost gesture starts a new undo transaction.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void AudioSafeParameterAttachment::setValueAsPartOfGesture (float value)
{
    const auto normalised = parameter.convertTo0to1 (value);
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void AudioSafeParameterAttachment::endGesture()
{
    // An end with no open gesture is dropped, so the count never goes below zero.
    if (openGestures == 0 || --openGestures > 0)
        return;
    parameter.endChangeGesture();
}

//==============================================================================
AudioSafeSliderAttachment::AudioSafeSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& sliderToUse,
                                                      juce::UndoManager* undoManager)
    : slider (sliderToUse),
      attachment (parameter, [this] (float value) { setValue (value); }, undoManager, &sliderToUse)
{
    slider.valueFromTextFunction = [&parameter] (const juce::String& text)
    { return (double) parameter.convertFrom0to1 (parameter.getValueForText (text)); };
    slider.textFromValueFunction = [&parameter] (double value)
    { return parameter.getText (parameter.convertTo0to1 ((float) value), 0); };
    // A double-click restores the default, converted from normalised to the parameter's range.
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));

    // The slider works in doubles over the parameter's own float range and mapping, so that its
    // positions and snapping are exactly the parameter's.
    const auto range = parameter.getNormalisableRange();
    // Copies the parameter's range with other ends, so the slider's conversions keep the
    // parameter's mapping whatever ends the slider passes.
    auto withEnds = [range] (double start, double end)
    {
        auto r = range;
        r.start = (float) start;
        r.end = (float) end;
        return r;
    };
    juce::NormalisableRange<double> sliderRange {
        (double) range.start,
        (double) range.end,
        [withEnds] (double start, double end, double normalised)
        { return (double) withEnds (start, end).convertFrom0to1 ((float) normalised); },
        [withEnds] (double start, double end, double value)
        { return (double) withEnds (start, end).convertTo0to1 ((float) value); },
        [withEnds] (double start, double end, double value)
        { return (double) withEnds (start, end).snapToLegalValue ((float) value); }
    };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // The listener is added last, so the initial value shown on the slider is not sent back to the
    // parameter.
    attachment.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

AudioSafeSliderAttachment::~AudioSafeSliderAttachment()
{
    slider.removeListener (this);
}

void AudioSafeSliderAttachment::setValue (float value)
{
    // The sync notification lets other slider listeners hear the value now, while the flag keeps
    // sliderValueChanged from writing it back.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (value, juce::sendNotificationSync);
}

void AudioSafeSliderAttachment::setValueAsCompleteGesture (double value)
{
    {
        const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
        // Set without notification so the slider limits and snaps the value; the slider's result
        // is what the parameter gets.
        slider.setValue (value, juce::dontSendNotification);
    }
    attachment.setValueAsCompleteGesture ((float) slider.getValue());
}

void AudioSafeSliderAttachment::sliderValueChanged (juce::Slider*)
{
    // Only the user's moves reach the parameter, as part of the drag's gesture.
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture ((float) slider.getValue());
}

//==============================================================================
AudioSafeButtonAttachment::AudioSafeButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& buttonToUse,
                                                      juce::UndoManager* undoManager)
    : button (buttonToUse),
      attachment (parameter, [this] (float value) { setValue (value); }, undoManager, &buttonToUse)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

AudioSafeButtonAttachment::~AudioSafeButtonAttachment()
{
    button.removeListener (this);
}

// Shown without a click: what a click sets off (onClick, listeners) is for the user's clicks, not
// for a state, preset, host edit or learnt controller that moved the parameter.
void AudioSafeButtonAttachment::setValue (float value)
{
    // Any value of 0.5 or more shows as on.
    button.setToggleState (value >= 0.5f, juce::dontSendNotification);
}

// A button's listeners hear a click before its onClick runs: onClick finds the parameter set.
void AudioSafeButtonAttachment::buttonClicked (juce::Button*)
{
    attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}

//==============================================================================
AudioSafeComboBoxAttachment::AudioSafeComboBoxAttachment (juce::RangedAudioParameter& parameterToUse,
                                                          juce::ComboBox& comboBoxToUse,
                                                          juce::UndoManager* undoManager)
    : comboBox (comboBoxToUse),
      parameter (parameterToUse),
      attachment (parameterToUse, [this] (float value) { setValue (value); }, undoManager, &comboBoxToUse)
{
    attachment.sendInitialUpdate();
    comboBox.addListener (this);
}

AudioSafeComboBoxAttachment::~AudioSafeComboBoxAttachment()
{
    comboBox.removeListener (this);
}

void AudioSafeComboBoxAttachment::setValue (float value)
{
    // With 4 items, a normalised 0.6 gives roundToInt(1.8) = 2.
    const auto index = juce::roundToInt (parameter.convertTo0to1 (value) * (float) (comboBox.getNumItems() - 1));
    if (index == comboBox.getSelectedItemIndex())
        return;

    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    comboBox.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void AudioSafeComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    const auto items = comboBox.getNumItems();
    // A single item maps to 0; index 2 of 4 items gives 2/3.
    const auto normalised = items > 1 ? (float) comboBox.getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (normalised));
}
