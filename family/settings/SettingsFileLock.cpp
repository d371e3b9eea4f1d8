#include "SettingsFileLock.h"

#include <filesystem>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace family
{
SettingsFileLock::SettingsFileLock (const juce::File& settingsFile, int timeoutMs)
{
    auto lockFile = settingsFile.getSiblingFile (settingsFile.getFileName() + ".lock");

    // Two processes may make the folder at once. The framework's createDirectory() gives up
    // when the other one has just made a parent, leaving the folder missing and the write
    // unlocked; std::filesystem takes a folder that now exists as made.
    std::error_code ignored;
    std::filesystem::create_directories (lockFile.getParentDirectory().getFullPathName().toStdString(), ignored);

   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // flock() locks belong to the open file description, so two threads of one process exclude
    // each other as well as two processes do.
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    if (fd < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            return;

        if ((juce::int32) (deadline - juce::Time::getMillisecondCounter()) <= 0)
            return;

        juce::Thread::sleep (1);
    }
   #else
    fallback = std::make_unique<juce::InterProcessLock> (lockFile.getFileName());
    locked = fallback->enter (timeoutMs);
   #endif
}

SettingsFileLock::~SettingsFileLock()
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    if (fd >= 0)
    {
        if (locked)
            ::flock (fd, LOCK_UN);

        ::close (fd);
    }
   #else
    if (locked)
        fallback->exit();
   #endif
}
}
