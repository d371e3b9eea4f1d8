#include "GainComputer.h"
#include "WideLoops.h"
#include "VectorMaths.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

void GainComputer::set (float peak, float mode) noexcept
{
    // Set every block; the power below only when a setting has moved.
    if (peak == setPeak && mode == setMode)
        return;

    setPeak = peak;
    setMode = mode;
    thresholdDb = -2.0f - 0.5f * std::min (std::max (peak, 0.0f), 100.0f);
    slope = mode > 0.5f ? 0.9f : 0.667f;
    quietPower = (float) std::pow (10.0, (thresholdDb - 9.5) / 10.0);
}

float GainComputer::wantedReduction (float levelDb, float threshold, float slopeValue) noexcept
{
    const float d = levelDb - threshold;
    const float y = 2.0f * d < -18.0f ? 0.0f
                  : 2.0f * std::abs (d) <= 18.0f ? (d + 9.0f) * (d + 9.0f) / 36.0f
                  : d;
    return std::min (slopeValue * y, 40.0f);
}

BX_WIDE_LOOP
void GainComputer::process (const float* power, float* reduction, int n) noexcept
{
    // A chunk whose every power lies below the knee asks for no reduction, whatever the exact
    // levels are (the margin is far above the level's rounding), so it needs no logarithms.
    int loud = 0;

    for (int i = 0; i < n; ++i)
        loud += power[i] < quietPower ? 0 : 1;

    if (loud == 0)
    {
        std::fill (reduction, reduction + n, 0.0f);
        return;
    }

    // The single-precision log10 of the power, through the double-precision vector log10. The
    // SSE2 form of the curve below does the scalar operations in the same order (the cap's
    // minimum with its operands ordered so that a NaN passes as it does through std::min).
    vecmath::log10Floored (power, 1e-12f, levels, n);
    int i = 0;

   #if defined (__SSE2__) || defined (_M_X64)
    const __m128 ten = _mm_set1_ps (10.0f), threshold = _mm_set1_ps (thresholdDb), two = _mm_set1_ps (2.0f),
                 kneeStart = _mm_set1_ps (-18.0f), kneeWidth = _mm_set1_ps (18.0f), nine = _mm_set1_ps (9.0f),
                 thirtySix = _mm_set1_ps (36.0f), signMask = _mm_set1_ps (-0.0f), gain = _mm_set1_ps (slope),
                 cap = _mm_set1_ps (40.0f);

    for (; i + 4 <= n; i += 4)
    {
        const __m128 level = _mm_mul_ps (ten, _mm_loadu_ps (levels + i));
        const __m128 d = _mm_sub_ps (level, threshold);
        const __m128 shifted = _mm_add_ps (d, nine);
        const __m128 knee = _mm_div_ps (_mm_mul_ps (shifted, shifted), thirtySix);
        const __m128 below = _mm_cmplt_ps (_mm_mul_ps (two, d), kneeStart);
        const __m128 inKnee = _mm_cmple_ps (_mm_mul_ps (two, _mm_andnot_ps (signMask, d)), kneeWidth);
        const __m128 aboveOrKnee = _mm_or_ps (_mm_and_ps (inKnee, knee), _mm_andnot_ps (inKnee, d));
        const __m128 y = _mm_andnot_ps (below, aboveOrKnee);
        _mm_storeu_ps (reduction + i, _mm_min_ps (cap, _mm_mul_ps (gain, y)));
    }
   #endif

    for (; i < n; ++i)
        reduction[i] = wantedReduction (10.0f * levels[i], thresholdDb, slope);
}
