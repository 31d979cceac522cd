#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// Keeps a control and a parameter in step, as JUCE's parameter attachments do, but never posts a
// message from another thread: a change that reaches the parameter's listeners on the audio
// thread (host automation, a MIDI-learn announcement) is only noted there, and the control takes
// it on its own message-thread timer. JUCE's attachments post an asynchronous update from that
// thread, which allocates and locks the message queue while the editor is open. Changes made on
// the message thread reach the control at once, as before.
class AudioSafeParameterAttachment : private juce::AudioProcessorParameter::Listener,
                                     private juce::Timer
{
public:
    // onChange receives the parameter's value in its own range (not normalised).
    AudioSafeParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> onChange,
                                  juce::UndoManager* undoManager);
    ~AudioSafeParameterAttachment() override;

    void sendInitialUpdate();

    void setValueAsCompleteGesture (float value);
    void beginGesture();
    void setValueAsPartOfGesture (float value);
    void endGesture();

    // How often the control looks for changes noted on other threads.
    static constexpr int pollHz = 30;

private:
    void parameterValueChanged (int, float normalised) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;
    void deliver (float normalised);

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void (float)> onChange;
    // Taken at construction, on the message thread: asking JUCE which thread that is locks a mutex.
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
    std::atomic<float> notedValue { 0.0f };
    std::atomic<bool> noted { false };

    JUCE_DECLARE_NON_COPYABLE (AudioSafeParameterAttachment)
};

// A slider of the parameter's range, text conversions and default.
class AudioSafeSliderAttachment : private juce::Slider::Listener
{
public:
    AudioSafeSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider,
                               juce::UndoManager* undoManager = nullptr);
    ~AudioSafeSliderAttachment() override;

private:
    void setValue (float value);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    AudioSafeParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (AudioSafeSliderAttachment)
};

// A toggle: on is 1, off is 0, each click one complete gesture.
class AudioSafeButtonAttachment : private juce::Button::Listener
{
public:
    AudioSafeButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& button,
                               juce::UndoManager* undoManager = nullptr);
    ~AudioSafeButtonAttachment() override;

private:
    void setValue (float value);
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    AudioSafeParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (AudioSafeButtonAttachment)
};

// A combo box whose items span the parameter's range evenly, first item at its start.
class AudioSafeComboBoxAttachment : private juce::ComboBox::Listener
{
public:
    AudioSafeComboBoxAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& comboBox,
                                 juce::UndoManager* undoManager = nullptr);
    ~AudioSafeComboBoxAttachment() override;

private:
    void setValue (float value);
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    juce::RangedAudioParameter& parameter;
    AudioSafeParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (AudioSafeComboBoxAttachment)
};
