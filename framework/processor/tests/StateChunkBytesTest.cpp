// The host chunk, byte for byte as earlier builds wrote it: hosts keep these bytes in their projects
// and compare them to tell a changed plug-in from an unchanged one, so a change inside the
// processor must not move a single byte. The fixtures under chunks/ were written by an earlier
// build; a mismatch leaves the bytes this build wrote beside the test's artefacts.
#include "framework/processor/tests/ProcessorTestSupport.h"

#include <algorithm>
#include <functional>

using namespace processor_tests;

namespace
{
juce::File fixtureFolder()
{
    return juce::File (NEMBRA_CHUNK_FIXTURES);
}

juce::File artefactFolder()
{
    const auto* folder = std::getenv ("NEMBRA_ARTEFACTS_DIR");
    return folder != nullptr ? juce::File (folder).getChildFile ("chunks") : juce::File::getCurrentWorkingDirectory();
}

class StateChunkBytesTest : public ProcessorTest
{
};
} // namespace

TEST_F (StateChunkBytesTest, ChunksAreTheBytesEarlierBuildsWrote)
{
    struct Case
    {
        const char* fixture;
        // Brings a fresh processor to the state whose chunk is compared.
        std::function<void (ProductProcessor&)> prepare;
        // Written before the processor is made (the default preset); nothing when empty.
        const char* factoryDefaultPresetText = nullptr;
    };

    const Case cases[] = {
        { "defaults", [] (ProductProcessor&) {} },
        { "edited",
          [] (ProductProcessor& processor)
          {
              setPlainValue (processor, "Time", 1234.0f);
              setPlainValue (processor, "SyncTIME", 3.0f);
              setPlainValue (processor, "Feedback", 90.0f);
              setPlainValue (processor, "Tone", 17.0f);
              setPlainValue (processor, "Spin", 33.0f);
              setPlainValue (processor, "Mix", 12.0f);
              setPlainValue (processor, "Sync", 0.0f);
              setPlainValue (processor, "Bypass", 0.0f);
              setPlainValue (processor, "TapeMode", 4.0f);
              setPlainValue (processor, "PingPong", -0.46f);
              processor.getState().setProperty ("presetName", juce::String::fromUTF8 ("/presets/Tape & \"Echo\" <\xc3\x84>.xml"),
                                                nullptr);
          } },
        { "older-stream", [] (ProductProcessor& processor) { restore (processor, LegacyStream { true, 7, "Factory", "Warm Tape", fullDelayStream }.build()); } },
        // Values out of table order, some missing and one unknown: the chunk's tree keeps its order
        // and its texts, and the missing parameters follow with their defaults.
        { "partial-chunk",
          [] (ProductProcessor& processor)
          {
              restore (processor, binaryXml ("<DelayParams presetName=\"/p/Partial.xml\">"
                                             "<PARAM id=\"Mix\" value=\"80\"/><PARAM id=\"Unknown\" value=\"3\"/>"
                                             "<PARAM id=\"Time\" value=\"640\"/></DelayParams>"));
          } },
        // Another type's state as the factory default is no default: the defaults' chunk.
        { "defaults", [] (ProductProcessor&) {},
          "<Foreign presetName=\"\"><PARAM id=\"Feedback\" value=\"20\"/><PARAM id=\"Spin\" value=\"55\"/></Foreign>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        if (c.factoryDefaultPresetText != nullptr)
        {
            factoryDefaultPreset().getParentDirectory().createDirectory();
            ASSERT_TRUE (factoryDefaultPreset().replaceWithText (c.factoryDefaultPresetText));
        }
        else
        {
            factoryDefaultPreset().deleteFile();
        }

        NembraDelayAudioProcessor processor;
        c.prepare (processor);
        const auto written = chunkOf (processor);

        const auto fixture = fixtureFolder().getChildFile (juce::String (c.fixture) + ".chunk");
        juce::MemoryBlock expected;
        const bool haveFixture = fixture.loadFileAsData (expected);
        if (! haveFixture || written != expected)
        {
            const auto actual = artefactFolder().getChildFile (fixture.getFileName());
            actual.getParentDirectory().createDirectory();
            actual.replaceWithData (written.getData(), written.getSize());
            ADD_FAILURE() << (haveFixture ? "the chunk differs from " : "no fixture ") << fixture.getFullPathName()
                          << "; this build wrote " << actual.getFullPathName() << ":\n"
                          << juce::String::fromUTF8 (static_cast<const char*> (written.getData()) + 8,
                                                     (int) std::max<size_t> (written.getSize(), 9) - 9);
        }
    }
}
