#pragma once

#include "EngineChunk.h"
#include "Lanes.h"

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
        FloatLanes k, rest, lowPass; // rest = 1 - k

        // Both channels of sample i side by side (in mono the second repeats the first). The
        // low-pass as k lp + (1 - k) x: each sample waits on the last for a multiply and an add.
        [[gnu::always_inline]] FloatLanes step (int i, FloatLanes x) noexcept
        {
            lowPass = k * lowPass + rest * x;
            return x + (lowPass - x) * amount[i];
        }
    };

    Pass start (const float* appliedDb, int channels, int n) noexcept;
    void finish (const Pass& pass, int channels) noexcept;

    void sanitise() noexcept;

private:
    float coeff = 0.0f, rest = 1.0f, lowPass[2] {};
    float amount[chunkStride] {};
};
