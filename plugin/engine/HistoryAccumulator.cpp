/*
 * Reduces the audio to a sparse series of peak values. process() cuts each chunk where a history
 * point fills up, folds the samples into three running maxima and pushes a point once the stride
 * is reached. Count and maxima are members, so a point can span several calls.
 */
#include "HistoryAccumulator.h"
#include "WideLoops.h"

#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

void HistoryAccumulator::reset() noexcept
{
    count = 0;
    peakIn = peakOut = maxReduction = 0.0f;
}

BX_WIDE_LOOP
void HistoryAccumulator::process (const float* const* in, const float* const* out, const float* appliedDb,
                                  int channels, int n, GainReductionHistory& history) noexcept
{
    const float* inR = in[channels > 1 ? 1 : 0];
    const float* outR = out[channels > 1 ? 1 : 0];

    // With a stride of 100, count at 90 and n = 128, the stretches are 0 to 10, 10 to 110 and 110
    // to 128: two points are pushed and count ends at 18. A stretch holds at least one sample, so
    // the loop advances.
    for (int start = 0; start < n;)
    {
        // Up to the end of the chunk or of the current point, whichever comes first.
        const int end = std::min (n, start + std::max (1, history.historyStride - count));

        int i = start;

       #if defined (__SSE2__) || defined (_M_X64)
        // max (a, b) as std::max takes it, (a < b ? b : a), is _mm_max_ps (b, a): a NaN sample
        // never replaces a peak, exactly as in the scalar loop below.
        const __m128 signMask = _mm_set1_ps (-0.0f);
        // Every lane starts from the running peak, so a stretch shorter than four samples folds
        // back unchanged.
        __m128 pIn = _mm_set1_ps (peakIn), pOut = _mm_set1_ps (peakOut), pGr = _mm_set1_ps (maxReduction);

        for (; i + 4 <= end; i += 4)
        {
            auto absolute = [&] (const float* x) { return _mm_andnot_ps (signMask, _mm_loadu_ps (x + i)); };
            pIn = _mm_max_ps (_mm_max_ps (absolute (inR), absolute (in[0])), pIn);
            pOut = _mm_max_ps (_mm_max_ps (absolute (outR), absolute (out[0])), pOut);
            pGr = _mm_max_ps (_mm_loadu_ps (appliedDb + i), pGr);
        }

        alignas (16) float lanes[3][4];
        _mm_store_ps (lanes[0], pIn);
        _mm_store_ps (lanes[1], pOut);
        _mm_store_ps (lanes[2], pGr);

        for (int lane = 0; lane < 4; ++lane)
        {
            peakIn = std::max (peakIn, lanes[0][lane]);
            peakOut = std::max (peakOut, lanes[1][lane]);
            maxReduction = std::max (maxReduction, lanes[2][lane]);
        }
       #endif

        for (; i < end; ++i)
        {
            peakIn = std::max (peakIn, std::max (std::abs (in[0][i]), std::abs (inR[i])));
            peakOut = std::max (peakOut, std::max (std::abs (out[0][i]), std::abs (outR[i])));
            maxReduction = std::max (maxReduction, appliedDb[i]);
        }

        count += end - start;
        start = end;

        if (count >= history.historyStride)
        {
            // The 1e-6 floor makes silence read -120 dBFS instead of minus infinity; the reduction
            // is already in dB.
            history.push (20.0f * std::log10 (std::max (peakIn, 1e-6f)),
                          20.0f * std::log10 (std::max (peakOut, 1e-6f)),
                          maxReduction);
            reset();
        }
    }
}

// An infinite peak would otherwise last until its point is pushed. The count is kept, so the point
// still ends on time.
void HistoryAccumulator::sanitise() noexcept
{
    if (! family::allFinite (peakIn, peakOut, maxReduction))
        peakIn = peakOut = maxReduction = 0.0f;
}
