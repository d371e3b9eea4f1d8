/*
 * Crossfades dry and wet with a weight that setTarget() aims and process() moves one step per
 * sample. prepare() comes first: it sets the ramp's length and jumps to fully wet.
 */
#include "MixRamp.h"
#include "WideLoops.h"

#include <algorithm>
#include <cmath>
#include <limits>

void MixRamp::prepare (double sampleRate) noexcept
{
    current = target = 1.0f;
    step = 0.0f;
    remaining = 0;
    length = (int) std::floor (0.03 * sampleRate);
}

void MixRamp::setTarget (float percent) noexcept
{
    const float t = 0.01f * std::min (std::max (percent, 0.0f), 100.0f);

    // Repeating a setting must not restart a ramp under way.
    if (std::abs (t - target) <= std::numeric_limits<float>::epsilon() * std::max (std::abs (t), std::abs (target)))
        return;

    target = t;

    if (length >= 1)
    {
        remaining = length;
        // A change in mid-ramp starts from the weight reached so far and takes the full length
        // again.
        step = (target - current) / (float) remaining;
    }
    else
    {
        current = target;
        remaining = 0;
    }
}

float MixRamp::next() noexcept
{
    if (remaining <= 0)
        return target;

    --remaining;
    // The last step lands exactly on the target, dropping the rounding the additions gathered.
    current = remaining > 0 ? current + step : target;
    return current;
}

BX_WIDE_LOOP
void MixRamp::process (const float* const* dry, const float* const* wet, float* const* out, int channels, int n) noexcept
{
    if (remaining <= 0)
    {
        // Settled: one value for the whole chunk.
        const float m = target;

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                out[ch][i] = dry[ch][i] * (1.0f - m) + wet[ch][i] * m;

        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // Drawn once per sample, outside the channel loop, or stereo would ramp twice as fast.
        const float m = next();

        for (int ch = 0; ch < channels; ++ch)
            out[ch][i] = dry[ch][i] * (1.0f - m) + wet[ch][i] * m;
    }
}
