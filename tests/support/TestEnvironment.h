#pragma once

#include <juce_core/juce_core.h>

namespace bxtest
{
    // Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for this process.
    void isolateUserFolders();
    void removeUserFolders();

    // The isolated configuration folder, and a way to empty it between tests.
    juce::File configFolder();
    void clearConfigFolder();
}
