/*
 * Gives the control tests a processor with a parameter tree, a knob whose hover state the test
 * sets by hand, and helpers that paint components into images, measure their pixels, and build and
 * deliver mouse events. Tests bind controls to ParameterHost::state, drive them with mouseEvent,
 * pressDown and release or with HoverKnob::hovered, and check the pictures with isTransparent or
 * inkOf. Where a parameter is changed outside the control, the tests call runMessageLoop before
 * reading what the control shows.
 */
#pragma once

#include "framework/controls/QuibbKnob.h"
#include "framework/controls/tests/HostEditLog.h"
#include "framework/controls/tests/SamePixels.h"
#include "framework/processor/tests/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

namespace controls_test
{
// A processor with just a parameter tree: the parameters the controls bind to in the tests.
class ParameterHost : public BareProcessor
{
public:
    // The tree is built from createLayout with no undo manager, so each change goes straight to
    // the parameters.
    ParameterHost() : BareProcessor ("ParameterHost"), state (*this, nullptr, "STATE", createLayout()) {}

    // The raw value is the plain one in the parameter's own range, not 0..1: 300 for "time" at its
    // default.
    float plainValue (const juce::String& id) const { return state.getRawParameterValue (id)->load(); }

    // Converts the plain value through the parameter's range and notifies the host, so attachments
    // and processor listeners such as HostEditLog hear it: 62.5 on "feedback" (0..100) is sent as
    // 0.625.
    void setPlain (const juce::String& id, float value)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Public so tests can attach controls to it by parameter ID.
    juce::AudioProcessorValueTreeState state;

private:
    // Every parameter gets version 1 of its ID, a unit label and its own text functions; bypass
    // and sync pass no parser.
    static std::unique_ptr<juce::AudioParameterFloat> makeFloat (
        const char* id, const char* name, const char* unit, juce::NormalisableRange<float> range, float defaultValue,
        std::function<juce::String (float, int)> toText, std::function<float (const juce::String&)> fromText = nullptr)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, range, defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (unit).withStringFromValueFunction (std::move (toText))
                                                 .withValueFromStringFunction (std::move (fromText)));
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The int argument, the maximum length, is ignored: 25 shows as "25.0" here, "25" through
        // whole and 0.5 as "0.50" through twoDecimals.
        const auto oneDecimal = [] (float v, int) { return juce::String (v, 1); };
        const auto whole = [] (float v, int) { return juce::String (juce::roundToInt (v)); };
        const auto twoDecimals = [] (float v, int) { return juce::String (v, 2); };
        // Anything above 0.5 reads "On".
        const auto onOff = [] (float v, int) { return juce::String (v > 0.5f ? "On" : "Off"); };
        const auto number = [] (const juce::String& t) { return t.getFloatValue(); };
        // Takes seconds as well as milliseconds: "1.5s" is 1500.
        const auto milliseconds = [] (const juce::String& t)
        {
            const auto trimmed = t.trim();
            // The "ms" test is needed because "300ms" also ends in "s": without it, that text
            // would be read as 300 seconds, 300000. "1.5s" drops the "s" and gives 1500.
            if (trimmed.endsWithIgnoreCase ("s") && ! trimmed.endsWithIgnoreCase ("ms"))
                return trimmed.dropLastCharacters (1).getFloatValue() * 1000.0f;
            // A bare number is already milliseconds: "250" is 250.
            return trimmed.getFloatValue();
        };

        // Feedback and gain share range and default but differ in text (25.0 against 25), which
        // the rebinding test relies on.
        layout.add (makeFloat ("feedback", "Feedback", "%", { 0.0f, 100.0f }, 25.0f, oneDecimal, number));
        layout.add (makeFloat ("gain", "Gain", "dB", { 0.0f, 100.0f }, 25.0f, whole, number));
        // The range ends at 2000, so a typed 9000 ends at 2000.
        layout.add (makeFloat ("time", "Delay Time", "ms", { 1.0f, 2000.0f }, 300.0f, whole, milliseconds));
        layout.add (makeFloat ("mix", "Mix", "", { 0.0f, 1.0f }, 0.5f, twoDecimals, number));
        // Spread's unit is one space where mix's is empty; the knob test checks how each is joined
        // to the value.
        layout.add (makeFloat ("spread", "Spread", " ", { 0.0f, 1.0f }, 0.25f, twoDecimals, number));
        // An interval of 1 leaves bypass and sync only the values 0 and 1.
        layout.add (makeFloat ("bypass", "Bypass", "", { 0.0f, 1.0f, 1.0f }, 0.0f, onOff));
        layout.add (makeFloat ("sync", "Sync", "", { 0.0f, 1.0f, 1.0f }, 1.0f, onOff));
        return layout;
    }
};

// The hover state comes from the desktop's mouse sources, which need a display; the tests set it.
class HoverKnob : public LabelKnob
{
public:
    bool hovered = false;

protected:
    // The knob reads the test's flag in place of the pointer's real position.
    bool isPointerOver() const override { return hovered; }
};

inline juce::Image renderComponent (juce::Component& component)
{
    // jmax keeps a component with no size at a 1 x 1 image; the cleared image leaves every
    // unpainted pixel at alpha 0.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Right and bottom edges are exclusive; an empty area counts as transparent.
inline bool isTransparent (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Sum of alpha over the image: the amount of ink, which grows with the square of a font's size.
inline double inkOf (const juce::Image& image)
{
    // Each pixel adds 0..255: a fully opaque 10 x 10 square gives 25500.
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getAlpha();
    return sum;
}

// A mouse event on `component` as the desktop's mouse delivers it: at `position`, pressed at
// `downAt` (a drag where they differ), the press's `clicks`.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                      juce::Point<float> downAt, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The event's component and originator are both `component`, and it counts as a drag only
    // where position and downAt differ.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now, clicks,
                             position != downAt);
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods,
                                    juce::Component* eventComponent = nullptr)
{
    // A press and position at the same point, so the event is a single click, never a drag;
    // eventComponent lets a test say the event came from a child such as the slider or the label.
    const juce::Point<float> position (2.0f, 2.0f);
    return mouseEventAt (eventComponent != nullptr ? *eventComponent : component, position, mods, position, 1);
}

// A press on a parameter button's picture, and its release at `releaseAt` (the control's own
// coordinates), delivered as JUCE delivers them: to the button first, then to the control
// listening to it.
template <typename Control>
void pressDown (Control& control, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto e = mouseEvent (control, mods, &control.button);
    // The call goes through Component, whose mouseDown is public, and dispatches to the button's
    // own handler.
    static_cast<juce::Component&> (control.button).mouseDown (e);
    control.mouseDown (e);
}

template <typename Control>
void release (Control& control, juce::Point<float> releaseAt,
              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    // withNewPosition moves only the current position; the press stays at (2, 2).
    const auto e = mouseEvent (control, mods, &control.button).withNewPosition (releaseAt);
    static_cast<juce::Component&> (control.button).mouseUp (e);
    control.mouseUp (e);
}

inline void runMessageLoop (int milliseconds = 30)
{
    // Runs queued messages for that many milliseconds, so updates posted by attachments arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace controls_test
