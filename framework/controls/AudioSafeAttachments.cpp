#include "framework/controls/AudioSafeAttachments.h"

AudioSafeParameterAttachment::AudioSafeParameterAttachment (juce::RangedAudioParameter& parameterToUse,
                                                            std::function<void (float)> onChangeToUse,
                                                            juce::UndoManager* undoManagerToUse)
    : parameter (parameterToUse),
      undoManager (undoManagerToUse),
      onChange (std::move (onChangeToUse))
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    parameter.addListener (this);
    startTimerHz (pollHz);
}

AudioSafeParameterAttachment::~AudioSafeParameterAttachment()
{
    stopTimer();
    parameter.removeListener (this);
}

void AudioSafeParameterAttachment::sendInitialUpdate()
{
    noted.store (false);
    deliver (parameter.getValue());
}

void AudioSafeParameterAttachment::parameterValueChanged (int, float normalised)
{
    if (juce::Thread::getCurrentThreadId() == messageThread)
    {
        noted.store (false);
        deliver (normalised);
        return;
    }

    // The value first: the timer reads it after it has seen the flag.
    notedValue.store (normalised, std::memory_order_relaxed);
    noted.store (true, std::memory_order_release);
}

void AudioSafeParameterAttachment::timerCallback()
{
    if (noted.exchange (false, std::memory_order_acquire))
        deliver (notedValue.load (std::memory_order_relaxed));
}

void AudioSafeParameterAttachment::deliver (float normalised)
{
    if (onChange != nullptr)
        onChange (parameter.convertFrom0to1 (normalised));
}

void AudioSafeParameterAttachment::setValueAsCompleteGesture (float value)
{
    const auto normalised = parameter.convertTo0to1 (value);
    if (parameter.getValue() == normalised)
        return;
    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

void AudioSafeParameterAttachment::beginGesture()
{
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
    parameter.endChangeGesture();
}

//==============================================================================
AudioSafeSliderAttachment::AudioSafeSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& sliderToUse,
                                                      juce::UndoManager* undoManager)
    : slider (sliderToUse),
      attachment (parameter, [this] (float value) { setValue (value); }, undoManager)
{
    slider.valueFromTextFunction = [&parameter] (const juce::String& text)
    { return (double) parameter.convertFrom0to1 (parameter.getValueForText (text)); };
    slider.textFromValueFunction = [&parameter] (double value)
    { return parameter.getText (parameter.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));

    // The slider works in doubles over the parameter's own float range and mapping, so that its
    // positions and snapping are exactly the parameter's.
    const auto range = parameter.getNormalisableRange();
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
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (value, juce::sendNotificationSync);
}

void AudioSafeSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture ((float) slider.getValue());
}

//==============================================================================
AudioSafeButtonAttachment::AudioSafeButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& buttonToUse,
                                                      juce::UndoManager* undoManager)
    : button (buttonToUse),
      attachment (parameter, [this] (float value) { setValue (value); }, undoManager)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

AudioSafeButtonAttachment::~AudioSafeButtonAttachment()
{
    button.removeListener (this);
}

void AudioSafeButtonAttachment::setValue (float value)
{
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

void AudioSafeButtonAttachment::buttonClicked (juce::Button*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}

//==============================================================================
AudioSafeComboBoxAttachment::AudioSafeComboBoxAttachment (juce::RangedAudioParameter& parameterToUse,
                                                          juce::ComboBox& comboBoxToUse,
                                                          juce::UndoManager* undoManager)
    : comboBox (comboBoxToUse),
      parameter (parameterToUse),
      attachment (parameterToUse, [this] (float value) { setValue (value); }, undoManager)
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
    const auto normalised = items > 1 ? (float) comboBox.getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (normalised));
}
