// The audio thread's denormal guard: on while the engine runs, the host's setting afterwards.
#include "family/dsp/DspGuards.h"

#include <gtest/gtest.h>

#if defined (__SSE__) || defined (_M_X64)
TEST (ScopedFlushToZero, FlushesWhileItLivesAndLeavesTheHostsRegisterAsItWas)
{
    constexpr unsigned flags = family::ScopedFlushToZero::flushFlags;
    constexpr unsigned control = ~0x3fu;   // the register without its sticky exception flags
    const unsigned original = _mm_getcsr();

    // A host that runs without the flags, and one that runs with them.
    for (const unsigned host : { original & ~flags, original | flags })
    {
        _mm_setcsr (host);
        {
            const family::ScopedFlushToZero guard;
            EXPECT_EQ (_mm_getcsr() & flags, flags);

            volatile float tiny = 1e-30f, scale = 1e-10f;
            EXPECT_EQ (tiny * scale, 0.0f) << "a denormal result is flushed";
        }
        EXPECT_EQ (_mm_getcsr() & control, host & control);
    }

    _mm_setcsr (original);
}
#endif
