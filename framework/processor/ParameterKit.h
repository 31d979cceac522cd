#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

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

// The text of a value with that many decimals, as a parameter's value-to-text function.
template <int decimals>
juce::String decimalsText (float value, int) { return decimalsValueToText (value, decimals); }

// Whether a typed text holds a number: a decimal digit somewhere in it.
bool textHasNumber (const juce::String& text);

// A typed name with letter case and spacing taken out: "bbd4096" and "BBD  4096" give "BBD 4096".
juce::String typedNameKey (const juce::String& text);

// Where in `items` the name a typed text gives stands, in any letter case and spacing; none when
// it gives none of them. nameOf reads an item's name.
template <typename Items, typename NameOf>
std::optional<int> typedNameIndex (const juce::String& text, const Items& items, NameOf nameOf)
{
    const auto key = typedNameKey (text);
    int index = 0;
    for (const auto& item : items)
    {
        if (key == typedNameKey (nameOf (item)))
            return index;
        ++index;
    }
    return std::nullopt;
}

// A typed number as JUCE's own parse reads it (the leading number, 0 where it starts otherwise);
// none for a text that holds no number, which JUCE would read as 0, the start of most ranges.
std::optional<float> numberInText (const juce::String& text);

// What an on/off parameter reads back: "Off" 0 and "On" 1 (onOffText's texts), a number as
// numberInText reads it, none for any other text.
std::optional<float> onOffFromText (const juce::String& text);

// A parameter's typed-text reader gives the plain value the text asks for, or none when the text
// names no value: the parameter then stays where it is.
using ValueToText = std::function<juce::String (float, int)>;
using TextToValue = std::function<std::optional<float> (const juce::String&)>;
using ChangeFunction = std::function<void (float)>;

enum class ParameterKind
{
    plain,
    meta // a MetaParameter: the host is told that it changes other parameters
};

// One row of a product's parameter table. The range is linear with `step` (0: continuous), or,
// where rootDegree is not 0, rootSkewedRange of that degree (wholeValues rounds it to whole
// numbers). A null text function leaves JUCE's text, a null parser reads numberInText. `change`
// is the change callback: it hands the new plain value to its Target (the engine, its control
// block or the processor) on whichever thread changed the parameter.
template <typename Target>
struct ParameterRow
{
    using TextFunction = juce::String (*) (float value, int maximumLength);
    using ParseFunction = std::optional<float> (*) (const juce::String& text);

    const char* id;
    const char* name;
    const char* unitLabel;
    float start, end, step;
    float rootDegree;
    float defaultValue;
    TextFunction valueToText;
    ParseFunction textToValue;
    void (*change) (Target&, float);
    ParameterKind kind = ParameterKind::plain;
    bool wholeValues = false;

    juce::NormalisableRange<float> range() const
    {
        return rootDegree != 0.0f ? rootSkewedRange (start, end, rootDegree, wholeValues) : linearRange (start, end, step);
    }
};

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

// A float parameter that reads typed text with its own parser (numberInText where none is given),
// for the host and for a knob's label alike. A text that names no value leaves the parameter where
// it is: the host is handed the current value back.
class ProductParameter : public juce::AudioParameterFloat
{
public:
    ProductParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                      juce::NormalisableRange<float> valueRange, float defaultValue,
                      const juce::AudioParameterFloatAttributes& attributes, TextToValue textToValue);

    float getValueForText (const juce::String& text) const override;

private:
    TextToValue textToValue;
};

// A float parameter that tells the host it changes other parameters.
template <typename ParameterType>
class MetaParameter : public ParameterType
{
public:
    using ParameterType::ParameterType;
    bool isMetaParameter() const override { return true; }
};

template <typename ParameterType = juce::AudioParameterFloat, typename... Args>
std::unique_ptr<juce::AudioParameterFloat> makeMetaParameter (Args&&... args)
{
    return std::make_unique<MetaParameter<ParameterType>> (std::forward<Args> (args)...);
}
