#pragma once

#include "family/dsp/Biquad.h"

// The detector: each channel through the emphasis shelf (3 kHz, up to +9 dB), then a 12 ms
// mean square; the two channels linked by the larger power.
class EmphasisDetector
{
public:
    void prepare (double sampleRate) noexcept;

    // Emphasis 0 to 100 %: the shelf's lift is 9 dB at 100 %. The filter states are kept.
    void setEmphasis (float percent) noexcept;

    // Linked power for each sample; `right` is null in mono.
    void process (const float* left, const float* right, float* power, int n) noexcept;

    // A NaN or Inf must not stay in the recursions.
    void sanitise() noexcept;

    const family::Biquad<float>& shelf() const noexcept  { return emphasis; }

private:
    double fs = 48000.0;
    family::Biquad<float> emphasis;
    family::Biquad<float>::State state[2];
    float coeff = 0.0f, meanSquare[2] {};
};
