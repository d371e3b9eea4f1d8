#pragma once

#include "Lanes.h"

#include "family/dsp/Biquad.h"

#include <algorithm>

// The detector: each channel through the emphasis shelf (3 kHz, up to +9 dB), then a 12 ms
// mean square; the two channels linked by the larger power.
class EmphasisDetector
{
public:
    void prepare (double sampleRate) noexcept;

    // Emphasis 0 to 100 %: the shelf's lift is 9 dB at 100 %. The filter states are kept.
    void setEmphasis (float percent) noexcept;

    // One chunk's detection a sample at a time, so that it can also run inside the loop of a
    // stage working on the chunk before, where each recursion's wait hides the other's:
    // start(), step (i) for every i < length in order, finish(). In mono both lanes hear the
    // one channel, which gives the mono power, and only the first lane's state is kept.
    struct Pass
    {
        FloatLanes b0, b1, b2, a1, a2, coeff; // the shelf and the mean square's coefficient
        FloatLanes s1, s2, mean;               // left and right side by side
        const float* inLeft;
        const float* inRight;
        float* power;
        int length = 0;
        bool stereo;
        bool flat; // the shelf passes every sample as it is: see start()

        [[gnu::always_inline]] void step (int i) noexcept
        {
            const FloatLanes x { inLeft[i], inRight[i], 0.0f, 0.0f };
            FloatLanes y = x;

            if (! flat)
            {
                y = b0 * x + s1;
                s1 = b1 * x - a1 * y + s2;
                s2 = b2 * x - a2 * y;
            }

            mean += coeff * (y * y - mean);
            power[i] = std::max (mean[1], std::max (mean[0], 0.0f));
        }
    };

    // Linked power for each sample; `right` is null in mono.
    Pass start (const float* left, const float* right, float* power, int n) const noexcept;
    void finish (const Pass& pass) noexcept;

    // The whole chunk at once.
    void process (const float* left, const float* right, float* power, int n) noexcept;

    // A NaN or Inf must not stay in the recursions.
    void sanitise() noexcept;

    const family::Biquad<float>& shelf() const noexcept  { return emphasis; }

private:
    double fs = 48000.0, designedRate = 0.0;
    float designedPercent = 0.0f;
    family::Biquad<float> emphasis;
    family::Biquad<float>::State state[2];
    float coeff = 0.0f, meanSquare[2] {};
};
