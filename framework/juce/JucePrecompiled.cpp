// The translation unit that builds nembra_juce_pch's precompiled header; it holds nothing else.
