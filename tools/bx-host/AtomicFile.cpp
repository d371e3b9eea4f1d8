/*
 * Creates a uniquely named temporary file beside the target and renames it over the target on
 * commit. Its path also goes into a static slot table, which the signal handler walks to unlink
 * files still pending. The constructor claims a slot, and commit or the destructor frees it. The
 * handler acts only once removeTemporaryFilesOnSignals has installed it.
 */
#include "AtomicFile.h"
#include "Failure.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace bxhost
{
namespace
{
    // The signal handler may only read plain memory, so the pending paths live in fixed slots.
    constexpr int maxPending = 8;
    constexpr size_t maxPath = 4096;
    std::array<char[maxPath], maxPending> pendingPaths {};
    std::array<std::atomic<bool>, maxPending> pendingUsed {};

    // Returns -1 for a path of 4096 bytes or more, or when all eight slots are taken; releaseSlot
    // ignores that value.
    int claimSlot (const juce::String& path)
    {
        const auto utf8 = path.toStdString();
        if (utf8.size() >= maxPath)
            return -1;

        for (int i = 0; i < maxPending; ++i)
        {
            if (! pendingUsed[(size_t) i].load())
            {
                std::memcpy (pendingPaths[(size_t) i], utf8.c_str(), utf8.size() + 1);
                // The flag goes up after the path is complete, so the handler does not read a
                // half-copied one.
                pendingUsed[(size_t) i].store (true);
                return i;
            }
        }
        return -1;
    }

    void releaseSlot (int slot)
    {
        if (slot >= 0)
            pendingUsed[(size_t) slot].store (false);
    }

    extern "C" void removePendingAndExit (int signal)
    {
        for (int i = 0; i < maxPending; ++i)
            if (pendingUsed[(size_t) i].load())
                ::unlink (pendingPaths[(size_t) i]);

        ::_exit (128 + signal);
    }

    mode_t currentUmask()
    {
        // umask can only be read by setting it, so the old mask is put back at once. With 022 the
        // file gets mode 0644.
        const mode_t mask = ::umask (0);
        ::umask (mask);
        return mask;
    }

    std::string reason (const juce::File& target, const std::string& why)
    {
        return "cannot write " + target.getFullPathName().toStdString() + ": " + why;
    }
}

AtomicFile::AtomicFile (const juce::File& target) : destination (target)
{
    const auto folder = target.getParentDirectory();

    if (target.isDirectory())
        throw Failure (reason (target, "it is a folder"));
    if (! folder.isDirectory())
        throw Failure (reason (target, "the folder " + folder.getFullPathName().toStdString() + " does not exist"));

    // rename works only within one file system, hence the target's own folder. mkstemp replaces
    // the X's in place, making pattern the real path.
    auto pattern = folder.getChildFile ("." + target.getFileName() + ".bx-host-XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());

    if (fd < 0)
        throw Failure (reason (target, std::strerror (errno)));

    // mkstemp makes the file private; the result should carry the usual permissions.
    ::fchmod (fd, 0666 & ~currentUmask());
    ::close (fd);

    temp = juce::File (pattern);
    slot = claimSlot (temp.getFullPathName());
}

AtomicFile::~AtomicFile()
{
    if (! committed)
        temp.deleteFile();
    releaseSlot (slot);
}

void AtomicFile::commit()
{
    if (std::rename (temp.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
        throw Failure (reason (destination, std::strerror (errno)));

    committed = true;
    releaseSlot (slot);
    // Keeps the destructor from freeing a slot that another file may have claimed since.
    slot = -1;
}

void removeTemporaryFilesOnSignals()
{
    for (int s : { SIGINT, SIGTERM, SIGHUP })
        std::signal (s, removePendingAndExit);
}
}
