/*
 * Evaluates ln cosh u for one, two or four values. The four-value call uses AVX2 where the
 * processor has it and otherwise splits into two pairs; a pair uses SSE or falls back to the
 * scalar function, which also handles large inputs.
 */
#include "LogCosh.h"

#include <cmath>

#if defined (BX_HAVE_LIBMVEC) && defined (__SSE2__) && defined (__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
 #include <emmintrin.h>
 #define BX_LIBMVEC 1
 #include <immintrin.h>
// glibc's libmvec: the vector forms of cosh and log, 2 lanes (SSE) and 4 lanes (AVX2).
extern "C" __m128d _ZGVbN2v_cosh (__m128d);
extern "C" __m128d _ZGVbN2v_log (__m128d);
extern "C" __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_cosh (__m256d);
extern "C" __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_log (__m256d);

namespace
{
    // The 4-lane form runs only where the processor has AVX2; the build targets baseline x86-64.
    __attribute__ ((target ("avx2"))) void logCosh4Avx2 (const double* u, double* out) noexcept
    {
        _mm256_storeu_pd (out, _ZGVdN4v_log (_ZGVdN4v_cosh (_mm256_loadu_pd (u))));
    }

    const bool hasAvx2 = __builtin_cpu_supports ("avx2");
}
#endif

namespace
{
    constexpr double directLimit = 20.0;
}

double logCosh (double u) noexcept
{
    const double a = std::abs (u);
    // At u = 1000 the second form gives 1000 + 0 - 0.6931 = 999.3069, where cosh itself would
    // overflow. A NaN fails the comparison, takes this form too and stays NaN.
    return a < directLimit ? std::log (std::cosh (u)) : a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453;
}

void logCosh2 (const double* u, double* out) noexcept
{
   #if BX_LIBMVEC
    // Both lanes share one formula, so a single large or NaN input sends the pair to the scalar
    // code.
    if (std::abs (u[0]) < directLimit && std::abs (u[1]) < directLimit)
    {
        _mm_storeu_pd (out, _ZGVbN2v_log (_ZGVbN2v_cosh (_mm_loadu_pd (u))));
        return;
    }
   #endif

    out[0] = logCosh (u[0]);
    out[1] = logCosh (u[1]);
}

void logCosh4 (const double* u, double* out) noexcept
{
   #if BX_LIBMVEC
    if (hasAvx2 && std::abs (u[0]) < directLimit && std::abs (u[1]) < directLimit
                && std::abs (u[2]) < directLimit && std::abs (u[3]) < directLimit)
    {
        logCosh4Avx2 (u, out);
        return;
    }
   #endif

    logCosh2 (u, out);
    logCosh2 (u + 2, out + 2);
}
