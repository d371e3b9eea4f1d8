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

    const float k = coeff;

    for (int ch = 0; ch < channels; ++ch)
    {
        float lp = lowPass[ch];
        float* x = audio[ch];

        for (int i = 0; i < n; ++i)
        {
            const float s = x[i];
            lp = s + k * (lp - s);
            x[i] = s + (lp - s) * amount[i];
        }

        lowPass[ch] = lp;
    }
}

void ToneStage::sanitise() noexcept
{
    for (auto& lp : lowPass)
        if (! std::isfinite (lp))
            lp = 0.0f;
}
