#pragma once

#include "framework/processor/StateText.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>

// A state file (preset or default preset) parsed as XML only when its text passes the checks of
// StateText; anything else reads as no XML at all.
inline std::unique_ptr<juce::XmlElement> parseStateFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};

    auto* text = static_cast<const char*> (data.getData());
    auto length = data.getSize();
    if (length >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0) // a byte-order mark
    {
        text += 3;
        length -= 3;
    }
    if (! StateText::isAcceptable (text, length))
        return {};
    return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
}
