#pragma once

#include <cmath>

#if defined (__SSE__) || defined (_M_X64)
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

    // Denormal numbers flushed to zero (FTZ and DAZ) while it lives, as juce::ScopedNoDenormals
    // does, but where the host already runs with both set (most do) the control register is left
    // alone: loading it holds the processor up, twice a block.
    class ScopedFlushToZero
    {
    public:
       #if defined (__SSE__) || defined (_M_X64)
        ScopedFlushToZero() noexcept
            : previous (_mm_getcsr()), changed ((previous & flushFlags) != flushFlags)
        {
            if (changed)
                _mm_setcsr (previous | flushFlags);
        }

        ~ScopedFlushToZero() noexcept
        {
            if (changed)
                _mm_setcsr (previous);
        }

        ScopedFlushToZero (const ScopedFlushToZero&) = delete;
        ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

        static constexpr unsigned flushFlags = 0x8040;  // FTZ (bit 15) and DAZ (bit 6)

    private:
        const unsigned previous;
        const bool changed;
       #else
    private:
        juce::ScopedNoDenormals noDenormals;
       #endif
    };
}
