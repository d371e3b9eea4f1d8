#pragma once

#include "plugin/GainReductionHistory.h"

// Collects one history point every `historyStride` samples: the highest input and output
// magnitudes and the largest applied reduction, published as dBFS and dB.
class HistoryAccumulator
{
public:
    void reset() noexcept;

    // `in` and `out` hold one or two channels (the first serves for both in mono).
    void process (const float* const* in, const float* const* out, const float* appliedDb, int channels, int n,
                  GainReductionHistory& history) noexcept;

    void sanitise() noexcept;

private:
    int count = 0;
    float peakIn = 0, peakOut = 0, maxReduction = 0;
};
