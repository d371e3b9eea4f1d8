#include "SharedSettings.h"
#include "SettingsFileLock.h"
#include "ThemeState.h"

namespace family
{
juce::PropertiesFile::Options sharedSettingsOptions()
{
    return ThemeState::options (sharedFolderName, sharedApplicationName);
}

juce::PropertiesFile::Options meterSettingsOptions()  { return sharedSettingsOptions(); }
juce::PropertiesFile::Options helpSettingsOptions()   { return sharedSettingsOptions(); }

juce::File settingsFileFor (const juce::PropertiesFile::Options& options)
{
   #if JUCE_LINUX || JUCE_BSD
    // The XDG per-user configuration folder, the Linux counterpart of Application Support.
    auto base = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    auto dir = base.isNotEmpty() && juce::File::isAbsolutePath (base)
                 ? juce::File (base)
                 : juce::File ("~/.config");

    if (options.folderName.isNotEmpty())
        dir = dir.getChildFile (options.folderName);

    return dir.getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return options.getDefaultFile();
   #endif
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
    return std::make_unique<juce::PropertiesFile> (settingsFileFor (options), options);
}

void updateSettings (const juce::PropertiesFile::Options& options,
                     const std::function<void (juce::PropertiesFile&)>& change)
{
    const SettingsFileLock lock (settingsFileFor (options));
    auto file = openSettings (options);
    change (*file);
    file->saveIfNeeded();
}

bool truePeakPreferred()
{
    return openSettings (meterSettingsOptions())->getBoolValue ("truePeak", false);
}

void setTruePeakPreferred (bool truePeak)
{
    updateSettings (meterSettingsOptions(), [truePeak] (auto& f) { f.setValue ("truePeak", truePeak); });
}

namespace
{
    // Process-wide, used on the message thread only.
    struct HelpCache
    {
        bool cached = true;
        juce::uint32 lastRead = 0;  // 0: never read
    };

    HelpCache& helpCache()
    {
        static HelpCache cache;
        return cache;
    }
}

namespace detail
{
    bool helpOnAt (juce::uint32 now)
    {
        auto& cache = helpCache();

        // Unsigned subtraction keeps the window right across the counter's wrap-around.
        if (cache.lastRead != 0 && (juce::uint32) (now - cache.lastRead) <= 500)
            return cache.cached;

        cache.cached = openSettings (helpSettingsOptions())->getBoolValue ("help", true);
        cache.lastRead = now;
        return cache.cached;
    }

    void toggleHelpAt (juce::uint32 now)
    {
        const bool wasOn = helpOnAt (now);
        updateSettings (helpSettingsOptions(), [wasOn] (auto& f) { f.setValue ("help", ! wasOn); });

        auto& cache = helpCache();
        cache.cached = ! wasOn;
        cache.lastRead = now;
    }

    void resetHelpCache()
    {
        helpCache() = {};
    }
}

bool helpOn()      { return detail::helpOnAt (juce::Time::getMillisecondCounter()); }
void toggleHelp()  { detail::toggleHelpAt (juce::Time::getMillisecondCounter()); }

double storedScale()
{
    const auto scale = openSettings (sharedSettingsOptions())->getDoubleValue ("scale", 1.0);

    if (! std::isfinite (scale))
        return 1.0;  // a corrupt entry must not size the window

    return juce::jlimit (0.7, 2.5, scale);
}

void storeScale (double scale)
{
    updateSettings (sharedSettingsOptions(), [scale] (auto& f) { f.setValue ("scale", scale); });
}
}
