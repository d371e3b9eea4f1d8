#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The theme of one plug-in instance: the "darkMode" property of the instance's state tree when
// the project carries one, otherwise the user's default from the shared settings file.
class ThemeState
{
public:
    // Options of a family settings file: the shared one is ("Marrowick", "Plugins"), the older
    // one ("Vesk", "Vesk").
    static juce::PropertiesFile::Options options (const juce::String& folderName,
                                                  const juce::String& applicationName);

    // Reads the user's default theme from the shared file, falling back to the older file.
    static bool readUserDefault();

    void attach (juce::ValueTree& stateTree)  { tree = &stateTree; }
    void setFallback (bool dark)              { fallbackDark = dark; }

    bool isDark() const;

    // The theme button: flips this instance's theme, stores it in the tree (and so in the
    // project) and makes it the default of instances created from now on.
    void toggle();

private:
    juce::ValueTree* tree = nullptr;
    bool fallbackDark = false;
};
