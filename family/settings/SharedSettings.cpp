#include "SharedSettings.h"
#include "SettingsFile.h"
#include "SettingsFileLock.h"

#include <cstdio>

namespace family
{
namespace
{
    // The platform's per-user settings folder. On Linux that is $XDG_CONFIG_HOME (or
    // ~/.config), where the framework's own default would be a folder in the home directory,
    // so the options carry it as an absolute folder name.
    juce::String settingsFolder (const juce::String& folderName)
    {
       #if JUCE_LINUX || JUCE_BSD
        const auto base = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        const auto root = base.isNotEmpty() && juce::File::isAbsolutePath (base) ? juce::File (base)
                                                                                 : juce::File ("~/.config");
        return root.getChildFile (folderName).getFullPathName();
       #else
        return folderName;
       #endif
    }
}

juce::PropertiesFile::Options settingsOptions (const juce::String& folderName, const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = ".settings";
    o.folderName = settingsFolder (folderName);
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;  // writers lock the file themselves (updateSettings)
    return o;
}

juce::PropertiesFile::Options sharedSettingsOptions()
{
    return settingsOptions (sharedFolderName, sharedApplicationName);
}

juce::PropertiesFile::Options meterSettingsOptions()  { return sharedSettingsOptions(); }
juce::PropertiesFile::Options helpSettingsOptions()   { return sharedSettingsOptions(); }

namespace
{
    // The framework saves by deleting the file and then renaming a temporary one over it, so a
    // crash in between would leave no file at all. Here the complete file is written under a
    // temporary name first, and rename() replaces the old one in a single step.
    void saveAtomically (juce::PropertiesFile& properties, const juce::File& target,
                         const juce::PropertiesFile::Options& options)
    {
        const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".saving");
        temporary.deleteFile();
        bool saved = false;

        {
            juce::PropertiesFile out (temporary, options);
            out.getAllProperties() = properties.getAllProperties();
            saved = out.save();
            out.setNeedsToBeSaved (false);  // its destructor must not write it again
        }

        if (! saved || std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            temporary.deleteFile();
    }
}

juce::File settingsFileFor (const juce::PropertiesFile::Options& options)
{
    return options.getDefaultFile();
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
    return loadSettingsFile (settingsFileFor (options), options);
}

void updateSettings (const juce::PropertiesFile::Options& options,
                     const std::function<void (juce::PropertiesFile&)>& change)
{
    const auto target = settingsFileFor (options);
    const SettingsFileLock lock (target);

    // A file that cannot be read is kept beside the new one for whoever wants to mend it by
    // hand, rather than being silently replaced. (A folder in its place is left alone, and the
    // write fails.)
    if (target.existsAsFile() && (! isSafeToParse (target) || ! juce::PropertiesFile (target, options).isValidFile()))
        target.moveFileTo (target.withFileExtension (".settings.unreadable"));

    auto file = openSettings (options);
    change (*file);

    if (file->needsToBeSaved())
    {
        saveAtomically (*file, target, options);
        file->setNeedsToBeSaved (false);
    }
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
