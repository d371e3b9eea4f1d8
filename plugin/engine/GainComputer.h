#pragma once

#include "EngineChunk.h"

#include <limits>

// The static curve: the detector's level in dB against the threshold, through an 18 dB soft
// knee and the slope, capped at 40 dB of wanted reduction.
class GainComputer
{
public:
    // Peak Reduction 0 to 100 sets the threshold (-2 to -52 dB); Mode > 0.5 is Limit.
    void set (float peak, float mode) noexcept;

    // Wanted reduction (dB) for each linked power; n is at most engineChunk.
    void process (const float* power, float* reduction, int n) noexcept;

    static float wantedReduction (float levelDb, float thresholdDb, float slope) noexcept;

private:
    float thresholdDb = -16.0f, slope = 0.667f;
    float quietPower = 0.0f;  // powers below this are half a dB or more below the knee
    float setPeak = std::numeric_limits<float>::quiet_NaN(), setMode = 0.0f;  // what the above were set from
    float levels[chunkStride] {};
};
