#pragma once

#include <cstddef>

namespace bxtest
{
    // Counts heap operations and mutex locks made by this thread while armed. The test binary
    // that links RealtimeGuard.cpp replaces malloc and friends and pthread_mutex_lock for the
    // whole process (the plug-in code is linked into it), forwarding to the C library.
    struct RealtimeGuard
    {
        RealtimeGuard();
        ~RealtimeGuard();

        std::size_t allocations() const;
        std::size_t locks() const;
    };
}
