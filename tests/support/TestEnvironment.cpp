#include "TestEnvironment.h"

#include <cstdlib>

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

    home() = juce::File::createTempFile ("bx-test-home");
    home().createDirectory();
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
