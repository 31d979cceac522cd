#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The embedded art the controls draw with.

// The family name FreeType reports for the embedded caption font (Lato Heavy). Labels whose font
// has exactly this typeface name get the caption text area in LookingFabulous::drawLabel.
inline constexpr const char* embeddedFontFamily = "Lato";

// The typeface of the embedded caption font (Lato Heavy), made once per process from the embedded
// data: the knobs' font and the editors' caption fonts are all made on it.
juce::Typeface::Ptr getEmbeddedTypeface();

// The embedded caption font, loaded once: horizontal scale 0.86, default height. Copy it and set
// the height (and kerning) you need.
const juce::Font& getKnobFont();

// The 280 x 280 knob face, decoded once and then served from JUCE's image cache.
juce::Image getKnobImage();
inline constexpr int knobImageSize = 280;
