#pragma once

#include "EngineChunk.h"

// Darkens the sound toward a 6 kHz one-pole low-pass, by up to 30 % as the applied reduction
// reaches 12 dB, whatever Color is set to.
class ToneStage
{
public:
    void prepare (double sampleRate) noexcept;

    // Runs one sample at a time inside the loop of the stage before it, so that the two
    // recursions overlap: start() for the chunk (n <= engineChunk), step() for every sample in
    // order, finish().
    struct Pass
    {
        const float* amount;
        float k, lowPass0, lowPass1;

        // Both channels of sample i (in mono the second repeats the first).
        void step (int i, float& x0, float& x1) noexcept
        {
            const float s0 = x0, s1 = x1;
            lowPass0 = s0 + k * (lowPass0 - s0);
            lowPass1 = s1 + k * (lowPass1 - s1);
            x0 = s0 + (lowPass0 - s0) * amount[i];
            x1 = s1 + (lowPass1 - s1) * amount[i];
        }
    };

    Pass start (const float* appliedDb, int channels, int n) noexcept;
    void finish (const Pass& pass, int channels) noexcept;

    void sanitise() noexcept;

private:
    float coeff = 0.0f, lowPass[2] {};
    float amount[chunkStride] {};
};
