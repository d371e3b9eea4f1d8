/*
 * Applies exp, exp10, log, log10 and tanh to whole arrays, takes logarithms of floats held above a
 * floor, and derives exponentials from known ones close by. Where glibc's vector library can be
 * used, arrays pass through two-lane or four-lane kernels picked by a processor flag; elsewhere
 * plain loops call the standard functions. The series for nearby exponentials is built either way,
 * with its own flag for fused multiply-add. nearbyExp tries that series on the whole array first,
 * then sends the pairs it cannot serve through the array exp.
 */
#include "VectorMaths.h"

#include "family/dsp/CpuFeatures.h"

#include <algorithm>
#include <cmath>

#if defined (BX_HAVE_LIBMVEC) && defined (__SSE2__) && defined (__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
 // exp10, log10 and tanh joined libmvec in glibc 2.35, hence the version test.
 #define BX_LIBMVEC 1
 #include <immintrin.h>

// The names follow the x86 vector function ABI: b is the SSE form and d the AVX2 one, N means
// unmasked, then come the lane count and a v for the vector argument. They must match the
// library's symbols exactly to link.
extern "C"
{
    __m128d _ZGVbN2v_exp (__m128d);
    __m128d _ZGVbN2v_exp10 (__m128d);
    __m128d _ZGVbN2v_log (__m128d);
    __m128d _ZGVbN2v_log10 (__m128d);
    __m128d _ZGVbN2v_tanh (__m128d);
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_exp (__m256d);
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_exp10 (__m256d);
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_log (__m256d);
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_log10 (__m256d);
    __attribute__ ((target ("avx2"))) __m256d _ZGVdN4v_tanh (__m256d);
}

namespace
{
    using Sse = __m128d (*) (__m128d);
    using Avx = __m256d (*) (__m256d);

    // The last partial group runs through the same kernel on a padded copy.
    void runSse (Sse f, const double* x, double* y, int n) noexcept
    {
        int i = 0;

        // Each group is loaded before its results are stored, so y may be the same array as x, as
        // TwoStageRelease::finish and nearbyExp use it.
        for (; i + 2 <= n; i += 2)
            _mm_storeu_pd (y + i, f (_mm_loadu_pd (x + i)));

        if (i < n)
        {
            // The spare lane holds 1.0, an ordinary argument for all five functions, and its
            // result is dropped, so nothing is read or written past n.
            double in[2] = { x[i], 1.0 }, out[2];
            _mm_storeu_pd (out, f (_mm_loadu_pd (in)));
            y[i] = out[0];
        }
    }

    __attribute__ ((target ("avx2"))) void runAvx (Avx f, const double* x, double* y, int n) noexcept
    {
        int i = 0;

        for (; i + 4 <= n; i += 4)
            _mm256_storeu_pd (y + i, f (_mm256_loadu_pd (x + i)));

        if (i < n)
        {
            // With n = 7 the loop above covers 0 to 3; samples 4 to 6 are copied here and the
            // fourth lane stays 1.0.
            double in[4] = { 1.0, 1.0, 1.0, 1.0 }, out[4];

            for (int j = 0; j < n - i; ++j)
                in[j] = x[i + j];

            _mm256_storeu_pd (out, f (_mm256_loadu_pd (in)));

            for (int j = 0; j < n - i; ++j)
                y[i + j] = out[j];
        }
    }

    const bool hasAvx2 = family::hasAvx2();

    void run (Sse sse, Avx avx, const double* x, double* y, int n) noexcept
    {
        if (hasAvx2)
            runAvx (avx, x, y, n);
        else
            runSse (sse, x, y, n);
    }
}

namespace
{
    // log10Floored four floats at a time; the last partial group through a padded copy.
    __attribute__ ((target ("avx2"))) void log10FlooredAvx (const float* x, float floor, float* y, int n) noexcept
    {
        const __m128 low = _mm_set1_ps (floor);
        // With the floor first, max returns v when v is not a number, as std::max (x, floor) does
        // in the plain loop. Zero and negative inputs rise to the floor: with a floor of 0.001, an
        // input of 0 gives about -3. The floor must be positive for that result to be finite.
        const auto four = [low] (__m128 v) __attribute__ ((target ("avx2"))) {
            return _mm256_cvtpd_ps (_ZGVdN4v_log10 (_mm256_cvtps_pd (_mm_max_ps (low, v))));
        };
        int i = 0;

        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (y + i, four (_mm_loadu_ps (x + i)));

        if (i < n)
        {
            alignas (16) float in[4] = { 1.0f, 1.0f, 1.0f, 1.0f }, out[4];

            for (int j = 0; j < n - i; ++j)
                in[j] = x[i + j];

            _mm_store_ps (out, four (_mm_load_ps (in)));

            for (int j = 0; j < n - i; ++j)
                y[i + j] = out[j];
        }
    }

    void log10FlooredSse (const float* x, float floor, float* y, int n) noexcept
    {
        const __m128 low = _mm_set1_ps (floor);
        int i = 0;

        for (; i + 2 <= n; i += 2)
        {
            // Loads just two floats, and the store below writes just two, so neither touches
            // memory beyond the pair.
            const __m128 pair = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x + i)));
            const __m128 out = _mm_cvtpd_ps (_ZGVbN2v_log10 (_mm_cvtps_pd (_mm_max_ps (low, pair))));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (y + i), _mm_castps_si128 (out));
        }

        // At most one sample is left over; _mm_set_ps lists the highest lane first, so x[i] lands
        // in lane 0, the one read back.
        if (i < n)
            y[i] = _mm_cvtss_f32 (_mm_cvtpd_ps (_ZGVbN2v_log10 (_mm_cvtps_pd (_mm_max_ps (low, _mm_set_ps (1.0f, 1.0f, 1.0f, x[i]))))));
    }
}

namespace vecmath
{
void log10Floored (const float* x, float floor, float* y, int n) noexcept
{
    if (hasAvx2)
        log10FlooredAvx (x, floor, y, n);
    else
        log10FlooredSse (x, floor, y, n);
}

void exp (const double* x, double* y, int n) noexcept    { run (_ZGVbN2v_exp, _ZGVdN4v_exp, x, y, n); }
void exp10 (const double* x, double* y, int n) noexcept  { run (_ZGVbN2v_exp10, _ZGVdN4v_exp10, x, y, n); }
void log (const double* x, double* y, int n) noexcept    { run (_ZGVbN2v_log, _ZGVdN4v_log, x, y, n); }
void log10 (const double* x, double* y, int n) noexcept  { run (_ZGVbN2v_log10, _ZGVdN4v_log10, x, y, n); }
void tanh (const double* x, double* y, int n) noexcept   { run (_ZGVbN2v_tanh, _ZGVdN4v_tanh, x, y, n); }
}
#else
namespace vecmath
{
void exp (const double* x, double* y, int n) noexcept    { for (int i = 0; i < n; ++i) y[i] = std::exp (x[i]); }
// Standard C++ has no exp10, so pow stands in for it.
void exp10 (const double* x, double* y, int n) noexcept  { for (int i = 0; i < n; ++i) y[i] = std::pow (10.0, x[i]); }
void log (const double* x, double* y, int n) noexcept    { for (int i = 0; i < n; ++i) y[i] = std::log (x[i]); }
void log10 (const double* x, double* y, int n) noexcept  { for (int i = 0; i < n; ++i) y[i] = std::log10 (x[i]); }
void tanh (const double* x, double* y, int n) noexcept   { for (int i = 0; i < n; ++i) y[i] = std::tanh (x[i]); }

void log10Floored (const float* x, float floor, float* y, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        y[i] = (float) std::log10 ((double) std::max (x[i], floor));
}
}
#endif

namespace
{
    // The fused form rounds once and the other twice, so results may differ in the last bits
    // between processors.
    template <bool fused>
    [[gnu::always_inline]] inline double mulAdd (double a, double b, double c) noexcept
    {
        if constexpr (fused)
            return std::fma (a, b, c);
        else
            return a * b + c;
    }

    // Uses e^x = e^a e^(x - a), with expA holding e^a and the second factor a Taylor polynomial of
    // degree 7 in Horner form. For a = 0, expA = 1 and x = 0.1 it gives about 1.10517. y must not
    // overlap the inputs, as __restrict promises. Returns how many samples lay beyond shiftLimit;
    // their y is written all the same, but from a series outside its range.
    template <bool fused>
    [[gnu::always_inline]] inline int shiftedExpIn (const double* __restrict x, const double* __restrict a,
                                                    const double* __restrict expA, double* __restrict y, int n) noexcept
    {
        int far = 0;

        for (int i = 0; i < n; ++i)
        {
            const double d = x[i] - a[i];
            double p = mulAdd<fused> (d, 1.0 / 5040.0, 1.0 / 720.0);
            p = mulAdd<fused> (p, d, 1.0 / 120.0);
            p = mulAdd<fused> (p, d, 1.0 / 24.0);
            p = mulAdd<fused> (p, d, 1.0 / 6.0);
            p = mulAdd<fused> (p, d, 0.5);
            p = mulAdd<fused> (p, d, 1.0);
            p = mulAdd<fused> (p, d, 1.0);
            y[i] = expA[i] * p;
            // Phrased so that a difference that is not a number counts as far. Counting rather
            // than leaving early keeps the loop free of exits, which lets it be vectorised.
            far += std::abs (d) <= vecmath::shiftLimit ? 0 : 1;
        }

        return far;
    }

   #if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
    __attribute__ ((target ("avx2,fma"))) int shiftedExpFused (const double* x, const double* a, const double* expA,
                                                              double* y, int n) noexcept
    {
        return shiftedExpIn<true> (x, a, expA, y, n);
    }
   #else
    // Unfused despite its name: it lets shiftedExp compile where the target attribute is not
    // available.
    int shiftedExpFused (const double* x, const double* a, const double* expA, double* y, int n) noexcept
    {
        return shiftedExpIn<false> (x, a, expA, y, n);
    }
   #endif

    const bool hasFma = family::hasFusedMultiplyAdd();
}

namespace vecmath
{
int shiftedExp (const double* x, const double* a, const double* expA, double* y, int n) noexcept
{
    return hasFma ? shiftedExpFused (x, a, expA, y, n) : shiftedExpIn<false> (x, a, expA, y, n);
}

void nearbyExp (const double* x, const double* a, const double* expA, double* y, int n, double* scratch, int* index) noexcept
{
    if (shiftedExp (x, a, expA, y, n) == 0)
        return;

    // The rare pairs too far apart for the series.
    int count = 0;

    for (int i = 0; i < n; ++i)
    {
        // Has to be the same test as the count in shiftedExpIn, including for values that are not
        // numbers, or a counted sample would keep its series result. It reads x after y has been
        // written, another reason to keep them apart.
        if (! (std::abs (x[i] - a[i]) <= shiftLimit))
        {
            index[count] = i;
            scratch[count] = x[i];
            ++count;
        }
    }

    exp (scratch, scratch, count);

    // If samples 2 and 5 were far, index holds 2 and 5 and the two packed results go back to y[2]
    // and y[5]. Both scratch and index need room for n entries, since every pair may be far.
    for (int j = 0; j < count; ++j)
        y[index[j]] = scratch[j];
}
}
