#include "ToneStage.h"
#include "WideLoops.h"

#include "family/dsp/Biquad.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

void ToneStage::prepare (double sampleRate) noexcept
{
    coeff = std::exp ((float) (-family::biquad::twoPi * 6000.0) / (float) sampleRate);
    rest = 1.0f - coeff;
    lowPass[0] = lowPass[1] = 0.0f;
}

BX_WIDE_LOOP
ToneStage::Pass ToneStage::start (const float* appliedDb, int channels, int n) noexcept
{
    int i = 0;

   #if defined (__SSE2__) || defined (_M_X64)
    // min (1, x) with 1 first returns x when x is not a number, as std::min (x, 1) does.
    const __m128 twelve = _mm_set1_ps (12.0f), one = _mm_set1_ps (1.0f), share = _mm_set1_ps (0.3f);

    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (amount + i, _mm_mul_ps (share, _mm_min_ps (one, _mm_div_ps (_mm_loadu_ps (appliedDb + i), twelve))));
   #endif

    for (; i < n; ++i)
        amount[i] = 0.3f * std::min (appliedDb[i] / 12.0f, 1.0f);

    return { amount, bothLanes (coeff), bothLanes (rest), FloatLanes { lowPass[0], lowPass[channels > 1 ? 1 : 0], 0.0f, 0.0f } };
}

void ToneStage::finish (const Pass& pass, int channels) noexcept
{
    // In mono the second recursion repeated the first; only one is kept.
    lowPass[channels > 1 ? 1 : 0] = pass.lowPass[1];
    lowPass[0] = pass.lowPass[0];
}

void ToneStage::sanitise() noexcept
{
    for (auto& lp : lowPass)
        if (! std::isfinite (lp))
            lp = 0.0f;
}
