#include "ToneStage.h"

#include "family/dsp/Biquad.h"

#include <algorithm>
#include <cmath>

void ToneStage::prepare (double sampleRate) noexcept
{
    coeff = std::exp ((float) (-family::biquad::twoPi * 6000.0) / (float) sampleRate);
    lowPass[0] = lowPass[1] = 0.0f;
}

ToneStage::Pass ToneStage::start (const float* appliedDb, int channels, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        amount[i] = 0.3f * std::min (appliedDb[i] / 12.0f, 1.0f);

    return { amount, coeff, lowPass[0], lowPass[channels > 1 ? 1 : 0] };
}

void ToneStage::finish (const Pass& pass, int channels) noexcept
{
    // In mono the second recursion repeated the first; only one is kept.
    lowPass[channels > 1 ? 1 : 0] = pass.lowPass1;
    lowPass[0] = pass.lowPass0;
}

void ToneStage::sanitise() noexcept
{
    for (auto& lp : lowPass)
        if (! std::isfinite (lp))
            lp = 0.0f;
}
