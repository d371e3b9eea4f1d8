#include "ThemeState.h"
#include "SharedSettings.h"

juce::PropertiesFile::Options ThemeState::options (const juce::String& folderName,
                                                   const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = ".settings";
    o.folderName = folderName;
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;  // writers lock the file themselves (family::updateSettings)
    return o;
}

bool ThemeState::readUserDefault()
{
    auto shared = family::openSettings (options (family::sharedFolderName, family::sharedApplicationName));
    auto older = family::openSettings (options (family::olderFolderName, family::olderApplicationName));

    const bool olderDark = older->getBoolValue ("darkMode", false);
    return shared->getBoolValue ("darkMode", olderDark);
}

bool ThemeState::isDark() const
{
    static const juce::Identifier darkMode ("darkMode");

    if (tree != nullptr && tree->hasProperty (darkMode))
    {
        // The text 1/0, or the words true/yes, as a saved project may carry them.
        const auto text = tree->getProperty (darkMode).toString().trim();
        return text.getIntValue() != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
    }

    return fallbackDark;
}

void ThemeState::toggle()
{
    const bool dark = ! isDark();

    if (tree != nullptr)
        tree->setProperty ("darkMode", dark, nullptr);

    fallbackDark = dark;
    family::updateSettings (family::sharedSettingsOptions(),
                            [dark] (auto& f) { f.setValue ("darkMode", dark); });
}
