#include "TwoStageRelease.h"
#include "VectorMaths.h"

#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

#if (defined (__SSE2__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define BX_RELEASE_AVX2 1

namespace
{
    const bool hasAvx2 = __builtin_cpu_supports ("avx2");

    // The check of TwoStageRelease::firstMiss, eight samples at a time: the same operations in
    // the same order as its four-wide and scalar forms. Returns the first miss, or n with the
    // sample it stopped before (the rest is fewer than eight) in `reached`.
    __attribute__ ((target ("avx2"))) int firstMissOfEights (const float* wanted, const float* slowBefore, const float* memoryBefore,
                                                             float fs, float used, int from, int n, int& reached) noexcept
    {
        const __m256 ten = _mm256_set1_ps (10.0f), one = _mm256_set1_ps (1.0f), seven = _mm256_set1_ps (7.0f),
                     base = _mm256_set1_ps (0.6f), rate = _mm256_set1_ps (fs), minusOne = _mm256_set1_ps (-1.0f);
        const __m256d dOne = _mm256_set1_pd (1.0), half = _mm256_set1_pd (0.5), sixth = _mm256_set1_pd (1.0 / 6.0);
        const __m256 usedValue = _mm256_set1_ps (used);

        const auto cubic = [&] (__m256d d) __attribute__ ((target ("avx2"))) {
            return _mm256_add_pd (dOne, _mm256_mul_pd (d, _mm256_add_pd (dOne, _mm256_mul_pd (d, _mm256_add_pd (half, _mm256_mul_pd (d, sixth))))));
        };

        int i = from;

        for (; i + 8 <= n; i += 8)
        {
            const __m256 m = _mm256_min_ps (one, _mm256_div_ps (_mm256_loadu_ps (memoryBefore + i), ten));
            const __m256 x = _mm256_div_ps (minusOne, _mm256_mul_ps (rate, _mm256_add_ps (base, _mm256_mul_ps (seven, m))));
            const __m256 k = _mm256_set_m128 (_mm256_cvtpd_ps (cubic (_mm256_cvtps_pd (_mm256_extractf128_ps (x, 1)))),
                                              _mm256_cvtpd_ps (cubic (_mm256_cvtps_pd (_mm256_castps256_ps128 (x)))));
            // Bit patterns compared as integers, as the scalar form does (a float compare would
            // take -0 for +0).
            const __m256 differs = _mm256_castsi256_ps (_mm256_xor_si256 (_mm256_cmpeq_epi32 (_mm256_castps_si256 (k), _mm256_castps_si256 (usedValue)),
                                                                          _mm256_set1_epi32 (-1)));
            const __m256 releasing = _mm256_cmp_ps (_mm256_loadu_ps (wanted + i), _mm256_loadu_ps (slowBefore + i), _CMP_NGT_UQ);
            const int misses = _mm256_movemask_ps (_mm256_and_ps (differs, releasing));

            if (misses != 0)
                return i + std::countr_zero ((unsigned) misses);
        }

        reached = i;
        return n;
    }
}
#endif

void TwoStageRelease::prepare (double sampleRate) noexcept
{
    fsF = (float) sampleRate;
    smallArguments = fsF >= 22050.0f && fsF <= 768000.0f;
    fastAttack = std::exp (-1.0f / (0.01f * fsF));
    fastRelease = std::exp (-1.0f / (0.06f * fsF));
    slowAttack = std::exp (-1.0f / (0.12f * fsF));
    memoryCoeff = std::exp (-1.0f / (8.0f * fsF));
    fast = slow = memory = last = 0.0f;
}

float TwoStageRelease::releaseCoefficient (float memoryDb) const noexcept
{
    const float x = -1.0f / (fsF * (0.6f + 7.0f * std::min (memoryDb / 10.0f, 1.0f)));
    return smallArguments ? expOfSmall (x) : std::exp (x);
}

template <typename Follower>
void TwoStageRelease::run (const float* wanted, float* applied, int from, int n, float release, Follower& follower) noexcept
{
    // The follower is a local copy, so that the stores below cannot be taken to change it.
    auto rider = follower;
    float f = fast, s = slow, m = memory;

    for (int i = from; i < n; ++i)
    {
        fastBefore[i] = f;
        slowBefore[i] = s;
        memoryBefore[i] = m;

        const float r = wanted[i];
        f = r + (r > f ? fastAttack : fastRelease) * (f - r);
        s = r + (r > s ? slowAttack : release) * (s - r);
        const float g = 0.55f * f + 0.45f * s;
        m = g + memoryCoeff * (m - g);
        applied[i] = g;
        rider.step (i, g);
    }

    follower = rider;
    fast = f;
    slow = s;
    memory = m;
}

int TwoStageRelease::firstMiss (const float* wanted, int from, int n, float release) noexcept
{
    // The coefficient each releasing sample should have had, from the memory before it, four
    // samples at a time with the scalar form's operations in the same order.
    const auto used = std::bit_cast<std::uint32_t> (release);
    int i = from;

   #if BX_RELEASE_AVX2
    if (smallArguments && hasAvx2)
    {
        const int miss = firstMissOfEights (wanted, slowBefore, memoryBefore, fsF, release, i, n, i);

        if (miss < n)
            return miss;
    }
   #endif

   #if defined (__SSE2__) || defined (_M_X64)
    if (smallArguments)
    {
        const __m128 ten = _mm_set1_ps (10.0f), one = _mm_set1_ps (1.0f), seven = _mm_set1_ps (7.0f),
                     base = _mm_set1_ps (0.6f), rate = _mm_set1_ps (fsF), minusOne = _mm_set1_ps (-1.0f);
        const __m128d dOne = _mm_set1_pd (1.0), half = _mm_set1_pd (0.5), sixth = _mm_set1_pd (1.0 / 6.0);
        const __m128i usedBits = _mm_set1_epi32 ((int) used);

        auto cubic = [&] (__m128d d) {
            return _mm_add_pd (dOne, _mm_mul_pd (d, _mm_add_pd (dOne, _mm_mul_pd (d, _mm_add_pd (half, _mm_mul_pd (d, sixth))))));
        };

        for (; i + 4 <= n; i += 4)
        {
            const __m128 m = _mm_min_ps (one, _mm_div_ps (_mm_loadu_ps (memoryBefore + i), ten));
            const __m128 x = _mm_div_ps (minusOne, _mm_mul_ps (rate, _mm_add_ps (base, _mm_mul_ps (seven, m))));
            const __m128 k = _mm_movelh_ps (_mm_cvtpd_ps (cubic (_mm_cvtps_pd (x))),
                                            _mm_cvtpd_ps (cubic (_mm_cvtps_pd (_mm_movehl_ps (x, x)))));
            const __m128 differs = _mm_castsi128_ps (_mm_xor_si128 (_mm_cmpeq_epi32 (_mm_castps_si128 (k), usedBits), _mm_set1_epi32 (-1)));
            const __m128 releasing = _mm_cmpngt_ps (_mm_loadu_ps (wanted + i), _mm_loadu_ps (slowBefore + i));
            const int misses = _mm_movemask_ps (_mm_and_ps (differs, releasing));

            if (misses != 0)
                return i + std::countr_zero ((unsigned) misses);
        }
    }
   #endif

    for (; i < n; ++i)
        if (! (wanted[i] > slowBefore[i]) && std::bit_cast<std::uint32_t> (releaseCoefficient (memoryBefore[i])) != used)
            return i;

    return n;
}

void TwoStageRelease::process (const float* wanted, float* applied, float* gain, int n) noexcept
{
    NoFollower none;
    processWith (wanted, applied, gain, n, none);
}

void TwoStageRelease::process (const float* wanted, float* applied, float* gain, int n, ColourSmoothing& smoothing) noexcept
{
    if (smoothing.idle())
    {
        // Nothing for the saturator: the colour stage moves them beside its tone.
        smoothing.followed = false;
        process (wanted, applied, gain, n);
    }
    else
    {
        processWith (wanted, applied, gain, n, smoothing);
    }
}

template <typename Follower>
void TwoStageRelease::processWith (const float* wanted, float* applied, float* gain, int n, Follower& follower) noexcept
{
    // The memory moves so slowly that the release coefficient stays the same float for many
    // samples. So the recursion runs with the coefficient of its first sample, every sample is
    // checked afterwards, and the run restarts from the first one that should have had another:
    // the result is exactly that of computing the coefficient sample by sample. The follower
    // rides along the first run only; after a restart it is told it missed samples.
    NoFollower none;

    for (int from = 0; from < n;)
    {
        const float release = releaseCoefficient (memory);

        if (from == 0)
            run (wanted, applied, from, n, release, follower);
        else
            run (wanted, applied, from, n, release, none);

        const int miss = firstMiss (wanted, from + 1, n, release);

        if (miss >= n)
            break;

        fast = fastBefore[miss];
        slow = slowBefore[miss];
        memory = memoryBefore[miss];
        from = miss;
        follower.followed = false;
    }

    if (n > 0)
        last = applied[n - 1];

    // Linear gain 10^(G / -20): the float quotient, raised in double precision.
    for (int i = 0; i < n; ++i)
        exponents[i] = (double) (applied[i] / -20.0f);

    vecmath::exp10 (exponents, exponents, n);

    for (int i = 0; i < n; ++i)
        gain[i] = (float) exponents[i];
}

void TwoStageRelease::sanitise() noexcept
{
    if (! family::allFinite (fast, slow, memory, last))
        fast = slow = memory = last = 0.0f;
}
