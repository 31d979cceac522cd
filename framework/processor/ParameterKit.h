#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Range mapping and value texts shared by every product's parameter table.

// A range whose normalised position runs over the n-th root of the value, so that a knob spends
// most of its travel on small values. degree is 2, 3, 4 or 0.5 (the inverse: squares).
juce::NormalisableRange<float> rootSkewedRange (float start, float end, float degree, bool roundToWhole = false);

// A plain linear range (skew 1) with a step; 0 for a continuous one.
inline juce::NormalisableRange<float> linearRange (float start, float end, float interval)
{
    return { start, end, interval };
}

juce::String intValueToText (float value, int maximumLength = 0);
juce::String onOffText (float value, int maximumLength = 0);
juce::String decimalsValueToText (float value, int decimals);

using ValueToText = std::function<juce::String (float, int)>;
using TextToValue = std::function<float (const juce::String&)>;
using ChangeFunction = std::function<void (float)>;

// Forwards a parameter's new plain value to a stored function (the engine setter).
class ParamChangeCallback : public juce::AudioProcessorValueTreeState::Listener,
                            public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParamChangeCallback>;

    ParamChangeCallback (ChangeFunction changeFunction, std::atomic<float>* rawValueToUse)
        : change (std::move (changeFunction)), rawValue (rawValueToUse) {}

    void parameterChanged (const juce::String&, float newValue) override { change (newValue); }

    // The value the parameter tree holds now, handed over whether or not it changed.
    void refresh() { change (rawValue->load (std::memory_order_relaxed)); }

private:
    ChangeFunction change;
    std::atomic<float>* rawValue;
};

// A float parameter that tells the host it changes other parameters.
template <typename ParameterType>
class MetaParameter : public ParameterType
{
public:
    using ParameterType::ParameterType;
    bool isMetaParameter() const override { return true; }
};

template <typename... Args>
std::unique_ptr<juce::AudioParameterFloat> makeMetaParameter (Args&&... args)
{
    return std::make_unique<MetaParameter<juce::AudioParameterFloat>> (std::forward<Args> (args)...);
}
