#include "EmphasisDetector.h"
#include "WideLoops.h"

#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <cmath>

void EmphasisDetector::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    coeff = 1.0f - std::exp (-1.0f / (0.012f * (float) sampleRate));
    setEmphasis (0.0f);
    state[0] = state[1] = {};
    meanSquare[0] = meanSquare[1] = 0.0f;
}

void EmphasisDetector::setEmphasis (float percent) noexcept
{
    // Hosts set it every block; the design (a power, a sine and a cosine) only runs when the
    // amount or the rate has moved since.
    if (percent == designedPercent && fs == designedRate)
        return;

    designedPercent = percent;
    designedRate = fs;
    const double e = std::min (std::max (0.01 * (double) percent, 0.0), 1.0);
    const double A = std::pow (10.0, 9.0 * e / 40.0);
    emphasis = family::biquad::highShelf (fs, 3000.0, family::biquad::butterworthQ, A).as<float>();
}

EmphasisDetector::Pass EmphasisDetector::start (const float* left, const float* right, float* power, int n) const noexcept
{
    const auto& f = emphasis;
    const bool stereo = right != nullptr;
    const int r = stereo ? 1 : 0;

    // Emphasis 0 designs b0 = 1, b1 = a1 and b2 = a2 exactly. From zero states such a shelf
    // gives y = x and leaves both states at zero, bit for bit, so its arithmetic can be skipped
    // (states left over from an earlier Emphasis still run the filter until they are zero).
    const bool flat = f.b0 == 1.0f && f.b1 == f.a1 && f.b2 == f.a2
                   && state[0].s1 == 0.0f && state[0].s2 == 0.0f && state[r].s1 == 0.0f && state[r].s2 == 0.0f;

    return { bothLanes (f.b0), bothLanes (f.b1), bothLanes (f.b2), bothLanes (f.a1), bothLanes (f.a2), bothLanes (coeff),
             FloatLanes { state[0].s1, state[r].s1, 0.0f, 0.0f }, FloatLanes { state[0].s2, state[r].s2, 0.0f, 0.0f },
             FloatLanes { meanSquare[0], meanSquare[r], 0.0f, 0.0f },
             left, stereo ? right : left, power, n, stereo, flat };
}

void EmphasisDetector::finish (const Pass& pass) noexcept
{
    if (pass.stereo)
    {
        state[1] = { pass.s1[1], pass.s2[1] };
        meanSquare[1] = pass.mean[1];
    }

    state[0] = { pass.s1[0], pass.s2[0] };
    meanSquare[0] = pass.mean[0];
}

BX_WIDE_LOOP
void EmphasisDetector::process (const float* left, const float* right, float* power, int n) noexcept
{
    auto pass = start (left, right, power, n);

    // The test out of the loop, so that each form runs without it.
    if (pass.flat)
        for (int i = 0; i < n; ++i)
            pass.step (i);
    else
        for (int i = 0; i < n; ++i)
            pass.step (i);

    finish (pass);
}

void EmphasisDetector::sanitise() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        if (! family::allFinite (state[ch].s1, state[ch].s2, meanSquare[ch]))
        {
            state[ch] = {};
            meanSquare[ch] = 0.0f;
        }
}
