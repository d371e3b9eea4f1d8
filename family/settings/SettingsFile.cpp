#include "SettingsFile.h"

namespace family
{
namespace
{
    // The greatest element depth of XML-like text, counting `<name` as a step in, `</` and `/>`
    // as a step out. Comments, declarations and processing instructions do not nest. Stops
    // counting once `limit` is passed.
    int nestingDepth (const juce::MemoryBlock& text, int limit)
    {
        const auto* c = static_cast<const char*> (text.getData());
        const auto n = text.getSize();
        int depth = 0, deepest = 0;

        for (size_t i = 0; i + 1 < n && deepest <= limit; ++i)
        {
            if (c[i] == '<')
            {
                const char next = c[i + 1];

                if (next == '/')
                    depth = std::max (0, depth - 1);
                else if (next != '?' && next != '!')
                    deepest = std::max (deepest, ++depth);
            }
            else if (c[i] == '/' && c[i + 1] == '>')
            {
                depth = std::max (0, depth - 1);
            }
        }

        return deepest;
    }
}

bool isSafeToParse (const juce::File& file)
{
    if (! file.exists())
        return true;

    if (! file.existsAsFile() || file.getSize() > largestSettingsFile)
        return false;

    juce::MemoryBlock text;
    if (! file.loadFileAsData (text))
        return false;

    return nestingDepth (text, deepestSettingsNesting) <= deepestSettingsNesting;
}

std::unique_ptr<juce::PropertiesFile> loadSettingsFile (const juce::File& file,
                                                        const juce::PropertiesFile::Options& options)
{
    if (isSafeToParse (file))
        return std::make_unique<juce::PropertiesFile> (file, options);

    // An empty set of properties that saves nowhere: what a reader sees of an unreadable file.
    auto readOnly = options;
    readOnly.doNotSave = true;
    return std::make_unique<juce::PropertiesFile> (juce::File(), readOnly);
}
}
