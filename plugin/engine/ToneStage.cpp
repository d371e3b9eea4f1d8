#include "ToneStage.h"

#include "family/dsp/Biquad.h"

#include <algorithm>
#include <cmath>

void ToneStage::prepare (double sampleRate) noexcept
{
    coeff = std::exp ((float) (-family::biquad::twoPi * 6000.0) / (float) sampleRate);
    lowPass[0] = lowPass[1] = 0.0f;
}

void ToneStage::process (const float* appliedDb, float* const* audio, int channels, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        amount[i] = 0.3f * std::min (appliedDb[i] / 12.0f, 1.0f);

    // Both channels in one loop, their states in locals, so that the recursions overlap (in
    // mono the second repeats the first and only one is kept).
    const float k = coeff;
    const int right = channels > 1 ? 1 : 0;
    float* x0 = audio[0];
    float* x1 = audio[right];
    float lp0 = lowPass[0], lp1 = lowPass[right];

    for (int i = 0; i < n; ++i)
    {
        const float s0 = x0[i], s1 = x1[i];
        lp0 = s0 + k * (lp0 - s0);
        lp1 = s1 + k * (lp1 - s1);
        x0[i] = s0 + (lp0 - s0) * amount[i];
        x1[i] = s1 + (lp1 - s1) * amount[i];
    }

    lowPass[right] = lp1;
    lowPass[0] = lp0;
}

void ToneStage::sanitise() noexcept
{
    for (auto& lp : lowPass)
        if (! std::isfinite (lp))
            lp = 0.0f;
}
