#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Opening a family settings file defensively. The file is shared with other programs of the
// family, may be edited by hand and may have been cut short by a crash, so its text is checked
// before the framework's recursive parser sees it.
namespace family
{
    // The largest file worth parsing: a settings file holds a few short keys.
    inline constexpr juce::int64 largestSettingsFile = 1 << 20;
    // Deeper markup than a properties file ever has is refused: the parser recurses per level.
    inline constexpr int deepestSettingsNesting = 16;

    // True when `file` is absent, or a regular file of sane size whose markup is shallow enough
    // to parse. Everything else reads as an empty file.
    bool isSafeToParse (const juce::File& file);

    // The properties of `file`: its keys when it is safe to parse, none otherwise. A file that
    // cannot be parsed is never written over by a reader.
    std::unique_ptr<juce::PropertiesFile> loadSettingsFile (const juce::File& file,
                                                            const juce::PropertiesFile::Options& options);
}
