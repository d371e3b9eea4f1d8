#include "TruePeak.h"
#include "CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define BX_TRUEPEAK_SSE 1
#endif

#if BX_TRUEPEAK_SSE && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define BX_TRUEPEAK_FMA 1

namespace
{
    const bool hasFma = family::hasFusedMultiplyAdd();

    // Sixteen consecutive estimates, eight in the lanes of each of two registers per phase:
    // phase p sums taps[4j + p] times the j-th newest sample of each estimate in order
    // j = 0 ... 31, each product added with one rounding (fused). Eight independent sums keep
    // both multiply-add units busy while each sum waits on its own previous step. `newest`
    // points at the first estimate's newest sample. A last group of fewer than sixteen reads
    // up to fifteen samples past the end, whose lanes are left out, so every estimate is
    // computed the same way wherever it sits.
    __attribute__ ((target ("avx2,fma"))) float fusedPeak (const float* newest, const float* taps, int n) noexcept
    {
        const __m256 signMask = _mm256_set1_ps (-0.0f);
        const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        __m256 peak = _mm256_setzero_ps();

        const auto largestOf = [signMask] (__m256 y0, __m256 y1, __m256 y2, __m256 y3) __attribute__ ((target ("avx2,fma")))
        {
            return _mm256_max_ps (_mm256_max_ps (_mm256_andnot_ps (signMask, y0), _mm256_andnot_ps (signMask, y1)),
                                  _mm256_max_ps (_mm256_andnot_ps (signMask, y2), _mm256_andnot_ps (signMask, y3)));
        };

        // Lanes at or past `count` hold no estimate: the mask keeps zero there.
        const auto firstLanes = [lane] (__m256 v, int count) __attribute__ ((target ("avx2,fma")))
        {
            return _mm256_and_ps (v, _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), lane)));
        };

        for (int i = 0; i < n; i += 16)
        {
            __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
            __m256 b0 = a0, b1 = a0, b2 = a0, b3 = a0;

            for (int j = 0; j < 32; ++j)
            {
                const __m256 xa = _mm256_loadu_ps (newest + i - j);
                const __m256 xb = _mm256_loadu_ps (newest + i + 8 - j);
                const __m256 t0 = _mm256_set1_ps (taps[4 * j]);
                const __m256 t1 = _mm256_set1_ps (taps[4 * j + 1]);
                const __m256 t2 = _mm256_set1_ps (taps[4 * j + 2]);
                const __m256 t3 = _mm256_set1_ps (taps[4 * j + 3]);
                a0 = _mm256_fmadd_ps (t0, xa, a0);
                a1 = _mm256_fmadd_ps (t1, xa, a1);
                a2 = _mm256_fmadd_ps (t2, xa, a2);
                a3 = _mm256_fmadd_ps (t3, xa, a3);
                b0 = _mm256_fmadd_ps (t0, xb, b0);
                b1 = _mm256_fmadd_ps (t1, xb, b1);
                b2 = _mm256_fmadd_ps (t2, xb, b2);
                b3 = _mm256_fmadd_ps (t3, xb, b3);
            }

            __m256 first = largestOf (a0, a1, a2, a3), second = largestOf (b0, b1, b2, b3);

            if (n - i < 16)
            {
                first = firstLanes (first, n - i);
                second = firstLanes (second, n - i - 8);
            }

            peak = _mm256_max_ps (peak, _mm256_max_ps (first, second));
        }

        const __m128 half = _mm_max_ps (_mm256_castps256_ps128 (peak), _mm256_extractf128_ps (peak, 1));
        __m128 level = _mm_max_ps (half, _mm_movehl_ps (half, half));
        level = _mm_max_ss (level, _mm_shuffle_ps (level, level, 1));
        return _mm_cvtss_f32 (level);
    }
}
#endif

namespace
{
    // The estimates with a rounding after each product and each addition. SSE2: each register
    // holds the four phases of one estimate, phase p summing taps[4j + p] times the j-th newest
    // sample in order j = 0 ... 31; four estimates run side by side so that their additions do
    // not wait on one another. `newest` points at the first estimate's newest sample.
    float separatePeak (const float* newest, const float* taps, int n) noexcept
    {
       #if BX_TRUEPEAK_SSE
        const __m128 signMask = _mm_set1_ps (-0.0f);
        __m128 peak = _mm_setzero_ps();
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const float* at = newest + i;
            __m128 y0 = _mm_setzero_ps(), y1 = y0, y2 = y0, y3 = y0;

            for (int j = 0; j < 32; ++j)
            {
                const __m128 t = _mm_loadu_ps (taps + 4 * j);
                y0 = _mm_add_ps (y0, _mm_mul_ps (t, _mm_set1_ps (at[0 - j])));
                y1 = _mm_add_ps (y1, _mm_mul_ps (t, _mm_set1_ps (at[1 - j])));
                y2 = _mm_add_ps (y2, _mm_mul_ps (t, _mm_set1_ps (at[2 - j])));
                y3 = _mm_add_ps (y3, _mm_mul_ps (t, _mm_set1_ps (at[3 - j])));
            }

            peak = _mm_max_ps (peak, _mm_max_ps (_mm_max_ps (_mm_andnot_ps (signMask, y0), _mm_andnot_ps (signMask, y1)),
                                                 _mm_max_ps (_mm_andnot_ps (signMask, y2), _mm_andnot_ps (signMask, y3))));
        }

        for (; i < n; ++i)
        {
            __m128 y = _mm_setzero_ps();

            for (int j = 0; j < 32; ++j)
                y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (taps + 4 * j), _mm_set1_ps (newest[i - j])));

            peak = _mm_max_ps (peak, _mm_andnot_ps (signMask, y));
        }

        peak = _mm_max_ps (peak, _mm_shuffle_ps (peak, peak, _MM_SHUFFLE (1, 0, 3, 2)));
        peak = _mm_max_ps (peak, _mm_shuffle_ps (peak, peak, _MM_SHUFFLE (2, 3, 0, 1)));
        return _mm_cvtss_f32 (peak);
       #else
        float level = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            for (int p = 0; p < 4; ++p)
            {
                float y = 0.0f;

                for (int j = 0; j < 32; ++j)
                    y += taps[4 * j + p] * newest[i - j];

                level = std::max (level, std::abs (y));
            }
        }

        return level;
       #endif
    }
}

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

   #if BX_TRUEPEAK_FMA
    if (hasFma)
        level = std::max (level, fusedPeak (line.data() + older, taps.data(), n));
    else
   #endif
        level = std::max (level, separatePeak (line.data() + older, taps.data(), n));

    // Keep the newest 31 samples in front for the next call.
    std::memmove (line.data(), line.data() + n, sizeof (float) * older);
    return level;
}
}
