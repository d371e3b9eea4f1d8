#include "EmphasisDetector.h"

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
    const double e = std::min (std::max (0.01 * (double) percent, 0.0), 1.0);
    const double A = std::pow (10.0, 9.0 * e / 40.0);
    emphasis = family::biquad::highShelf (fs, 3000.0, family::biquad::butterworthQ, A).as<float>();
}

void EmphasisDetector::process (const float* left, const float* right, float* power, int n) noexcept
{
    const auto f = emphasis;
    const float c = coeff;
    auto sL = state[0];
    float pL = meanSquare[0];

    if (right == nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            const float y = f.process (left[i], sL);
            pL += c * (y * y - pL);
            power[i] = std::max (pL, 0.0f);
        }
    }
    else
    {
        // Both channels in one loop, so that each recursion's wait hides the other's.
        auto sR = state[1];
        float pR = meanSquare[1];

        for (int i = 0; i < n; ++i)
        {
            const float yL = f.process (left[i], sL);
            const float yR = f.process (right[i], sR);
            pL += c * (yL * yL - pL);
            pR += c * (yR * yR - pR);
            power[i] = std::max (pR, std::max (pL, 0.0f));
        }

        state[1] = sR;
        meanSquare[1] = pR;
    }

    state[0] = sL;
    meanSquare[0] = pL;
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
