#include "GainComputer.h"
#include "VectorMaths.h"

#include <algorithm>
#include <cmath>

void GainComputer::set (float peak, float mode) noexcept
{
    thresholdDb = -2.0f - 0.5f * std::min (std::max (peak, 0.0f), 100.0f);
    slope = mode > 0.5f ? 0.9f : 0.667f;
}

float GainComputer::wantedReduction (float levelDb, float threshold, float slopeValue) noexcept
{
    const float d = levelDb - threshold;
    const float y = 2.0f * d < -18.0f ? 0.0f
                  : 2.0f * std::abs (d) <= 18.0f ? (d + 9.0f) * (d + 9.0f) / 36.0f
                  : d;
    return std::min (slopeValue * y, 40.0f);
}

void GainComputer::process (const float* power, float* reduction, int n) noexcept
{
    // The single-precision log10 of the power, through the double-precision vector log10.
    for (int i = 0; i < n; ++i)
        levels[i] = (double) std::max (power[i], 1e-12f);

    vecmath::log10 (levels, levels, n);

    for (int i = 0; i < n; ++i)
        reduction[i] = wantedReduction (10.0f * (float) levels[i], thresholdDb, slope);
}
