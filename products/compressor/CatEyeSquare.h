#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The gain-reduction display: two translucent cyan bars closing in from the edges like an eyelid.
// amount is how far each reaches in, as a share of the width: they meet in the middle at 0.5 and
// overlap beyond it, brighter where both lie.
class CatEyeSquare : public juce::Component
{
public:
    CatEyeSquare();
    ~CatEyeSquare() override;

    // A negative amount is drawn as none and left at 0.
    void paint (juce::Graphics& g) override;

    float amount = 0.0f; // written by the editor's timer

    static constexpr juce::uint32 backgroundColour = 0xff131415;
    static constexpr juce::uint32 barColour = 0xa000ffff;

    // The display's share for a gain reduction in dB (0 or below): a cube-root law, so that
    // small reductions show plainly: 0 dB gives 0, -7.5 dB about 0.5, -60 dB about 1.
    static float amountForGainReduction (float gainReductionDb) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CatEyeSquare)
};
