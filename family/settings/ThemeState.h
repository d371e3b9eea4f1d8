#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <mutex>

// The theme of one plug-in instance: the "darkMode" property of the instance's state tree when
// the project carries one, otherwise the user's default from the shared settings file.
//
// The theme is read on every meter tick while a host may save or restore the state tree on
// another thread, so reads never touch the tree: the theme is kept in an atomic that the
// switch and a restore set. Writes to the tree happen under the lock that the owner of the
// tree also holds while copying or replacing it.
class ThemeState
{
public:
    // Options of a family settings file (see family::settingsOptions).
    static juce::PropertiesFile::Options options (const juce::String& folderName,
                                                  const juce::String& applicationName);

    // Reads the user's default theme from the shared file, falling back to the older file.
    static bool readUserDefault();

    // `treeLock` guards every copy, replacement and write of `stateTree`.
    void attach (juce::ValueTree& stateTree, std::mutex& treeLock);
    void setFallback (bool dark);

    // Safe on any thread.
    bool isDark() const noexcept  { return dark.load (std::memory_order_acquire); }

    // Takes the theme from the tree again, after it was replaced. The caller holds the lock.
    void followTree();

    // The theme button (message thread): flips this instance's theme, stores it in the tree
    // (and so in the project) and makes it the default of instances created from now on.
    void toggle();

    // "darkMode" as a saved project may carry it: 1/0, or the words true/yes.
    static bool parseDarkMode (const juce::var& value);

private:
    // Holds the tree's lock, when attached to one, until the returned guard goes.
    std::unique_lock<std::mutex> lockTree() const;

    juce::ValueTree* tree = nullptr;
    std::mutex* lock = nullptr;
    bool fallbackDark = false;
    std::atomic<bool> dark { false };
};
