#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// The per-user settings file that every plug-in of the family shares. Every access opens the
// file afresh; every write holds an inter-process lock across load, change and save, so that
// no write of another instance or process is lost.
namespace family
{
    inline constexpr const char* sharedFolderName = "Marrowick";
    inline constexpr const char* sharedApplicationName = "Plugins";
    inline constexpr const char* olderFolderName = "Vesk";
    inline constexpr const char* olderApplicationName = "Vesk";

    // The options of a family settings file; the shared one is ("Marrowick", "Plugins"), the
    // older one ("Vesk", "Vesk"). They name the file where it lives on this platform.
    juce::PropertiesFile::Options settingsOptions (const juce::String& folderName,
                                                   const juce::String& applicationName);

    juce::PropertiesFile::Options sharedSettingsOptions();
    juce::PropertiesFile::Options meterSettingsOptions();
    juce::PropertiesFile::Options helpSettingsOptions();

    // Where a settings file lives: the platform's per-user settings folder (on Linux
    // $XDG_CONFIG_HOME, or ~/.config), then the folder name, then the application name.
    juce::File settingsFileFor (const juce::PropertiesFile::Options& options);

    // Opens (and so loads) a settings file; one that cannot be read safely reads as empty.
    std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options);

    // Loads the file, lets `change` edit it and saves it, all under the file's lock.
    void updateSettings (const juce::PropertiesFile::Options& options,
                         const std::function<void (juce::PropertiesFile&)>& change);

    bool truePeakPreferred();
    void setTruePeakPreferred (bool truePeak);

    // The help flag, read through a 500 ms cache because it is asked for while painting.
    bool helpOn();
    // The help switch: flips "help" and refreshes the cache with the value written.
    void toggleHelp();

    // The stored editor scale, clamped to 0.7 ... 2.5.
    double storedScale();
    void storeScale (double scale);

    namespace detail
    {
        // helpOn() at a given value of the 32-bit millisecond counter (which wraps around).
        bool helpOnAt (juce::uint32 now);
        void toggleHelpAt (juce::uint32 now);
        void resetHelpCache();
    }
}
