/*
 * Checks StateText against tables of texts, each paired with the answer expected. States as JUCE
 * writes them must pass. Broken structure, repeated or malformed attributes, unknown or
 * out-of-range entities, document types, CDATA, processing instructions, too deep nesting and
 * malformed UTF-8 must fail. A second test pins one text found by fuzzing, and a third feeds byte
 * sequences straight to the UTF-8 check. Each case carries a label that is printed when its
 * expectation fails.
 */
#include "framework/presets/StateText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Passes the length along with the data, so the check reads exactly the string's bytes and never
// depends on a terminating zero.
bool acceptable (const std::string& text) { return StateText::isAcceptable (text.data(), text.size()); }

// Nesting of a given depth, all opening tags first and then as many closing ones: nested (2) gives
// "<a><a></a></a>".
std::string nested (size_t depth)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<a>";
    for (size_t i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}
} // namespace

TEST (StateText, TakesTheStatesJuceWritesAndRejectsWhatJuceWouldMisread)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool expected;
    };
    // The depth cases sit on both sides of maximumDepth, so the limit itself is accepted and only
    // one level more is refused. The empty text and the declaration alone both fail, since a state
    // needs exactly one root element.
    const Case cases[] = {
        { "a state as JUCE writes it",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DelayParams presetName=\"/p/W&amp;T &lt;1&gt; &quot;x&quot;&#10;\">\n"
          "  <PARAM id=\"Time\" value=\"500.0\"/>\n  <PARAM id=\"Mix\" value=\"50.0\"/>\n</DelayParams>\n", true },
        { "single quotes, comments, text", "<!-- c --><A b='1'>t&#x263A;<!-- d --><C/></A><!-- e -->", true },
        { "UTF-8 in names and values", "<Pr\xc3\xa4set n\xc3\xa4me=\"W\xc3\xa4rme\"/>", true },
        { "exactly as deep as allowed", nested (StateText::maximumDepth), true },
        { "one level deeper", nested (StateText::maximumDepth + 1), false },
        { "empty", "", false },
        { "no root", "<?xml version=\"1.0\"?>", false },
        { "two roots", "<A/><B/>", false },
        { "text beside the root", "<A/>x", false },
        { "missing closing tag", "<A><B/>", false },
        { "closing tag of another name", "<A><B></C></A>", false },
        { "closing tag with attributes", "<A></A x=\"1\">", false },
        { "attribute given twice (found by fuzzing)", "<A id=\"1\" id=\"2\"/>", false },
        { "attribute without quotes", "<A id=1/>", false },
        { "attribute without value", "<A id/>", false },
        { "quote as an attribute name (hung JUCE's parser)", "<A><B \"id=x\" v=\"1\"/></A>", false },
        { "attributes without space", "<A a=\"1\"b=\"2\"/>", false },
        { "open bracket in a value", "<A v=\"<\"/>", false },
        { "unterminated value", "<A v=\"1/>", false },
        { "unknown entity", "<A v=\"&nbsp;\"/>", false },
        { "bare ampersand", "<A>&</A>", false },
        { "character zero", "<A v=\"&#0;\"/>", false },
        { "surrogate character", "<A v=\"&#xD800;\"/>", false },
        { "character beyond Unicode", "<A v=\"&#x110000;\"/>", false },
        { "overlong character number", "<A v=\"&#000000065;\"/>", false },
        { "document type", "<!DOCTYPE A [<!ENTITY e \"<B/>\">]><A>&e;</A>", false },
        { "processing instruction inside", "<A><?pi x?></A>", false },
        { "CDATA", "<A><![CDATA[<B/>]]></A>", false },
        { "unterminated comment", "<A><!-- </A>", false },
        { "declaration not first", " <?xml version=\"1.0\"?><A/>", false },
        { "gap after the bracket", "< A/>", false },
        { "malformed UTF-8", "<A v=\"\xc0\x80\"/>", false },
    };
    // Every case runs even after one fails, and the label names the failing case in the output.
    for (const auto& c : cases)
        EXPECT_EQ (acceptable (c.text), c.expected) << c.what;
}

TEST (StateText, InputThatHungJucesParserIsRejected)
{
    // Found by the state fuzzer: JUCE's parser never returned on this text.
    const std::string text =
        "<?xml version=\"1.0\" enco0\" encoding=\"UTF-8\"?>\n<DelayParams presetName=\"/prarm Tape.xml\">"
        "<PARAM \"idTi=Tme\" value=\"500\"/><PARAM id=\"SyncTIME\" value=\"10\"/><PARAM id=\"Feedback\" value=\"56\"/>"
        "<PAR\x01<?xml version=\"1.0\" encoding=\"UTF-8\"?>J<DelayParams presetName=\"/presets/AM id=\"Tone\" "
        "value=\"64\"/(><PARAM id=\"SWarm Tappin\"(vale.ue=\"0\"/><PARAM ";
    // Only the answer is checked here: the call must return, and return false.
    EXPECT_FALSE (acceptable (text));
}

TEST (StateText, Utf8MustBeWellFormed)
{
    struct Case
    {
        const char* bytes;
        bool expected;
    };
    // Byte sequences paired with whether the UTF-8 check accepts them; only the first row is
    // expected to pass.
    const Case cases[] = {
        { "plain", true },           { "\xc3\xa4", true },          { "\xe2\x99\xaa", true },   { "\xf0\x9f\x8e\xb5", true },
        { "\xc0\x80", false },       { "\xc1\xbf", false },         { "\xe0\x80\x80", false },  { "\xf0\x80\x80\x80", false },
        { "\xed\xa0\x80", false },   { "\xf4\x90\x80\x80", false }, { "\xe2\x99", false },      { "\x80", false },
        { "\xc3\x28", false },       { "\xff", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StateText::isWellFormedUtf8 (c.bytes, std::strlen (c.bytes)), c.expected) << c.bytes;
}
