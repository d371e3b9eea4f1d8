#include "StateSanitiser.h"

#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace tarnstate
{
bool isStrictUtf8 (const juce::uint8* s, size_t n)
{
    // RFC 3629: continuation bytes 10xxxxxx, no overlong forms, no surrogates, nothing past
    // U+10FFFF. Text ends at the first zero byte.
    for (size_t i = 0; i < n && s[i] != 0;)
    {
        const auto c = s[i];
        size_t extra;
        juce::uint8 lo = 0x80, hi = 0xbf;   // allowed range of the second byte

        if (c < 0x80)                   { ++i; continue; }
        else if (c >= 0xc2 && c <= 0xdf) extra = 1;
        else if (c == 0xe0)            { extra = 2; lo = 0xa0; }
        else if (c == 0xed)            { extra = 2; hi = 0x9f; }
        else if (c >= 0xe1 && c <= 0xef) extra = 2;
        else if (c == 0xf0)            { extra = 3; lo = 0x90; }
        else if (c >= 0xf1 && c <= 0xf3) extra = 3;
        else if (c == 0xf4)            { extra = 3; hi = 0x8f; }
        else                             return false;

        if (i + extra >= n)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto b = s[i + k];
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf))
                return false;
        }

        i += extra + 1;
    }

    return true;
}

juce::String textFromBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto available = (size_t) sizeInBytes - 8;
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const int textBytes = (int) std::min ((size_t) length, available);

    // A state is always valid UTF-8; anything else would let a character's length byte lead
    // a reader past the end of the text.
    if (! isStrictUtf8 (reinterpret_cast<const juce::uint8*> (text), (size_t) textBytes))
        return {};

    return juce::String::fromUTF8 (text, textBytes);
}

namespace
{
    // Length of a well-formed reference at p ("&amp;", "&#38;", "&#x26;" ...), or 0.
    size_t referenceLength (const char* p)
    {
        for (const char* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (std::strncmp (p, named, std::strlen (named)) == 0)
                return std::strlen (named);

        if (p[1] != '#')
            return 0;

        const bool hex = p[2] == 'x' || p[2] == 'X';
        size_t i = hex ? 3 : 2, digits = 0;

        for (; p[i] != ';'; ++i, ++digits)
        {
            const bool digit = hex ? std::isxdigit ((unsigned char) p[i]) : std::isdigit ((unsigned char) p[i]);

            if (! digit || digits >= 8)
                return 0;
        }

        return digits > 0 ? i + 1 : 0;
    }
}

bool safeToParse (const juce::String& text, int maxDepth)
{
    // Byte by byte: the markup characters are ASCII, which never occurs inside a multi-byte
    // UTF-8 sequence.
    int depth = 0;
    const char* const start = text.toRawUTF8();

    for (const char* p = start; *p != 0; ++p)
    {
        if (*p == '&')
        {
            const auto length = referenceLength (p);

            if (length == 0)
                return false;

            p += length - 1;
            continue;
        }

        if (*p != '<')
            continue;

        const char next = p[1];

        // "<?" only as the declaration at the very start: inside an element the parser can
        // loop on it for ever.
        if (next == '!' || (next == '?' && p != start))
            return false;

        if (next == '/')
            --depth;
        else if (next != '?' && ++depth > maxDepth)
            return false;
    }

    return true;
}

void removeDuplicateAttributes (juce::XmlElement& element)
{
    // The parser keeps every copy of a repeated attribute and the tree would keep them all,
    // while writing it out keeps one; the last copy is the one a reader of the text sees.
    juce::StringArray names, values;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);
        const int index = names.indexOf (name);

        if (index >= 0)
            values.set (index, element.getAttributeValue (i));
        else
        {
            names.add (name);
            values.add (element.getAttributeValue (i));
        }
    }

    if (names.size() != element.getNumAttributes())
    {
        element.removeAllAttributes();

        for (int i = 0; i < names.size(); ++i)
            element.setAttribute (names[i], values[i]);
    }

    for (auto* child : element.getChildIterator())
        removeDuplicateAttributes (*child);
}

void sanitiseValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idKey ("id"), valueKey ("value");
    juce::StringArray seen;

    // From the last child back: when the parameters bind to the tree, the last entry for a
    // parameter is the one that takes effect.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        // The parameters bind to any child that carries their id, whatever its type.
        auto child = state.getChild (i);
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (child[idKey].toString()));

        if (param == nullptr)
            continue;

        // An earlier entry for the same parameter would make the saved state mean two things.
        if (seen.contains (param->getParameterID()))
        {
            state.removeChild (i, nullptr);
            continue;
        }

        seen.add (param->getParameterID());

        if (! child.hasProperty (valueKey))
            continue;

        const auto& range = param->getNormalisableRange();
        const auto text = child[valueKey].toString().trim();
        const char* start = text.toRawUTF8();
        char* end = nullptr;
        const double parsed = std::strtod (start, &end);

        float value;

        if (end == start || std::isnan (parsed))
            value = range.convertFrom0to1 (param->getDefaultValue());
        else if (std::isinf (parsed))
            value = parsed > 0 ? range.end : range.start;
        else
            value = (float) juce::jlimit ((double) range.start, (double) range.end, parsed);

        child.setProperty (valueKey, value, nullptr);
    }
}
}
