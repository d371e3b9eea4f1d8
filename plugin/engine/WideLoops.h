#pragma once

// The engine's per-sample loops compiled twice, for baseline x86-64 and for AVX2 (without
// fused multiply-add, so both give the same bits), the second chosen when the program loads
// on a processor that has it: its three-operand forms and blends take fewer instructions.
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && ! BX_BASELINE_ONLY
 #define BX_WIDE_LOOP __attribute__ ((target_clones ("avx2", "default")))
#else
 #define BX_WIDE_LOOP
#endif
