#pragma once

#include <juce_core/juce_core.h>

namespace family
{
    // An exclusive lock on a settings file, held across a whole load-change-save. It locks a
    // companion file beside the settings file, so it works between threads, plug-in instances
    // and processes alike. If the lock cannot be had within the timeout (a stuck process), the
    // write goes ahead unlocked rather than freezing the user interface.
    class SettingsFileLock
    {
    public:
        explicit SettingsFileLock (const juce::File& settingsFile, int timeoutMs = 2000);
        ~SettingsFileLock();

        bool isLocked() const noexcept  { return locked; }

        SettingsFileLock (const SettingsFileLock&) = delete;
        SettingsFileLock& operator= (const SettingsFileLock&) = delete;

    private:
        int fd = -1;
        bool locked = false;
        std::unique_ptr<juce::InterProcessLock> fallback;
    };
}
