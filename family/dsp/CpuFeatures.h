#pragma once

namespace family
{
    // True where the processor has AVX2 and fused multiply-add. The filters that have a fused
    // form take it there (one rounding per multiply-add instead of two); every block of a run
    // takes the same form, so results never depend on how a block is cut. A build with
    // BX_BASELINE_ONLY (a test build) keeps to the baseline x86-64 forms on any processor.
    inline bool hasFusedMultiplyAdd() noexcept
    {
       #if ! BX_BASELINE_ONLY && (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
        static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        return has;
       #else
        return false;
       #endif
    }
}
