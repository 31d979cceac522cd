/*
 * Reads and writes state files. A read loads the whole file, drops a leading UTF-8 byte-order
 * mark, and passes the text to JUCE's parser only after StateText accepts it. A write puts the
 * tree's XML into a hidden temporary file beside the target and then moves it over the target.
 * Every failure gives an empty result or false.
 */
#include "framework/presets/StateFile.h"

#include "framework/presets/StateText.h"

#include <cstring>

std::unique_ptr<juce::XmlElement> parseStateFile (const juce::File& file)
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

juce::ValueTree loadStateTreeFromFile (const juce::File& file)
{
    if (const auto xml = parseStateFile (file))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

bool writeStateFile (const juce::File& file, const juce::ValueTree& state)
{
    const auto xml = state.createXml();
    if (xml == nullptr)
        return false;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        // Scoped so that the stream is closed before the temporary file replaces the target.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        xml->writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
