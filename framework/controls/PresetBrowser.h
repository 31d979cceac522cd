#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The translucent panel behind an editor's preset area; the editor gives it its bounds.
class PresetBrowser : public juce::Component
{
public:
    static constexpr juce::uint32 panelColour = 0xe3d1d1d1;

    PresetBrowser() = default;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (panelColour)); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
