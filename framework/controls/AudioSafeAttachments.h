#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AudioSafeParameterAttachment;

// One message-thread timer that hands every attachment it serves what was noted for it on other
// threads, however many controls there are. A component that offers one (ParameterPoller::Host:
// every ProductEditor) serves the attachments of all the controls inside it; an attachment whose
// control sits inside no host runs a poller of its own, so a control used on its own keeps working.
class ParameterPoller
{
public:
    // A component whose descendants' attachments this poller serves.
    struct Host
    {
        virtual ~Host() = default;
        virtual ParameterPoller& getParameterPoller() = 0;
    };

    ParameterPoller();
    // Attachments still served then go on with a poller of their own.
    ~ParameterPoller();

    // One tick: every attachment served takes the change noted for it, if any.
    void poll();

    int getNumServed() const noexcept { return (int) served.size(); }
    bool isServing (const AudioSafeParameterAttachment& attachment) const noexcept;

    // How often the timer ticks; it runs while the poller serves anyone.
    static constexpr int pollHz = 30;

private:
    friend class AudioSafeParameterAttachment;
    void add (AudioSafeParameterAttachment& attachment);
    void remove (AudioSafeParameterAttachment& attachment);

    struct Ticker : juce::Timer
    {
        explicit Ticker (ParameterPoller& ownerToTick) : owner (ownerToTick) {}
        void timerCallback() override { owner.poll(); }
        ParameterPoller& owner;
    };

    Ticker ticker { *this };
    std::vector<AudioSafeParameterAttachment*> served;
    // While a tick runs: where it is in served, and a flag the destructor raises (set only then).
    // What a delivered value sets off may rebind controls, or delete an attachment together with
    // its own poller.
    int tickIndex = -1;
    bool* deletedDuringTick = nullptr;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterPoller)
};

// Keeps a control and a parameter in step, as JUCE's parameter attachments do, but never posts a
// message from another thread: a change that reaches the parameter's listeners on the audio
// thread (host automation, a MIDI-learn announcement) is only noted there, in atomics, and the
// control takes it at the next tick of the poller that serves it (on the message thread). JUCE's
// attachments post an asynchronous update from that thread, which allocates and locks the message
// queue while the editor is open. Changes made on the message thread reach the control at once.
class AudioSafeParameterAttachment : private juce::AudioProcessorParameter::Listener,
                                     private juce::ComponentListener
{
public:
    // onChange receives the parameter's value in its own range (not normalised). The control is the
    // one kept in step: the poller of the nearest host around it serves this attachment, followed
    // as the control moves; without a control, or outside every host, a poller of its own does.
    AudioSafeParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> onChange,
                                  juce::UndoManager* undoManager, juce::Component* control = nullptr);
    ~AudioSafeParameterAttachment() override;

    void sendInitialUpdate();

    // One touch of a control is one gesture for the host, however the control nests its own: a
    // slider opens a drag on the press and another inside it on a double-click, a gate button's
    // click falls inside its press. Only the outermost begin and end reach the parameter; an end
    // with no begin is dropped, and a gesture still open when the attachment goes is ended then.
    void setValueAsCompleteGesture (float value);
    void beginGesture();
    void setValueAsPartOfGesture (float value);
    void endGesture();

    // Whether no host serves it, so that it runs a poller (a timer) of its own.
    bool hasOwnPoller() const noexcept { return ownPoller != nullptr; }

    static constexpr int pollHz = ParameterPoller::pollHz;

private:
    friend class ParameterPoller;

    // What a poller's tick does: deliver the change noted on another thread, if there is one.
    void takeNotedChange();
    void parameterValueChanged (int, float normalised) override;
    void parameterGestureChanged (int, bool) override {}
    void componentParentHierarchyChanged (juce::Component&) override { followHost(); }
    void followHost();
    void pollerGone();
    void deliver (float normalised);

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void (float)> onChange;
    juce::Component* const control;
    ParameterPoller* poller = nullptr;
    std::unique_ptr<ParameterPoller> ownPoller;
    // Taken at construction, on the message thread: asking JUCE which thread that is locks a mutex.
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
    std::atomic<float> notedValue { 0.0f };
    std::atomic<bool> noted { false };
    int openGestures = 0; // begins not yet ended, message thread only

    JUCE_DECLARE_NON_COPYABLE (AudioSafeParameterAttachment)
};

// A slider of the parameter's range, text conversions and default.
class AudioSafeSliderAttachment : private juce::Slider::Listener
{
public:
    AudioSafeSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider,
                               juce::UndoManager* undoManager = nullptr);
    ~AudioSafeSliderAttachment() override;

    // A value set on the slider outside a drag (typed in): limited and snapped by the slider, then
    // passed on as one complete gesture, as a drag is; nothing when the parameter keeps its value.
    void setValueAsCompleteGesture (double value);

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

// A toggle: on is 1, off is 0, each click one complete gesture. A change of the parameter moves the
// button without clicking it; the button's onClick runs for the user's clicks only, after the
// parameter has taken the click.
class AudioSafeButtonAttachment : private juce::Button::Listener
{
public:
    AudioSafeButtonAttachment (juce::RangedAudioParameter& parameter, juce::Button& button,
                               juce::UndoManager* undoManager = nullptr);
    ~AudioSafeButtonAttachment() override;

    // A press held as one touch (a momentary button): the clicks inside it join its gesture.
    void beginTouch() { attachment.beginGesture(); }
    void endTouch() { attachment.endGesture(); }

private:
    void setValue (float value);
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    AudioSafeParameterAttachment attachment;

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
