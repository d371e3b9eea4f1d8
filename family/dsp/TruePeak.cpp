#include "TruePeak.h"

#include <algorithm>
#include <cmath>

namespace family
{
TruePeak::TruePeak()
{
    constexpr double pi = 3.14159265358979323846;

    for (int n = 0; n < 127; ++n)
    {
        const double x = (n - 63) * 0.25 * pi;
        const double s = n == 63 ? 1.0 : std::sin (x) / x;
        const double w = 0.42 - 0.5 * std::cos (2.0 * pi * n / 126.0) + 0.08 * std::cos (4.0 * pi * n / 126.0);
        taps[(size_t) n] = (float) (s * w);
    }

    taps[127] = -0.0f;

    for (int p = 0; p < phases; ++p)
    {
        float sum = 0.0f;

        for (int j = 0; j < tapsPerPhase; ++j)
            sum += taps[(size_t) (4 * j + p)];

        for (int j = 0; j < tapsPerPhase; ++j)
            taps[(size_t) (4 * j + p)] /= sum;

        for (int j = 0; j < tapsPerPhase; ++j)
            phaseTaps[(size_t) p][(size_t) j] = taps[(size_t) (4 * j + p)];
    }

    reset();
}

void TruePeak::reset() noexcept
{
    history.fill (0.0f);
    pos = 0;
}

float TruePeak::process (float x) noexcept
{
    // The newest sample sits at `pos`; older ones follow at pos + 1, pos + 2, ... in the doubled
    // ring, which walks the history backwards through time in one contiguous run.
    pos = (pos + tapsPerPhase - 1) & (tapsPerPhase - 1);
    history[(size_t) pos] = x;
    history[(size_t) (pos + tapsPerPhase)] = x;

    const float* h = history.data() + pos;
    float level = std::abs (x);

    for (int p = 0; p < phases; ++p)
    {
        const float* c = phaseTaps[(size_t) p].data();
        float y = 0.0f;

        for (int j = 0; j < tapsPerPhase; ++j)
            y += c[j] * h[j];

        level = std::max (level, std::abs (y));
    }

    return level;
}
}
