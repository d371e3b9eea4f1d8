#include "HistoryAccumulator.h"

#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <cmath>

void HistoryAccumulator::reset() noexcept
{
    count = 0;
    peakIn = peakOut = maxReduction = 0.0f;
}

void HistoryAccumulator::process (const float* const* in, const float* const* out, const float* appliedDb,
                                  int channels, int n, GainReductionHistory& history) noexcept
{
    const float* inR = in[channels > 1 ? 1 : 0];
    const float* outR = out[channels > 1 ? 1 : 0];

    for (int start = 0; start < n;)
    {
        // Up to the end of the chunk or of the current point, whichever comes first.
        const int end = std::min (n, start + std::max (1, history.historyStride - count));

        for (int i = start; i < end; ++i)
        {
            peakIn = std::max (peakIn, std::max (std::abs (in[0][i]), std::abs (inR[i])));
            peakOut = std::max (peakOut, std::max (std::abs (out[0][i]), std::abs (outR[i])));
            maxReduction = std::max (maxReduction, appliedDb[i]);
        }

        count += end - start;
        start = end;

        if (count >= history.historyStride)
        {
            history.push (20.0f * std::log10 (std::max (peakIn, 1e-6f)),
                          20.0f * std::log10 (std::max (peakOut, 1e-6f)),
                          maxReduction);
            reset();
        }
    }
}

void HistoryAccumulator::sanitise() noexcept
{
    if (! family::allFinite (peakIn, peakOut, maxReduction))
        peakIn = peakOut = maxReduction = 0.0f;
}
