#include "TruePeak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define BX_TRUEPEAK_SSE 1
#endif

#if BX_TRUEPEAK_SSE && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define BX_TRUEPEAK_AVX2 1

namespace
{
    const bool hasAvx2 = __builtin_cpu_supports ("avx2");

    // Eight consecutive estimates in the eight lanes, one register per phase: phase p sums
    // taps[4j + p] times the j-th newest sample of each estimate in order j = 0 ... 31, the
    // same products and additions in the same order as the one-estimate forms. `newest` points
    // at the first estimate's newest sample; n is a multiple of 8.
    __attribute__ ((target ("avx2"))) float peakOfEights (const float* newest, const float* taps, int n) noexcept
    {
        const __m256 signMask = _mm256_set1_ps (-0.0f);
        __m256 peak = _mm256_setzero_ps();

        for (int i = 0; i < n; i += 8)
        {
            __m256 y0 = _mm256_setzero_ps(), y1 = y0, y2 = y0, y3 = y0;

            for (int j = 0; j < 32; ++j)
            {
                const __m256 x = _mm256_loadu_ps (newest + i - j);
                y0 = _mm256_add_ps (y0, _mm256_mul_ps (_mm256_set1_ps (taps[4 * j]), x));
                y1 = _mm256_add_ps (y1, _mm256_mul_ps (_mm256_set1_ps (taps[4 * j + 1]), x));
                y2 = _mm256_add_ps (y2, _mm256_mul_ps (_mm256_set1_ps (taps[4 * j + 2]), x));
                y3 = _mm256_add_ps (y3, _mm256_mul_ps (_mm256_set1_ps (taps[4 * j + 3]), x));
            }

            peak = _mm256_max_ps (peak, _mm256_max_ps (_mm256_max_ps (_mm256_andnot_ps (signMask, y0), _mm256_andnot_ps (signMask, y1)),
                                                       _mm256_max_ps (_mm256_andnot_ps (signMask, y2), _mm256_andnot_ps (signMask, y3))));
        }

        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, peak);
        float level = 0.0f;

        for (float lane : lanes)
            level = std::max (level, lane);

        return level;
    }
}
#endif

namespace family
{
TruePeak::TruePeak()
{
    constexpr double pi = 3.14159265358979323846;

    for (int n = 0; n < 127; ++n)
    {
        const double x = (n - 63) * 0.25 * pi;
        const double s = n == 63 ? 1.0 : std::sin (x) / x;
        const double w = 0.42 - 0.5 * std::cos (2.0 * pi * n / 126.0) + 0.08 * std::cos (4.0 * pi * n / 126.0);
        taps[(size_t) n] = (float) (s * w);
    }

    taps[127] = -0.0f;

    for (int p = 0; p < phases; ++p)
    {
        float sum = 0.0f;

        for (int j = 0; j < tapsPerPhase; ++j)
            sum += taps[(size_t) (4 * j + p)];

        for (int j = 0; j < tapsPerPhase; ++j)
            taps[(size_t) (4 * j + p)] /= sum;
    }

    reset();
}

void TruePeak::reset() noexcept
{
    line.fill (0.0f);
}

float TruePeak::process (float x) noexcept
{
    return processBlock (&x, 1);
}

float TruePeak::processBlock (const float* x, int n) noexcept
{
    float level = 0.0f;

    for (int start = 0; start < n; start += chunk)
        level = std::max (level, processChunk (x + start, std::min (chunk, n - start)));

    return level;
}

float TruePeak::processChunk (const float* x, int n) noexcept
{
    std::memcpy (line.data() + older, x, sizeof (float) * (size_t) n);
    float level = 0.0f;

    for (int i = 0; i < n; ++i)
        level = std::max (level, std::abs (x[i]));

   #if BX_TRUEPEAK_SSE
    // Each register holds the four phases of one estimate: phase p sums taps[4j + p] times the
    // j-th newest sample in order j = 0 ... 31, exactly as a scalar loop would. Four estimates
    // run side by side so that their additions do not wait on one another.
    const __m128 signMask = _mm_set1_ps (-0.0f);
    __m128 peak = _mm_setzero_ps();
    int i = 0;

   #if BX_TRUEPEAK_AVX2
    if (hasAvx2)
    {
        i = n - n % 8;
        level = std::max (level, peakOfEights (line.data() + older, taps.data(), i));
    }
   #endif

    for (; i + 4 <= n; i += 4)
    {
        const float* newest = line.data() + older + i;
        __m128 y0 = _mm_setzero_ps(), y1 = y0, y2 = y0, y3 = y0;

        for (int j = 0; j < tapsPerPhase; ++j)
        {
            const __m128 t = _mm_loadu_ps (taps.data() + 4 * j);
            y0 = _mm_add_ps (y0, _mm_mul_ps (t, _mm_set1_ps (newest[0 - j])));
            y1 = _mm_add_ps (y1, _mm_mul_ps (t, _mm_set1_ps (newest[1 - j])));
            y2 = _mm_add_ps (y2, _mm_mul_ps (t, _mm_set1_ps (newest[2 - j])));
            y3 = _mm_add_ps (y3, _mm_mul_ps (t, _mm_set1_ps (newest[3 - j])));
        }

        peak = _mm_max_ps (peak, _mm_max_ps (_mm_max_ps (_mm_andnot_ps (signMask, y0), _mm_andnot_ps (signMask, y1)),
                                             _mm_max_ps (_mm_andnot_ps (signMask, y2), _mm_andnot_ps (signMask, y3))));
    }

    for (; i < n; ++i)
    {
        const float* newest = line.data() + older + i;
        __m128 y = _mm_setzero_ps();

        for (int j = 0; j < tapsPerPhase; ++j)
            y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (taps.data() + 4 * j), _mm_set1_ps (newest[-j])));

        peak = _mm_max_ps (peak, _mm_andnot_ps (signMask, y));
    }

    peak = _mm_max_ps (peak, _mm_shuffle_ps (peak, peak, _MM_SHUFFLE (1, 0, 3, 2)));
    peak = _mm_max_ps (peak, _mm_shuffle_ps (peak, peak, _MM_SHUFFLE (2, 3, 0, 1)));
    level = std::max (level, _mm_cvtss_f32 (peak));
   #else
    for (int i = 0; i < n; ++i)
    {
        const float* newest = line.data() + older + i;

        for (int p = 0; p < phases; ++p)
        {
            float y = 0.0f;

            for (int j = 0; j < tapsPerPhase; ++j)
                y += taps[(size_t) (4 * j + p)] * newest[-j];

            level = std::max (level, std::abs (y));
        }
    }
   #endif

    // Keep the newest 31 samples in front for the next call.
    std::memmove (line.data(), line.data() + n, sizeof (float) * older);
    return level;
}
}
