/*
 * Replaces the C allocation functions and the pthread mutex locks, and counts the calls a thread
 * makes while its guard is armed. Each replacement notes the call and then forwards it: heap calls
 * go to the C library's internal entry points, mutex calls to the functions found with dlsym. The
 * flag and both counters are thread-local, so work done on other threads does not show in a
 * guard's figures.
 */
#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    thread_local bool armed = false;
    thread_local std::size_t allocationCount = 0;
    thread_local std::size_t lockCount = 0;

    inline void noteAllocation() noexcept
    {
        if (armed)
            ++allocationCount;
    }

    using MutexFn = int (*) (pthread_mutex_t*);

    MutexFn realMutexLock() noexcept
    {
        // RTLD_NEXT finds the next definition after this one; calling pthread_mutex_lock by name
        // would come back to the replacement below and recurse.
        static MutexFn fn = reinterpret_cast<MutexFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        return fn;
    }

    MutexFn realMutexTrylock() noexcept
    {
        static MutexFn fn = reinterpret_cast<MutexFn> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
        return fn;
    }

    // Resolve before any test arms the guard, so dlsym's own work is never counted.
    [[maybe_unused]] const bool resolved = realMutexLock() != nullptr && realMutexTrylock() != nullptr;
}

extern "C"
{
    void* malloc (size_t size)                  { noteAllocation(); return __libc_malloc (size); }
    void* calloc (size_t n, size_t size)        { noteAllocation(); return __libc_calloc (n, size); }
    void* realloc (void* p, size_t size)        { noteAllocation(); return __libc_realloc (p, size); }
    // Freeing null does no heap work, so it is not counted.
    void free (void* p)                         { if (p != nullptr) noteAllocation(); __libc_free (p); }
    void* memalign (size_t a, size_t size)      { noteAllocation(); return __libc_memalign (a, size); }
    void* aligned_alloc (size_t a, size_t size) { noteAllocation(); return __libc_memalign (a, size); }

    int posix_memalign (void** out, size_t a, size_t size)
    {
        noteAllocation();
        *out = __libc_memalign (a, size);
        return *out != nullptr ? 0 : ENOMEM;
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        if (armed)
            ++lockCount;
        return realMutexLock() (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        if (armed)
            ++lockCount;
        return realMutexTrylock() (m);
    }
}

namespace bxtest
{
RealtimeGuard::RealtimeGuard()
{
    // Cleared before arming, so each guard starts from zero. Guards on one thread must not nest:
    // the inner one would clear the outer one's counts and disarm it on leaving.
    allocationCount = lockCount = 0;
    armed = true;
}

RealtimeGuard::~RealtimeGuard()
{
    armed = false;
}

std::size_t RealtimeGuard::allocations() const  { return allocationCount; }
std::size_t RealtimeGuard::locks() const        { return lockCount; }
}
