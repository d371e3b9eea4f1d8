#include "LogCosh.h"

#include <cmath>

#if defined (BX_HAVE_LIBMVEC) && defined (__SSE2__) && defined (__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
 #include <emmintrin.h>
 #define BX_LIBMVEC 1
// glibc's libmvec: the 2-lane SSE variants of cosh and log (same functions, vector calling form).
extern "C" __m128d _ZGVbN2v_cosh (__m128d);
extern "C" __m128d _ZGVbN2v_log (__m128d);
#endif

namespace
{
    constexpr double directLimit = 20.0;
}

double logCosh (double u) noexcept
{
    const double a = std::abs (u);
    return a < directLimit ? std::log (std::cosh (u)) : a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453;
}

void logCosh2 (const double* u, double* out) noexcept
{
   #if BX_LIBMVEC
    if (std::abs (u[0]) < directLimit && std::abs (u[1]) < directLimit)
    {
        _mm_storeu_pd (out, _ZGVbN2v_log (_ZGVbN2v_cosh (_mm_loadu_pd (u))));
        return;
    }
   #endif

    out[0] = logCosh (u[0]);
    out[1] = logCosh (u[1]);
}
