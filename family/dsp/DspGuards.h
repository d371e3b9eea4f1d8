#pragma once

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <xmmintrin.h>
#else
 #include <juce_audio_basics/juce_audio_basics.h>
#endif

namespace family
{
    // True when every argument is a finite number. Filter and envelope states are checked once
    // per block with this, so that a NaN or Inf from the host cannot stay in a recursion.
    template <typename... T>
    inline bool allFinite (T... values) noexcept
    {
        return (std::isfinite (values) && ...);
    }

    // Denormals flushed to zero (and read as zero) within the scope, as juce::ScopedNoDenormals
    // does, except that the control register is written only when the host has not set both
    // flags already, as most do on their audio threads: each write waits for all the
    // floating-point work in flight.
    class ScopedFlushToZero
    {
    public:
       #if defined (__SSE2__) || defined (_M_X64)
        ScopedFlushToZero() noexcept : saved (_mm_getcsr())
        {
            if ((saved & flags) != flags)
                _mm_setcsr (saved | flags);
        }

        ~ScopedFlushToZero()
        {
            if ((saved & flags) != flags)
                _mm_setcsr (saved);
        }

        ScopedFlushToZero (const ScopedFlushToZero&) = delete;
        ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

    private:
        static constexpr unsigned int flags = 0x8040;  // flush to zero, denormals are zero
        const unsigned int saved;
       #else
    private:
        const juce::ScopedNoDenormals guard;
       #endif
    };
}
