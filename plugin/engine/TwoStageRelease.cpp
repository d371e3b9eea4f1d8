#include "TwoStageRelease.h"
#include "WideLoops.h"
#include "VectorMaths.h"

#include "family/dsp/CpuFeatures.h"
#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

#if (defined (__SSE2__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define BX_RELEASE_AVX2 1

namespace
{
    const bool hasAvx2 = family::hasAvx2();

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

    // The smallest and largest memory before a releasing sample, eight samples at a time, and
    // whether any of those memories is not a number. Returns the sample it stopped before.
    __attribute__ ((target ("avx2"))) int memoryRangeOfEights (const float* wanted, const float* slowBefore, const float* memoryBefore,
                                                               int from, int n, float& lo, float& hi, bool& numbers) noexcept
    {
        const __m256 up = _mm256_set1_ps (lo), down = _mm256_set1_ps (hi);
        __m256 low = up, high = down, unordered = _mm256_setzero_ps();
        int i = from;

        for (; i + 8 <= n; i += 8)
        {
            const __m256 releasing = _mm256_cmp_ps (_mm256_loadu_ps (wanted + i), _mm256_loadu_ps (slowBefore + i), _CMP_NGT_UQ);
            const __m256 m = _mm256_loadu_ps (memoryBefore + i);
            low = _mm256_min_ps (low, _mm256_blendv_ps (up, m, releasing));
            high = _mm256_max_ps (high, _mm256_blendv_ps (down, m, releasing));
            unordered = _mm256_or_ps (unordered, _mm256_and_ps (releasing, _mm256_cmp_ps (m, m, _CMP_UNORD_Q)));
        }

        alignas (32) float lanes[2][8];
        _mm256_store_ps (lanes[0], low);
        _mm256_store_ps (lanes[1], high);

        for (int j = 0; j < 8; ++j)
        {
            lo = std::min (lo, lanes[0][j]);
            hi = std::max (hi, lanes[1][j]);
        }

        numbers = numbers && _mm256_movemask_ps (unordered) == 0;
        return i;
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

bool TwoStageRelease::memoryRangeGives (const float* wanted, int from, int n, std::uint32_t used) const noexcept
{
    // Every step from the memory to the coefficient (a quotient, a minimum, products and sums
    // of positive floats, -1/x, the cubic of a float argument, each correctly rounded) keeps the
    // order of its input, so the coefficient never falls as the memory grows. When the smallest
    // and the largest memory before a releasing sample both give the coefficient used, every
    // memory between them does too. A NaN, a negative memory or ends that disagree leave it to
    // the sample-by-sample check.
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    bool numbers = true;
    int i = from;

   #if BX_RELEASE_AVX2
    if (hasAvx2)
        i = memoryRangeOfEights (wanted, before[1], before[2], i, n, lo, hi, numbers);
   #endif

    for (; i < n; ++i)
    {
        if (! (wanted[i] > before[1][i]))
        {
            const float m = before[2][i];
            numbers = numbers && m == m;
            lo = std::min (lo, m);
            hi = std::max (hi, m);
        }
    }

    if (! numbers)
        return false;

    if (lo > hi)
        return true; // no sample of the run releases

    return lo >= 0.0f && std::bit_cast<std::uint32_t> (releaseCoefficient (lo)) == used
                      && std::bit_cast<std::uint32_t> (releaseCoefficient (hi)) == used;
}

int TwoStageRelease::firstMiss (const float* wanted, int from, int n, float release) noexcept
{
    // The coefficient each releasing sample should have had, from the memory before it, four
    // samples at a time with the scalar form's operations in the same order. Over a long run
    // the memory's range is checked first: two coefficients instead of one per sample, and no
    // divisions per sample.
    const auto used = std::bit_cast<std::uint32_t> (release);
    int i = from;

    if (smallArguments && n - from >= 64 && memoryRangeGives (wanted, from, n, used))
        return n;

   #if BX_RELEASE_AVX2
    if (smallArguments && hasAvx2)
    {
        const int miss = firstMissOfEights (wanted, before[1], before[2], fsF, release, i, n, i);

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
            const __m128 m = _mm_min_ps (one, _mm_div_ps (_mm_loadu_ps (before[2] + i), ten));
            const __m128 x = _mm_div_ps (minusOne, _mm_mul_ps (rate, _mm_add_ps (base, _mm_mul_ps (seven, m))));
            const __m128 k = _mm_movelh_ps (_mm_cvtpd_ps (cubic (_mm_cvtps_pd (x))),
                                            _mm_cvtpd_ps (cubic (_mm_cvtps_pd (_mm_movehl_ps (x, x)))));
            const __m128 differs = _mm_castsi128_ps (_mm_xor_si128 (_mm_cmpeq_epi32 (_mm_castps_si128 (k), usedBits), _mm_set1_epi32 (-1)));
            const __m128 releasing = _mm_cmpngt_ps (_mm_loadu_ps (wanted + i), _mm_loadu_ps (before[1] + i));
            const int misses = _mm_movemask_ps (_mm_and_ps (differs, releasing));

            if (misses != 0)
                return i + std::countr_zero ((unsigned) misses);
        }
    }
   #endif

    for (; i < n; ++i)
        if (! (wanted[i] > before[1][i]) && std::bit_cast<std::uint32_t> (releaseCoefficient (before[2][i])) != used)
            return i;

    return n;
}

namespace
{
    // The pass is stepped as a local whose address is never taken, so that its states stay in
    // registers: the stores to the arrays cannot be taken to change them.
    TwoStageRelease::Pass runFrom (TwoStageRelease::Pass pass, int from) noexcept
    {
        for (int i = from; i < pass.length; ++i)
            pass.step (i);

        return pass;
    }
}

void TwoStageRelease::process (const float* wanted, float* applied, float* gain, int n) noexcept
{
    const ColourSmoothing none { 0.0, 0.0, DoubleLanes {}, nullptr }; // idle: nothing to carry
    auto pass = runFrom (start (wanted, applied, n, none), 0);
    finish (pass, gain);
}

void TwoStageRelease::process (const float* wanted, float* applied, float* gain, int n, ColourSmoothing& smoothing) noexcept
{
    auto pass = runFrom (start (wanted, applied, n, smoothing), 0);
    finish (pass, gain);
    smoothing = pass.smoothing;
}

TwoStageRelease::Pass TwoStageRelease::start (const float* wanted, float* applied, int n, const ColourSmoothing& smoothing) noexcept
{
    // Idle smoothers are moved by the colour stage beside its tone.
    Pass pass { wanted, applied, this, releaseCoefficient (memory), fast, slow, memory, smoothing, ! smoothing.idle(), n };
    pass.smoothing.followed = pass.carrying;
    return pass;
}

BX_WIDE_LOOP
void TwoStageRelease::finish (Pass& pass, float* gain) noexcept
{
    const int n = pass.length;

    // Each redo starts from the states before the first sample that missed, with the
    // coefficient of that sample; the smoothers did not ride along it.
    for (int from = 0;;)
    {
        const int miss = firstMiss (pass.wanted, from + 1, n, pass.release);

        if (miss >= n)
            break;

        pass.smoothing.followed = false;
        pass.carrying = false;
        pass.fast = before[0][miss];
        pass.slow = before[1][miss];
        pass.memory = before[2][miss];
        pass.release = releaseCoefficient (pass.memory);
        pass = runFrom (pass, miss);
        from = miss;
    }

    fast = pass.fast;
    slow = pass.slow;
    memory = pass.memory;

    if (n > 0)
        last = pass.applied[n - 1];

    // Linear gain 10^(G / -20): the float quotient, raised in double precision.
    for (int i = 0; i < n; ++i)
        exponents[i] = (double) (pass.applied[i] / -20.0f);

    vecmath::exp10 (exponents, exponents, n);

    for (int i = 0; i < n; ++i)
        gain[i] = (float) exponents[i];
}

void TwoStageRelease::sanitise() noexcept
{
    if (! family::allFinite (fast, slow, memory, last))
        fast = slow = memory = last = 0.0f;
}
