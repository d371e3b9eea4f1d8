#include "family/dsp/DspGuards.h"

#include <gtest/gtest.h>

#include <limits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <xmmintrin.h>

namespace
{
    constexpr unsigned int flushFlags = 0x8040;
    constexpr unsigned int statusFlags = 0x3f;   // raised by the arithmetic itself, not the guard's to keep

    unsigned int controls (unsigned int csr)  { return csr & ~statusFlags; }

    float smallestNormalHalved()
    {
        volatile float x = std::numeric_limits<float>::min();
        return x * 0.5f;
    }
}

TEST (ScopedFlushToZero, FlushesInsideAndLeavesTheHostsRegisterAsItWas)
{
    // With the host's flags off (the guard sets and restores them) and on (it leaves them).
    const unsigned int original = _mm_getcsr();

    for (const unsigned int hostFlags : { 0u, flushFlags })
    {
        const unsigned int host = (original & ~flushFlags) | hostFlags;
        _mm_setcsr (host);
        {
            const family::ScopedFlushToZero guard;
            EXPECT_EQ (_mm_getcsr() & flushFlags, flushFlags);
            EXPECT_EQ (smallestNormalHalved(), 0.0f) << "host flags " << hostFlags;
        }
        EXPECT_EQ (controls (_mm_getcsr()), controls (host));
        EXPECT_EQ (smallestNormalHalved() != 0.0f, hostFlags == 0u);
    }

    _mm_setcsr (original);
}
#endif
