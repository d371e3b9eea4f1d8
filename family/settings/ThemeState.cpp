/*
 * Settles one instance's theme: the tree's property wins, and a fallback set by the caller stands
 * in when it is missing. Attaching, changing the fallback and following a replaced tree all
 * recompute the atomic through followTree(). toggle() instead writes its new value to tree,
 * fallback and atomic, then to the shared file.
 */
#include "ThemeState.h"
#include "SharedSettings.h"

namespace
{
    const juce::Identifier darkModeId ("darkMode");
}

juce::PropertiesFile::Options ThemeState::options (const juce::String& folderName,
                                                   const juce::String& applicationName)
{
    return family::settingsOptions (folderName, applicationName);
}

bool ThemeState::readUserDefault()
{
    auto shared = family::openSettings (options (family::sharedFolderName, family::sharedApplicationName));
    auto older = family::openSettings (options (family::olderFolderName, family::olderApplicationName));

    // The older value is only a default: a shared 0 beats an older 1, giving light.
    const bool olderDark = older->getBoolValue ("darkMode", false);
    return shared->getBoolValue ("darkMode", olderDark);
}

bool ThemeState::parseDarkMode (const juce::var& value)
{
    const auto text = value.toString().trim();
    // "2" passes as a number; "true" parses as 0 and passes as a word; empty text gives false.
    return text.getIntValue() != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

void ThemeState::attach (juce::ValueTree& stateTree, std::mutex& treeLock)
{
    tree = &stateTree;
    lock = &treeLock;
    const std::lock_guard<std::mutex> guard (treeLock);
    followTree();
}

std::unique_lock<std::mutex> ThemeState::lockTree() const
{
    return lock != nullptr ? std::unique_lock<std::mutex> (*lock) : std::unique_lock<std::mutex>();
}

void ThemeState::setFallback (bool isDarkByDefault)
{
    const auto guard = lockTree();
    fallbackDark = isDarkByDefault;
    followTree();
}

void ThemeState::followTree()
{
    const bool fromTree = tree != nullptr && tree->hasProperty (darkModeId);
    dark.store (fromTree ? parseDarkMode (tree->getProperty (darkModeId)) : fallbackDark,
                std::memory_order_release);
}

void ThemeState::toggle()
{
    const bool b = ! isDark();

    {
        const auto guard = lockTree();

        if (tree != nullptr)
            tree->setProperty (darkModeId, b, nullptr);

        // A tree restored later without the property then keeps this choice.
        fallbackDark = b;
        dark.store (b, std::memory_order_release);
    }

    // Runs after the tree's lock is released, because waiting for the file's lock can take two
    // seconds.
    family::updateSettings (family::sharedSettingsOptions(),
                            [b] (auto& f) { f.setValue ("darkMode", b); });
}
