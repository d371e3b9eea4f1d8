#pragma once

#include <juce_core/juce_core.h>

namespace bxhost
{
// An output file that appears whole or not at all: everything is written to a hidden temporary
// file beside the target, which commit() renames over the target in one step. Until then the
// temporary file is removed when this object goes away, or when the program is interrupted.
class AtomicFile
{
public:
    explicit AtomicFile (const juce::File& target);   // throws Failure when the folder is not writable
    ~AtomicFile();

    const juce::File& temporary() const noexcept { return temp; }
    const juce::File& target() const noexcept    { return destination; }

    void commit();                                     // throws Failure when the rename fails

    AtomicFile (const AtomicFile&) = delete;
    AtomicFile& operator= (const AtomicFile&) = delete;

private:
    juce::File destination, temp;
    int slot = -1;
    bool committed = false;
};

// Removes uncommitted temporary files on SIGINT, SIGTERM and SIGHUP, then exits.
void removeTemporaryFilesOnSignals();
}
