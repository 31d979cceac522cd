#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// State files: the preset files and the default preset, the state tree as XML text.

// The file parsed as XML only when its text passes the checks of StateText (a byte-order mark
// first is skipped); anything else reads as no XML at all.
std::unique_ptr<juce::XmlElement> parseStateFile (const juce::File& file);

// The tree of a state file's top element, or an invalid tree when the file is missing or no state
// text. Neither the element's name nor its content is checked.
juce::ValueTree loadStateTreeFromFile (const juce::File& file);

// JUCE's default text form (declaration, CRLF, attributes wrapped at 60 columns), written to a
// hidden file beside the target that then replaces it, so a failed write leaves the old file
// whole. False when the file could not be written.
bool writeStateFile (const juce::File& file, const juce::ValueTree& state);
