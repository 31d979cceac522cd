#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Checks on state text that comes from outside (a host chunk, a preset file) before JUCE reads
// it. JUCE copies UTF-8 into its strings unchecked (a later copy of a malformed string writes
// past its buffer), and its XML parser recurses once per nesting level, keeps an attribute given
// twice, and on some malformed input never returns. What passes here is well-formed text of the
// shape our states have, which JUCE reads on its ordinary path.
namespace StateText
{
// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF, no cut
// sequence at the end.
inline bool isWellFormedUtf8 (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        uint32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF)      { extra = 1; codePoint = lead & 0x1Fu; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; codePoint = lead & 0x0Fu; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; codePoint = lead & 0x07u; }
        else return false;

        if (length - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3Fu);
        }
        if ((extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000) || codePoint > 0x10FFFF
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Deeper than any state (a root holding one element per parameter) could ever be.
constexpr size_t maximumDepth = 32;

// Well-formed XML of the kind JUCE writes: an optional declaration, comments, one root element,
// elements with unique quoted attributes, text with the five named and the numeric entities, and
// matching closing tags, nested at most maximumDepth deep. No document type, no processing
// instruction beyond the declaration, no CDATA. Linear in the length, without recursion.
class XmlChecker
{
public:
    XmlChecker (const char* textToCheck, size_t lengthToCheck) : text (textToCheck), length (lengthToCheck) {}

    bool check()
    {
        if (startsWith ("<?xml") && ! skipPast ("?>"))
            return false;

        bool rootDone = false;
        std::vector<std::pair<size_t, size_t>> open; // name start and length of each open element
        open.reserve (8);

        for (;;)
        {
            if (open.empty())
                skipWhitespace();
            else if (! skipCharacterData())
                return false;

            if (pos == length)
                return rootDone && open.empty();
            if (text[pos] != '<' || (open.empty() && rootDone && ! startsWith ("<!--")))
                return false;

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
                continue;
            }

            if (startsWith ("</"))
            {
                pos += 2;
                const auto nameStart = pos;
                if (open.empty() || ! readName())
                    return false;
                const auto [openStart, openLength] = open.back();
                if (pos - nameStart != openLength || std::memcmp (text + nameStart, text + openStart, openLength) != 0)
                    return false;
                skipWhitespace();
                if (! consume ('>'))
                    return false;
                open.pop_back();
                rootDone = open.empty();
                continue;
            }

            ++pos;
            const auto nameStart = pos;
            if (! readName())
                return false;
            const auto nameLength = pos - nameStart;
            bool selfClosing = false;
            if (! readAttributes (selfClosing))
                return false;

            if (selfClosing)
            {
                rootDone = rootDone || open.empty();
                continue;
            }
            if (open.size() == maximumDepth)
                return false;
            open.emplace_back (nameStart, nameLength);
        }
    }

private:
    bool startsWith (const char* prefix) const
    {
        const auto n = std::strlen (prefix);
        return length - pos >= n && std::memcmp (text + pos, prefix, n) == 0;
    }

    bool skipPast (const char* terminator)
    {
        for (; pos < length; ++pos)
            if (startsWith (terminator))
            {
                pos += std::strlen (terminator);
                return true;
            }
        return false;
    }

    bool consume (char c)
    {
        if (pos < length && text[pos] == c)
        {
            ++pos;
            return true;
        }
        return false;
    }

    static bool isWhitespace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameStart (char c)
    {
        const auto u = (unsigned char) c;
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
    }

    static bool isNameChar (char c)
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    void skipWhitespace()
    {
        while (pos < length && isWhitespace (text[pos]))
            ++pos;
    }

    bool readName()
    {
        if (pos == length || ! isNameStart (text[pos]))
            return false;
        while (pos < length && isNameChar (text[pos]))
            ++pos;
        return true;
    }

    // At an ampersand: one of the five named entities, or a character number of a legal code point.
    bool readEntity()
    {
        ++pos;
        for (const char* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (named))
            {
                pos += std::strlen (named);
                return true;
            }

        if (! consume ('#'))
            return false;
        const bool hex = consume ('x');
        uint32_t value = 0;
        size_t digits = 0;
        for (; pos < length && text[pos] != ';'; ++pos, ++digits)
        {
            const char c = text[pos];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0 || digits >= 8)
                return false;
            value = value * (hex ? 16u : 10u) + (uint32_t) digit;
        }
        return consume (';') && digits > 0 && value != 0 && value <= 0x10FFFF && ! (value >= 0xD800 && value <= 0xDFFF);
    }

    // Text between tags; comments are allowed inside it.
    bool skipCharacterData()
    {
        while (pos < length)
        {
            const char c = text[pos];
            if (c == '<')
            {
                if (! startsWith ("<!--"))
                    return true;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (c == '&')
            {
                if (! readEntity())
                    return false;
            }
            else
            {
                ++pos;
            }
        }
        return true;
    }

    bool readAttributes (bool& selfClosing)
    {
        std::vector<std::pair<size_t, size_t>> names;
        for (;;)
        {
            const bool spaced = pos < length && isWhitespace (text[pos]);
            skipWhitespace();
            if (startsWith ("/>"))
            {
                pos += 2;
                selfClosing = true;
                return true;
            }
            if (consume ('>'))
                return true;
            if (! spaced)
                return false;

            const auto nameStart = pos;
            if (! readName())
                return false;
            const auto nameLength = pos - nameStart;
            for (const auto& [start, n] : names)
                if (n == nameLength && std::memcmp (text + start, text + nameStart, n) == 0)
                    return false;
            names.emplace_back (nameStart, nameLength);

            skipWhitespace();
            if (! consume ('='))
                return false;
            skipWhitespace();
            if (pos == length || (text[pos] != '"' && text[pos] != '\''))
                return false;
            const char quote = text[pos++];
            for (;;)
            {
                if (pos == length || text[pos] == '<')
                    return false;
                if (text[pos] == quote)
                {
                    ++pos;
                    break;
                }
                if (text[pos] == '&')
                {
                    if (! readEntity())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }
        }
    }

    const char* text;
    size_t length;
    size_t pos = 0;
};

inline bool isWellFormedStateXml (const char* text, size_t length)
{
    return XmlChecker (text, length).check();
}

// What every text from outside must be before it is parsed.
inline bool isAcceptable (const char* text, size_t length)
{
    return isWellFormedUtf8 (text, length) && isWellFormedStateXml (text, length);
}
} // namespace StateText
