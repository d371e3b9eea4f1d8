#include "TestEnvironment.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <stdlib.h>

namespace bxtest
{
namespace
{
    juce::File& home()
    {
        static juce::File folder;
        return folder;
    }
}

void isolateUserFolders()
{
    // Child processes started by a test inherit the folders of their parent.
    if (const char* inherited = std::getenv ("BX_TEST_HOME"))
    {
        home() = juce::File (inherited);
        return;
    }

    // mkdtemp creates a folder no other process can have: test processes start in parallel, and
    // two of them sharing a home would delete each other's settings.
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("bx-test-home.XXXXXX").getFullPathName().toStdString();
    std::vector<char> path (pattern.begin(), pattern.end());
    path.push_back ('\0');
    if (::mkdtemp (path.data()) == nullptr)
        std::abort();
    home() = juce::File (path.data());
    ::setenv ("BX_TEST_HOME", home().getFullPathName().toRawUTF8(), 1);
    ::setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home().getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}

void removeUserFolders()
{
    if (std::getenv ("BX_TEST_CHILD") == nullptr)
        home().deleteRecursively();
}

juce::File configFolder()
{
    return home().getChildFile (".config");
}

void clearConfigFolder()
{
    configFolder().deleteRecursively();
}
}
