#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A level meter: a column of 50 bars lit from the bottom on a cube-root scale, with a peak held
// for 50 updates, seen through a ring-segment band. The editor feeds one level per timer tick and
// places the band through the arc fields in its resized().
class VUMeterCircle : public juce::Component
{
public:
    static constexpr int numBars = 50;
    static constexpr int holdUpdates = 50;
    static constexpr int backgroundWidth = 300;
    static constexpr int backgroundHeight = 250;
    static constexpr float fullScale = 1.0f;

    VUMeterCircle();
    ~VUMeterCircle() override;

    // The peak amplitude of the last tick (1.0 = full scale): instant rise, 20 % fall per update.
    // A peak that is no finite number counts as full scale.
    void setLevel (float x);

    void paint (juce::Graphics&) override;

    float release = 0.2f;
    float level = 0.0f;
    float peak = 0.0f;
    int32_t holdCounter = 0;
    float arcDiameter = 0.0f;   // outer diameter of the band, pixels
    float arcStartAngle = 0.0f; // radians clockwise from up; negative for a left-hand meter
    float arcEndAngle = 0.0f;
    float arcCentreX = 0.0f;    // set by paint: the right edge for left-hand meters, else the left
    float arcCentreY = 0.0f;
    juce::Image background;     // the unlit bars, drawn scaled

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeterCircle)
};

// A round lamp of the grey level `brightness`, in the top square of its bounds.
class Bulb : public juce::Component
{
public:
    Bulb() = default;
    ~Bulb() override;

    void paint (juce::Graphics&) override;

    // The grey for a level where 1 is full: level * 255 truncated, never below a faint glow and
    // never above full; a level that is no number shows the faint glow.
    static constexpr juce::uint8 faintest = 23;
    static juce::uint8 brightnessForLevel (float level) noexcept;

    juce::uint8 brightness = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bulb)
};
