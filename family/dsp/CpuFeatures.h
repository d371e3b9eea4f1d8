#pragma once

namespace family
{
    // The processor checks behind the dispatched forms. They are read once, often from the
    // initialiser of a constant at namespace scope, which may run before the compiler's own
    // start-up code has looked at the processor: so they ask it to look first
    // (__builtin_cpu_init), or the answer would be "no" for the whole run.

    // True where the processor has AVX2.
    inline bool hasAvx2() noexcept
    {
       #if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
        static const bool has = [] { __builtin_cpu_init(); return (bool) __builtin_cpu_supports ("avx2"); }();
        return has;
       #else
        return false;
       #endif
    }

    // True where the processor has AVX2 and fused multiply-add. The filters that have a fused
    // form take it there (one rounding per multiply-add instead of two); every block of a run
    // takes the same form, so results never depend on how a block is cut. A build with
    // BX_BASELINE_ONLY (a test build) keeps to the baseline x86-64 forms on any processor.
    inline bool hasFusedMultiplyAdd() noexcept
    {
       #if ! BX_BASELINE_ONLY && (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
        static const bool has = [] { __builtin_cpu_init(); return hasAvx2() && __builtin_cpu_supports ("fma"); }();
        return has;
       #else
        return false;
       #endif
    }
}
