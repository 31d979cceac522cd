/*
 * Exercises how the delay processor saves and restores its state: the binary XML chunk a host
 * stores, the older binary stream, older preset files, state trees read from files and the default
 * preset chosen at construction. Most tests move a fresh processor away from its defaults with
 * moveAwayFromDefaults, restore some input, then compare either plain parameter values or a
 * snapshot string taken before and after. Input that is not this product's well-formed state is
 * expected to leave that snapshot unchanged, while values that are not finite fall back one
 * parameter at a time. The helpers at the top hold the ten parameter ids and a full set of values
 * that the older stream fixture decodes to.
 */
#include "framework/presets/StateFile.h"
#include "framework/processor/tests/ProcessorTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

using namespace processor_tests;

namespace
{
using Values = std::map<juce::String, float>;

// The ten parameter ids in table order; valuesOf, expectAllFinite and the tree checks walk exactly
// these, so a parameter missing from this list goes unchecked.
const juce::StringArray delayIds { "Time", "SyncTIME", "Feedback", "Tone", "Spin",
                                   "Mix", "Sync", "Bypass", "TapeMode", "PingPong" };

const Values delayDefaults { { "Time", 500.0f }, { "SyncTIME", 10.0f }, { "Feedback", 56.0f }, { "Tone", 64.0f },
                             { "Spin", 0.0f },   { "Mix", 50.0f },      { "Sync", 1.0f },      { "Bypass", 1.0f },
                             { "TapeMode", 0.0f }, { "PingPong", 0.0f } };

// Reads every listed parameter's plain value into an ordered map, so two processors compare with
// one EXPECT_EQ and a mismatch prints both maps.
Values valuesOf (ProductProcessor& processor)
{
    Values values;
    for (const auto& id : delayIds)
        values[id] = plainValue (processor, id);
    return values;
}

void expectValues (ProductProcessor& processor, const Values& expected)
{
    // Only the ids in expected are checked; the tolerance is 1e-4 or one part in a million of the
    // value, whichever is larger, e.g. 1.234e-3 for Time 1234.
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (plainValue (processor, id), value, std::max (1.0e-4f, std::abs (value) * 1.0e-6f)) << id;
}

void expectAllFinite (ProductProcessor& processor)
{
    for (const auto& id : delayIds)
        EXPECT_TRUE (std::isfinite (plainValue (processor, id))) << id;
}

// Everything a restore could change: the tree (flushed from the parameters) and the preset fields.
juce::String snapshot (ProductProcessor& processor)
{
    // copyState flushes each parameter's current value into the tree before it becomes XML, so the
    // string also catches parameter changes; the "|" separators keep an empty field in its place.
    return processor.parameters.copyState().toXmlString() + "|" + processor.currentPresetPath.getFullPathName()
         + "|" + processor.legacyPresetName + "|" + juce::String (processor.legacyVersion);
}

juce::MemoryBlock bytes (std::initializer_list<int> list)
{
    juce::MemoryBlock block;
    for (const int b : list)
    {
        // The cast keeps the low byte, so 0xff in the list becomes the byte 0xff whether char is
        // signed or not.
        const auto byte = (char) b;
        block.append (&byte, 1);
    }
    return block;
}

// Binary XML exactly as a host would hand it over, for texts that JUCE's writer never makes.
juce::MemoryBlock binaryXmlText (const juce::String& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    // The header is the four-byte magic, then the text's UTF-8 length from writeInt (little-endian
    // in JUCE), then the text and one zero byte: a text of n bytes gives a chunk of n + 9 bytes.
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    // The terminating zero is written but not counted in the length field.
    out.writeByte (0);
    out.flush();
    return chunk;
}

// Elements nested deeper than a parser that recurses per level survives on a thread's stack.
juce::String deeplyNested (const char* root, int depth)
{
    // For depth 2 and root R the text is <R><a><a></a></a></R>; the opening and closing tags are
    // written by two flat loops, so building even 200000 levels never recurses.
    juce::MemoryOutputStream out;
    out << "<" << root << ">";
    for (int i = 0; i < depth; ++i)
        out << "<a>";
    for (int i = 0; i < depth; ++i)
        out << "</a>";
    out << "</" << root << ">";
    return out.toString();
}

// The plain values the older stream fixture fullDelayStream is expected to decode to; they differ
// from the defaults in every parameter but SyncTIME, so a decode that skipped one would show.
const Values fullDelayValues { { "Time", 24.0f }, { "SyncTIME", 10.0f }, { "Feedback", 100.0f }, { "Tone", 30.0f },
                               { "Spin", 40.0f }, { "Mix", 70.0f }, { "Sync", 0.0f }, { "Bypass", 0.0f },
                               { "TapeMode", 3.0f }, { "PingPong", -0.5f } };

// A processor away from its defaults, with a current preset, so that a restore that should change
// nothing has something to destroy.
void moveAwayFromDefaults (ProductProcessor& processor)
{
    // Each value differs from what a fresh instance holds, so a restore that resets or
    // half-applies the state shows in the snapshot.
    setPlainValue (processor, "Time", 1234.0f);
    setPlainValue (processor, "Feedback", 90.0f);
    setPlainValue (processor, "Mix", 12.0f);
    setPlainValue (processor, "TapeMode", 4.0f);
    setPlainValue (processor, "PingPong", 0.4f);
    // The name is set both in the tree and in currentPresetPath, as the two are separate fields
    // that a restore may change on their own.
    processor.getState().setProperty ("presetName", "/presets/Keep.xml", nullptr);
    processor.currentPresetPath = juce::File ("/presets/Keep.xml");
}

// Adds nothing to ProcessorTest; the tests below take their suite name from it.
class StateTest : public ProcessorTest
{
};
} // namespace

//==============================================================================
TEST_F (StateTest, ChunkRestoresValuesAndPresetNameIntoAFreshInstance)
{
    struct Case
    {
        juce::String presetName;
        juce::File expectedPath;
    };
    // Relative stored names are expected to resolve against this directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // An absolute name that is a legal path is that file, one holding characters a legal path
    // drops becomes its legal-path form, a relative name resolves against the working directory
    // and an empty name gives no file.
    const Case cases[] = {
        { "/presets/Warm Tape.xml", juce::File ("/presets/Warm Tape.xml") },
        { "/presets/Warm?Tape:<2>.xml", juce::File ("/presets/WarmTape2.xml") }, // its legal-path form
        { "User/Mine.xml", cwd.getChildFile ("User/Mine.xml") },
        { "", juce::File() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.presetName);
        NembraDelayAudioProcessor source;
        moveAwayFromDefaults (source);
        source.getState().setProperty ("presetName", c.presetName, nullptr);

        NembraDelayAudioProcessor fresh;
        // A path none of the cases expects, so each case proves the restore set currentPresetPath
        // rather than left it.
        fresh.currentPresetPath = juce::File ("/somewhere/else.xml");
        restore (fresh, chunkOf (source));

        EXPECT_EQ (valuesOf (fresh), valuesOf (source));
        EXPECT_EQ (fresh.getState().getProperty ("presetName").toString(), c.presetName);
        EXPECT_EQ (fresh.currentPresetPath, c.expectedPath);
        // The engine's mix is the plain Mix over 100: Mix 12 from moveAwayFromDefaults gives 0.12,
        // which only the parameter change callbacks put there.
        EXPECT_FLOAT_EQ (fresh.engine.mix.load(), 0.12f) << "the change callbacks ran";
    }
}

// A stored name that is the path of a file is that file, whatever characters its name holds; the
// legal-path form stands only for a name that names no file (the case above). The preset manager
// then finds it in its list, so its menu shows it and Save has a file to write.
TEST_F (StateTest, ChunkNamingAPresetWhoseNameALegalPathChangesRestoresThatFile)
{
    // Preset files whose names hold characters such as #, @, comma, semicolon and colon, beside a
    // plain name; each holds a small valid preset.
    const auto folder = ProductFolders::defaultUserPresetFolder (productName);
    ASSERT_TRUE (folder.createDirectory());
    const juce::StringArray names { "Lead #2.xml", "Pad @home, 3; 4:4.xml", "Plain.xml" };
    for (const auto& name : names)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<DelayParams><PARAM id=\"Mix\" value=\"12\"/></DelayParams>"));

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile (name);
        NembraDelayAudioProcessor source;
        source.getState().setProperty ("presetName", file.getFullPathName(), nullptr);

        NembraDelayAudioProcessor fresh;
        // The manager exists before the restore, so the test checks that it reports the restored
        // preset afterwards.
        PresetManager manager (fresh);
        restore (fresh, chunkOf (source));

        EXPECT_EQ (fresh.currentPresetPath, file);
        // A negative index means the restored path matched no preset in the manager's list.
        const auto index = manager.getCurrentPresetIndex();
        ASSERT_GE (index, 0) << "not in the preset list";
        ASSERT_NE (manager.getPresetPath (index), nullptr);
        EXPECT_EQ (*manager.getPresetPath (index), file.getFullPathName());
    }
    // Removes the presets so tests that run later in the same home see no extra files.
    folder.deleteRecursively();
}

TEST_F (StateTest, ChunkIsBinaryXmlOfTheStateTree)
{
    NembraDelayAudioProcessor processor;
    processor.getState().setProperty ("presetName", "/p/x.xml", nullptr);
    const auto chunk = chunkOf (processor);

    // Binary XML takes 4 bytes of magic, 4 of length and a terminating zero, so more than 9 bytes
    // means some text is present.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (chunk.getData(), "VC2!", 4), 0);
    // getXmlFromBinary checks the magic and length the processor wrote and gives null when they
    // don't fit.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DelayParams");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "/p/x.xml");
    // One PARAM child per parameter, even on a fresh processor whose values were never moved.
    EXPECT_EQ (xml->getNumChildElements(), delayIds.size());
    // 56 is Feedback's default.
    EXPECT_EQ (xml->getChildByAttribute ("id", "Feedback")->getDoubleAttribute ("value"), 56.0);
}

TEST_F (StateTest, ChunksThatAreNotThisProductsStateChangeNothing)
{
    NembraDelayAudioProcessor other;
    // A real chunk from this product, cut or edited below into inputs that are almost valid.
    const auto valid = chunkOf (other);
    const auto validBytes = static_cast<const char*> (valid.getData());
    // Copies the first size bytes of the valid chunk.
    auto truncated = [&] (size_t size) { return juce::MemoryBlock (validBytes, size); };
    juce::MemoryBlock overlong (valid);
    const juce::uint32 hugeLength = 0x7fffffff;
    // Overwrites the four length bytes after the "VC2!" magic with the largest positive 32-bit
    // value, so the header claims far more text than follows.
    overlong.copyFrom (&hugeLength, 4, 4);
    // A fixed seed gives the same random bytes on every run.
    juce::Random random (1234);
    juce::MemoryBlock garbage (512);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };
    // Each case is expected to leave the snapshot unchanged: other root types, including the same
    // name in other letter case, short headers, zero or negative lengths, cuts, plain XML without
    // the header, too deep nesting, duplicate attributes and a document type with entities.
    const Case cases[] = {
        { "another product's state", binaryXml (R"(<CrusherParams presetName="/c.xml"><PARAM id="Mix" value="5"/></CrusherParams>)") },
        { "the state type in other letter case", binaryXml (R"(<delayparams><PARAM id="Mix" value="5"/></delayparams>)") },
        { "empty", {} },
        { "one byte", bytes ({ 'V' }) },
        { "three bytes of the legacy magic", bytes ({ 'V', 'q', 'l' }) },
        { "three bytes of the XML magic", bytes ({ 'V', 'C', '2' }) },
        { "VC2! with length 0", bytes ({ 'V', 'C', '2', '!', 0, 0, 0, 0 }) },
        { "VC2! with length 0 and text", bytes ({ 'V', 'C', '2', '!', 0, 0, 0, 0, '<', 'a', '/', '>', 0 }) },
        { "VC2! with a negative length", bytes ({ 'V', 'C', '2', '!', 0xff, 0xff, 0xff, 0xff, '<', 'a', '/', '>', 0 }) },
        { "cut after the header", truncated (12) },
        { "cut in half", truncated (valid.getSize() / 2) },
        { "cut before the closing tag", truncated (valid.getSize() - 6) },
        { "length beyond the data", overlong.getSize() > 40 ? juce::MemoryBlock (overlong.getData(), 40) : overlong },
        { "random bytes", garbage },
        { "XML text without the binary header", juce::MemoryBlock ("<DelayParams/>", 15) },
        { "elements nested 200000 deep", binaryXmlText (deeplyNested ("DelayParams", 200000)) },
        { "an attribute given twice (found by the state fuzzer)",
          binaryXml (R"(<DelayParams><PARAM id="Mix" value="5"/><PARAM id="Tone" id="TapeMode" value="0"/></DelayParams>)") },
        { "a document type with entities", binaryXmlText (R"(<!DOCTYPE DelayParams [<!ENTITY m "<PARAM id='Mix' value='5'/>">]><DelayParams>&m;</DelayParams>)") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NembraDelayAudioProcessor processor;
        moveAwayFromDefaults (processor);
        const auto before = snapshot (processor);

        restore (processor, c.chunk);
        EXPECT_EQ (snapshot (processor), before);
    }

    NembraDelayAudioProcessor processor;
    moveAwayFromDefaults (processor);
    const auto before = snapshot (processor);
    // A null pointer with a nonzero size is expected to be taken as no data and change nothing.
    processor.setStateInformation (nullptr, 16);
    EXPECT_EQ (snapshot (processor), before) << "no data";
}

TEST_F (StateTest, NonFiniteValuesInAChunkFallBackToTheDefaults)
{
    NembraDelayAudioProcessor processor;
    moveAwayFromDefaults (processor);
    // nan, inf and -inf as attribute texts for three parameters, next to one valid value.
    restore (processor, binaryXml (R"(<DelayParams presetName="/n.xml">
        <PARAM id="Mix" value="nan"/><PARAM id="Feedback" value="inf"/><PARAM id="Time" value="-inf"/>
        <PARAM id="Tone" value="30"/></DelayParams>)"));

    // Mix, Feedback and Time fall back to their defaults 50, 56 and 500, not to the 12, 90 and
    // 1234 set before, while Tone takes the valid 30.
    expectValues (processor, { { "Mix", 50.0f }, { "Feedback", 56.0f }, { "Time", 500.0f }, { "Tone", 30.0f } });
    expectAllFinite (processor);
    // The engine's copies of Mix and Time are checked as well, not only the parameters.
    EXPECT_TRUE (std::isfinite (processor.engine.mix.load()));
    EXPECT_TRUE (std::isfinite (processor.engine.timeMs.load()));
}

TEST_F (StateTest, ChunkReplacesTheWholeStateAndMissingParametersTakeTheirDefaults)
{
    NembraDelayAudioProcessor processor;
    moveAwayFromDefaults (processor);
    // Only Tone given, Nope unknown and the rest missing: the chunk replaces the whole state, so
    // Mix and Time return to 50 and 500 instead of keeping 12 and 1234.
    restore (processor, binaryXml (R"(<DelayParams><PARAM id="Tone" value="30"/><PARAM id="Nope" value="3"/></DelayParams>)"));

    expectValues (processor, { { "Tone", 30.0f }, { "Mix", 50.0f }, { "Time", 500.0f } });
    // The chunk had no presetName, so the name and currentPresetPath set before are cleared, not
    // kept.
    EXPECT_FALSE (processor.getState().hasProperty ("presetName"));
    EXPECT_EQ (processor.currentPresetPath, juce::File());
}

//==============================================================================
TEST_F (StateTest, OlderStreamFromTheHostWritesTheStoredValues)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        int expectedVersion;
        juce::String expectedName;
        Values expected;
    };
    // What a stream that runs out is expected to leave: missing values read as zero, yet Time and
    // SyncTIME are expected at 10 and 9 rather than 0.
    const Values zeros { { "Time", 10.0f }, { "SyncTIME", 9.0f }, { "Feedback", 0.0f }, { "Tone", 0.0f }, { "Spin", 0.0f },
                         { "Mix", 0.0f },   { "Sync", 0.0f },     { "Bypass", 0.0f },   { "TapeMode", 0.0f }, { "PingPong", 0.0f } };
    // Takes the table by value, so each case gets its own copy with only the listed ids changed.
    auto partly = [] (Values v, std::initializer_list<std::pair<const juce::String, float>> changes)
    {
        for (const auto& [id, value] : changes)
            v[id] = value;
        return v;
    };

    // Each stored name is expected back with a "/" in front and the version as the stream carried
    // it; a Time that is no whole division gives SyncTIME 9, while Time 66 gives SyncTIME 18.
    const Case cases[] = {
        { "with the magic", LegacyStream { true, 7, "Factory", "Warm Tape", fullDelayStream }.build(), 7, "/Warm Tape", fullDelayValues },
        { "Time 500 is no division", LegacyStream { true, 2, "", "P", { 500.0f, 100.0f, 30.0f, 40.0f, 70.0f, 0.0f, 0.0f, 3.0f, -0.5f } }.build(),
          2, "/P", partly (fullDelayValues, { { "Time", 500.0f }, { "SyncTIME", 9.0f } }) },
        { "Time 66 is as many ticks as 11/16", LegacyStream { true, 2, "", "P", { 66.0f } }.build(), 2, "/P",
          partly (zeros, { { "Time", 66.0f }, { "SyncTIME", 18.0f } }) },
        { "ending after Feedback", LegacyStream { true, 1, "x", "Short", { 24.0f, 100.0f } }.build(), 1, "/Short",
          partly (zeros, { { "Time", 24.0f }, { "SyncTIME", 10.0f }, { "Feedback", 100.0f } }) },
        { "header only", LegacyStream { true, 3, "x", "", {} }.build(), 3, "/", zeros },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NembraDelayAudioProcessor processor;
        moveAwayFromDefaults (processor);
        restore (processor, c.stream);

        EXPECT_EQ (processor.legacyVersion, c.expectedVersion);
        EXPECT_EQ (processor.legacyPresetName, c.expectedName);
        EXPECT_EQ (processor.getState().getProperty ("presetName").toString(), c.expectedName);
        // currentPresetPath follows the stored name, resolved by getChildFile against the working
        // directory.
        EXPECT_EQ (processor.currentPresetPath, juce::File::getCurrentWorkingDirectory().getChildFile (c.expectedName));
        expectValues (processor, c.expected);
        // The engine's feedback is the plain value over 100, e.g. 1.0 for Feedback 100 and 0 when
        // the stream ended before it.
        EXPECT_NEAR (processor.engine.feedback.load(), c.expected.at ("Feedback") * 0.01f, 1.0e-6f);
    }
}

TEST_F (StateTest, OlderStreamKeepsTheNameItCarriesUnchanged)
{
    NembraDelayAudioProcessor processor;
    // A name with ? and : keeps those characters here, unlike a chunk name that names no file and
    // so takes its legal-path form.
    restore (processor, LegacyStream { true, 1, "", "Warm?Tape:2", fullDelayStream }.build());
    EXPECT_EQ (processor.legacyPresetName, "/Warm?Tape:2");
    EXPECT_EQ (processor.currentPresetPath, juce::File ("/Warm?Tape:2"));
}

TEST_F (StateTest, OlderStreamCutAnywhereReadsZerosAndNeverCrashes)
{
    const auto full = LegacyStream { true, 7, "Factory", "Warm Tape", fullDelayStream }.build();
    // Starts at 4 bytes, the magic alone, and ends with the whole stream, so every cut inside the
    // header and inside each value is read.
    for (size_t size = 4; size <= full.getSize(); ++size)
    {
        SCOPED_TRACE (size);
        NembraDelayAudioProcessor processor;
        moveAwayFromDefaults (processor);
        restore (processor, juce::MemoryBlock (full.getData(), size));
        expectAllFinite (processor);
        if (size < full.getSize())
        {
            // Every cut shorter than the whole stream lacks at least part of the last value,
            // PingPong, which then reads 0 rather than -0.5 or the 0.4 set before.
            EXPECT_EQ (plainValue (processor, "PingPong"), 0.0f) << "the last value is missing";
        }
    }
}

TEST_F (StateTest, OlderStreamValuesThatAreNoNumberKeepTheCurrentValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<float> stream;
        Values expected;
    };
    // NaN or infinite values keep what moveAwayFromDefaults set (Time 1234, Feedback 90) or, for
    // Tone which it leaves alone, the default 64; a Time of 1e30 is expected to end at 4000, and
    // SyncTIME at 9 in each case.
    const Case cases[] = {
        { "NaN time", { nan, 100.0f }, { { "Time", 1234.0f }, { "SyncTIME", 9.0f }, { "Feedback", 100.0f } } },
        { "infinite feedback", { 24.0f, inf, -inf }, { { "Time", 24.0f }, { "Feedback", 90.0f }, { "Tone", 64.0f } } },
        { "time beyond any int", { 1.0e30f }, { { "Time", 4000.0f }, { "SyncTIME", 9.0f } } },
        { "time far below any int", { -1.0e30f, 20.0f }, { { "SyncTIME", 9.0f }, { "Feedback", 20.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NembraDelayAudioProcessor processor;
        moveAwayFromDefaults (processor);
        restore (processor, LegacyStream { true, 1, "", "N", c.stream }.build());
        expectValues (processor, c.expected);
        expectAllFinite (processor);
    }
}

TEST_F (StateTest, OlderStreamNamesBecomeTextWhateverTheirBytes)
{
    struct Case
    {
        const char* what;
        const char* name;
        juce::String expected;
    };
    // Names whose bytes are no well-formed UTF-8 are expected to be read one character per byte,
    // as the expected strings show, rather than rejected; well-formed UTF-8 stays as it is.
    const Case cases[] = {
        { "UTF-8", "W\xc3\xa4rme \xe2\x99\xaa", juce::String::fromUTF8 ("/W\xc3\xa4rme \xe2\x99\xaa") },
        { "bytes of a code page", "W\xe4rme", juce::String::fromUTF8 ("/W\xc3\xa4rme") },
        { "an overlong zero", "A\xc0\x80" "B", juce::String::fromUTF8 ("/A\xc3\x80\xc2\x80" "B") },
        { "a cut sequence", "\xe2\x99", juce::String::fromUTF8 ("/\xc3\xa2\xc2\x99") },
        { "a surrogate", "\xed\xa0\x80", juce::String::fromUTF8 ("/\xc3\xad\xc2\xa0\xc2\x80") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NembraDelayAudioProcessor processor;
        // The other string field holds bytes that are no UTF-8 either, and the values after it
        // must still be read in full.
        restore (processor, LegacyStream { true, 1, "\xc0\xc0", c.name, fullDelayStream }.build());
        EXPECT_EQ (processor.legacyPresetName, c.expected);
        EXPECT_EQ (processor.currentPresetPath.getFullPathName(), c.expected);
        expectValues (processor, fullDelayValues);
    }
}

TEST_F (StateTest, OlderStreamThatOverflowedAStringCopyIsRead)
{
    // Found by the state fuzzer: a name of bytes 0xc0 made JUCE copy past a string's buffer.
    const juce::uint8 afterMagic[] = {
        0x07, 0x00, 0x00, 0x00, 0x46, 0x61, 0x00, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0,
        0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0,
        0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc8, 0x42, 0x00, 0x00, 0xf0,
        0x51, 0x00, 0x00, 0x20, 0x42, 0x00, 0x00, 0x8c, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x42, 0x00,
        0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0xbf, 0xbf,
    };
    // The older stream's magic followed by the fuzzer's bytes unchanged.
    juce::MemoryBlock chunk ("Vqlr", 4);
    chunk.append (afterMagic, sizeof (afterMagic));

    NembraDelayAudioProcessor processor;
    restore (processor, chunk);
    EXPECT_EQ (processor.legacyVersion, 7);
    EXPECT_EQ (processor.legacyPresetName.length(), 42) << "/, 39 bytes 0xc0, 0xc8 and B, one character each";
    // Whatever the name became, every value read after it must be finite.
    expectAllFinite (processor);
}

TEST_F (StateTest, ChunkTextThatIsNoWellFormedUtf8ChangesNothing)
{
    // The same kinds of byte sequences the older stream reads one character per byte; inside a
    // chunk's XML they are expected to make the whole chunk change nothing.
    const char* const texts[] = {
        "<DelayParams presetName=\"/A\xc0\x80\"><PARAM id=\"Mix\" value=\"5\"/></DelayParams>",
        "<DelayParams presetName=\"/W\xe4rme\"><PARAM id=\"Mix\" value=\"5\"/></DelayParams>",
        "<DelayParams presetName=\"/\xed\xa0\x80\"><PARAM id=\"Mix\" value=\"5\"/></DelayParams>",
    };
    for (const auto* text : texts)
    {
        NembraDelayAudioProcessor processor;
        moveAwayFromDefaults (processor);
        const auto before = snapshot (processor);
        // Built by hand so the text's bytes reach the processor unchanged; the length field counts
        // the text without its terminating zero.
        juce::MemoryBlock chunk ("VC2!", 4);
        const auto length = (juce::uint32) std::strlen (text);
        chunk.append (&length, 4);
        // length + 1 also copies the C string's terminating zero.
        chunk.append (text, length + 1);
        restore (processor, chunk);
        EXPECT_EQ (snapshot (processor), before) << text;
    }
}

//==============================================================================
TEST_F (StateTest, OlderPresetFileTakesThePathTheCallerSetAsItsName)
{
    const auto folder = PrivateHomeEnvironment::scratchFolder().getChildFile ("legacy");
    folder.createDirectory();
    const auto withoutMagic = folder.getChildFile ("Old.kbz");
    // The stream is built without its magic, the first argument false; it is built twice only to
    // take its data and its size.
    withoutMagic.replaceWithData (LegacyStream { false, 0, "Factory", "Inside Name", fullDelayStream }.build().getData(),
                                  LegacyStream { false, 0, "Factory", "Inside Name", fullDelayStream }.build().getSize());

    NembraDelayAudioProcessor processor;
    moveAwayFromDefaults (processor);
    // A version the file cannot give, so the test sees legacyVersion rewritten to 0.
    processor.legacyVersion = 5;
    processor.currentPresetPath = withoutMagic;
    processor.loadFromFile (withoutMagic);

    expectValues (processor, fullDelayValues);
    EXPECT_EQ (processor.legacyVersion, 0) << "read from its first byte";
    EXPECT_EQ (processor.legacyPresetName, "/Inside Name");
    // The tree's presetName becomes the loaded file's path, while legacyPresetName keeps the name
    // inside the stream.
    EXPECT_EQ (processor.getState().getProperty ("presetName").toString(), withoutMagic.getFullPathName());
    // Mix 70 from fullDelayValues gives the engine 0.7.
    EXPECT_FLOAT_EQ (processor.engine.mix.load(), 0.7f);
}

TEST_F (StateTest, OlderPresetFileThatCannotBeReadChangesNothing)
{
    const auto folder = PrivateHomeEnvironment::scratchFolder().getChildFile ("unreadable");
    // A folder with a preset's name, so loadFromFile meets a path that exists but is no file;
    // Missing.kbz is never created.
    folder.getChildFile ("A Folder.kbz").createDirectory();

    for (const auto& file : { folder.getChildFile ("Missing.kbz"), folder.getChildFile ("A Folder.kbz") })
    {
        SCOPED_TRACE (file.getFileName());
        NembraDelayAudioProcessor processor;
        moveAwayFromDefaults (processor);
        const auto before = snapshot (processor);
        processor.loadFromFile (file);
        EXPECT_EQ (snapshot (processor), before);
    }
}

TEST_F (StateTest, StateTreeFromFileIsAnyWellFormedXmlOfAPlausibleSize)
{
    const auto folder = PrivateHomeEnvironment::scratchFolder().getChildFile ("trees");
    folder.createDirectory();
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expectedType; // nullptr: no tree
    };
    // The root type is not checked: any well-formed XML gives a tree named after its root, while
    // malformed, non-UTF-8, duplicate-attribute or too deeply nested input gives an invalid tree.
    const Case cases[] = {
        { "a preset", R"(<DelayParams presetName="/a.xml"><PARAM id="Mix" value="5"/></DelayParams>)", "DelayParams" },
        { "another root", "<Anything/>", "Anything" },
        { "with declaration and comment", "<?xml version=\"1.0\"?><!-- c --><DelayParams/>", "DelayParams" },
        { "malformed", "<DelayParams><PARAM", nullptr },
        { "not XML", "Vqlr", nullptr },
        { "with a byte-order mark", "\xef\xbb\xbf<DelayParams/>", "DelayParams" },
        { "not UTF-8", "<DelayParams presetName=\"\xc0\x80\"/>", nullptr },
        { "an attribute given twice", "<DelayParams><PARAM id=\"Tone\" id=\"Mix\" value=\"1\"/></DelayParams>", nullptr },
        { "elements nested 200000 deep", deeplyNested ("DelayParams", 200000).toStdString(), nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("tree.xml");
        // Every case writes the same file name, so each overwrites the one before.
        file.replaceWithData (c.bytes.data(), c.bytes.size());
        const auto tree = loadStateTreeFromFile (file);
        EXPECT_EQ (tree.isValid(), c.expectedType != nullptr);
        if (c.expectedType != nullptr)
        {
            EXPECT_EQ (tree.getType().toString(), c.expectedType);
        }
    }
    // A missing path and a folder both give an invalid tree.
    EXPECT_FALSE (loadStateTreeFromFile (folder.getChildFile ("missing.xml")).isValid());
    EXPECT_FALSE (loadStateTreeFromFile (folder).isValid());
}

//==============================================================================
TEST_F (StateTest, GetStateIsTheLiveTreeAndSetStateRefreshesTheEngineWithoutNaming)
{
    NembraDelayAudioProcessor processor;
    // getState is the processor's own tree, so a property set on it shows in parameters.state.
    processor.getState().setProperty ("presetName", "/live.xml", nullptr);
    EXPECT_EQ (processor.parameters.state.getProperty ("presetName").toString(), "/live.xml");

    processor.currentPresetPath = juce::File ("/current.xml");
    const auto tree = juce::ValueTree::fromXml (R"(<DelayParams presetName="/other.xml">
        <PARAM id="Mix" value="80"/><PARAM id="Spin" value="nan"/></DelayParams>)");
    // Spin is moved to 30 so that the nan in the tree visibly falls back to the default 0.
    setPlainValue (processor, "Spin", 30.0f);
    processor.setState (tree);

    expectValues (processor, { { "Mix", 80.0f }, { "Spin", 0.0f } });
    EXPECT_FLOAT_EQ (processor.engine.mix.load(), 0.8f);
    // setState leaves currentPresetPath as it was, even though the tree names another preset.
    EXPECT_EQ (processor.currentPresetPath, juce::File ("/current.xml"));
    // Changing the tree after setState moves the parameter, so setState is expected to take the
    // given tree as the live state, not copy from it.
    tree.getChildWithProperty ("id", "Mix").setProperty ("value", 20.0, nullptr);
    EXPECT_NEAR (plainValue (processor, "Mix"), 20.0f, 1.0e-4f) << "the given tree is the state";
}

//==============================================================================
TEST_F (StateTest, DefaultPresetIsTheAbsoluteSettingElseTheFactoryNewSound)
{
    const auto presets = PrivateHomeEnvironment::scratchFolder().getChildFile ("defaults");
    // Home-relative settings are expected to resolve against this directory.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto write = [] (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    };
    const auto mixPreset = [] (const char* root, int mix)
    {
        // A one-parameter preset with the given root and Mix, e.g. ("DelayParams", 33) gives a
        // DelayParams tree with Mix 33.
        return juce::String ("<") + root + " presetName=\"/x.xml\"><PARAM id=\"Mix\" value=\"" + juce::String (mix)
             + "\"/></" + root + ">";
    };

    struct Case
    {
        const char* what;
        bool withFactory;
        juce::String setting; // empty: no key
        juce::File expectedFile;
        float expectedMix; // 50: the defaults stayed
    };
    // Cleared first so no file from an earlier run remains.
    presets.deleteRecursively();
    const auto absolute = write (presets.getChildFile ("Mine.xml"), mixPreset ("DelayParams", 33));
    const auto foreign = write (presets.getChildFile ("Foreign.xml"), mixPreset ("Whatever", 44));
    const auto malformed = write (presets.getChildFile ("Broken.xml"), "<DelayParams><PARAM id=\"Mix\"");
    const auto legalForm = write (presets.getChildFile ("Legal.xml"), mixPreset ("DelayParams", 66));
    const auto punctuated = write (presets.getChildFile ("Lead #2, @home; 3:4.xml"), mixPreset ("DelayParams", 88));
    // Holds a different Mix than the punctuated file, so the result tells which file the
    // punctuated setting opened: 88 for the exact file, 99 for this one.
    write (presets.getChildFile ("Lead 2 home 34.xml"), mixPreset ("DelayParams", 99)); // its legal-path form
    const auto inHome = write (home.getChildFile ("Presets/Home.xml"), mixPreset ("DelayParams", 77));
    const auto factory = factoryDefaultPreset();
    const auto missing = presets.getChildFile ("Missing.xml");

    // Only an absolute or home-relative setting naming a readable DelayParams file is loaded;
    // relative and drive-letter settings and foreign roots fall back to the factory file, Mix 20,
    // or to the defaults, Mix 50, without it; a missing or malformed absolute file still becomes
    // defaultPresetFile but loads nothing.
    const Case cases[] = {
        { "no setting", true, {}, factory, 20.0f },
        { "no setting, no factory file", false, {}, factory, 50.0f },
        { "relative setting", true, "Presets/Home.xml", factory, 20.0f },
        { "drive-letter setting on a platform without drives", true, "C:/Mine.xml", factory, 20.0f },
        { "absolute setting", true, absolute.getFullPathName(), absolute, 33.0f },
        { "absolute setting in the legal-path form", true, presets.getFullPathName() + "/Le?g<al>.xml", legalForm, 66.0f },
        { "absolute setting of a file named with characters a legal path drops", true, punctuated.getFullPathName(), punctuated, 88.0f },
        { "home-relative setting", true, "~/Presets/Home.xml", inHome, 77.0f },
        // Another product's state is no default of this one: as if there were no setting.
        { "another root element", true, foreign.getFullPathName(), factory, 20.0f },
        { "another root element, no factory file", false, foreign.getFullPathName(), factory, 50.0f },
        { "absolute setting of a missing file", true, missing.getFullPathName(), missing, 50.0f },
        { "absolute setting of malformed XML", true, malformed.getFullPathName(), malformed, 50.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Settings and factory file are reset for each case, so a previous case's setting or file
        // cannot decide this one.
        ProductFolders::settingsFolder (productName).deleteRecursively();
        factory.deleteFile();
        if (c.withFactory)
            write (factory, mixPreset ("DelayParams", 20));
        if (c.setting.isNotEmpty())
            writeSettings ({ { "defaultPreset", c.setting } });

        NembraDelayAudioProcessor processor;
        EXPECT_EQ (processor.defaultPresetFile, c.expectedFile);
        EXPECT_NEAR (plainValue (processor, "Mix"), c.expectedMix, 1.0e-4f);
        // A Mix other than 50 means a file was loaded; only then is currentPresetPath expected to
        // name it.
        const bool loaded = c.expectedMix != 50.0f;
        if (loaded)
        {
            EXPECT_FLOAT_EQ (processor.engine.mix.load(), c.expectedMix * 0.01f) << "refreshed";
        }
        EXPECT_EQ (processor.currentPresetPath, loaded ? c.expectedFile : juce::File());
        // A default preset read from XML sets no older-stream name.
        EXPECT_TRUE (processor.legacyPresetName.isEmpty());
    }
}

// Another product's preset named as the default is not taken: a new instance starts as one with no
// default preset, and its chunk is its own.
TEST_F (StateTest, DefaultPresetOfAnotherProductIsNotTaken)
{
    const auto preset = PrivateHomeEnvironment::scratchFolder().getChildFile ("foreign/Other.xml");
    preset.getParentDirectory().createDirectory();
    // A well-formed preset whose root is another product's type.
    preset.replaceWithText (R"(<CrusherParams presetName="/o.xml"><PARAM id="Mix" value="44"/></CrusherParams>)");
    // No factory file, so a rejected setting leaves the plain defaults.
    factoryDefaultPreset().deleteFile();
    writeSettings ({ { "defaultPreset", preset.getFullPathName() } });

    NembraDelayAudioProcessor source;
    EXPECT_NEAR (plainValue (source, "Mix"), 50.0f, 1.0e-4f);
    EXPECT_EQ (source.currentPresetPath, juce::File());
    const auto chunk = chunkOf (source);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DelayParams");
    // The foreign file's presetName must not reach this product's chunk.
    EXPECT_FALSE (xml->hasAttribute ("presetName"));
}

//==============================================================================
// The parameter tree writes a child's value only when its parameter has moved since the last
// write: a child it makes for a parameter that a restored state lacks would otherwise carry no
// value, and the host's chunk and every reader of the tree would see none (read as 0).
void expectEveryParameterInTheTreeWithItsValue (ProductProcessor& processor, const juce::ValueTree& tree)
{
    for (const auto& id : delayIds)
    {
        // With no child of that id the result is an invalid tree, whose hasProperty fails, so a
        // missing child also fails the check.
        const auto child = tree.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.hasProperty ("value")) << id;
        EXPECT_NEAR ((float) child.getProperty ("value"), plainValue (processor, id), 1.0e-4f) << id;
    }
}

TEST_F (StateTest, EveryParameterKeepsItsValueInTheTreeWhateverTheRestoredStateLacked)
{
    struct Case
    {
        const char* what;
        // Takes the concrete processor type; the generic lambdas below convert to it.
        std::function<void (NembraDelayAudioProcessor&)> restoreInto;
    };
    // Each case leaves some parameter without a value from its source: a partial chunk, children
    // with ids but no values, an empty tree, and the older stream.
    const Case cases[] = {
        { "a chunk with some parameters only",
          [] (auto& p) { restore (p, binaryXml (R"(<DelayParams><PARAM id="Tone" value="30"/></DelayParams>)")); } },
        { "a chunk whose children carry no value",
          [] (auto& p) { restore (p, binaryXml (R"(<DelayParams><PARAM id="Feedback"/><PARAM id="Mix"/></DelayParams>)")); } },
        { "an empty tree given to setState", [] (auto& p) { p.setState (juce::ValueTree ("DelayParams")); } },
        { "the older stream", [] (auto& p) { restore (p, LegacyStream { true, 7, "F", "N", fullDelayStream }.build()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NembraDelayAudioProcessor processor;
        processor.parameters.copyState(); // every parameter written once: none is marked as moved
        c.restoreInto (processor);

        // Checked in the live tree and again in the chunk's XML read back into a tree.
        expectEveryParameterInTheTreeWithItsValue (processor, processor.getState());
        const auto chunk = chunkOf (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (xml, nullptr);
        expectEveryParameterInTheTreeWithItsValue (processor, juce::ValueTree::fromXml (*xml));
    }
}

TEST_F (StateTest, DefaultPresetWithSomeParametersOnlyLeavesEveryValueInTheTree)
{
    const auto factory = factoryDefaultPreset();
    factory.getParentDirectory().createDirectory();
    // Tone without a value and the rest missing: the default preset loaded at construction must
    // still leave a value for each parameter in the tree.
    factory.replaceWithText (R"(<DelayParams><PARAM id="Mix" value="20"/><PARAM id="Tone"/></DelayParams>)");

    NembraDelayAudioProcessor processor;
    ASSERT_NEAR (plainValue (processor, "Mix"), 20.0f, 1.0e-4f);
    expectEveryParameterInTheTreeWithItsValue (processor, processor.getState());
}
