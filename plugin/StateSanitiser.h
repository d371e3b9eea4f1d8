#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Checks applied to a saved state block before it may replace the parameter state.
namespace tarnstate
{
    // The XML text of a block in the framework's binary wrapping ("VC2!", length, text, zero),
    // or an empty string when the block is not one.
    juce::String textFromBlock (const void* data, int sizeInBytes);

    // Whether n bytes (up to the first zero byte) are well-formed UTF-8.
    bool isStrictUtf8 (const juce::uint8* bytes, size_t n);

    // Whether text may be handed to the XML parser at all. A state never nests deeper than
    // two levels, holds "<?" only in its leading declaration, never holds "<!" (comments,
    // CDATA, DTDs) and no references but the five named and the numeric ones. Text that does
    // is refused before parsing, which would otherwise recurse once per level, read past the
    // end of an unfinished reference, or loop on an instruction inside an element.
    bool safeToParse (const juce::String& text, int maxDepth = 64);

    // Leaves one copy of each attribute (the last) on every element.
    void removeDuplicateAttributes (juce::XmlElement& element);

    // Makes every "value" of a child carrying a known parameter's id a finite number in range:
    // text or NaN becomes the parameter's default, an infinity the nearer end of its range.
    // Of several entries for one parameter only the last, the one that takes effect, is kept.
    void sanitiseValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters);
}
