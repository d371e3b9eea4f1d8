#include "Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int GainReductionHistory::strideFor (double sampleRate) noexcept
{
    return std::max (64, (int) std::lround (0.02 * sampleRate));
}

void TarnCompressor::prepare (double sampleRate) noexcept
{
    detector.prepare (sampleRate);
    release.prepare (sampleRate);
    colour.prepare (sampleRate);
    tone.prepare (sampleRate);
    mix.prepare (sampleRate);
    historyPoint.reset();
}

void TarnCompressor::setParameters (const Settings& s) noexcept
{
    gainComputer.set (s.peak, s.mode);
    detector.setEmphasis (s.emphasis);
    colour.setAmount (s.colour);
    mix.setTarget (s.mix);
}

TarnCompressor::ShelfCoefficients TarnCompressor::shelf() const noexcept
{
    const auto& f = detector.shelf();
    return { f.b0, f.b1, f.b2, f.a1, f.a2 };
}

float TarnCompressor::process (const Block& block, GainReductionHistory& history) noexcept
{
    const int channels = block.right != nullptr ? 2 : 1;
    const int total = block.numSamples;

    // The detection of chunk `start`, into `power`; an empty one past the block's end.
    const auto detection = [&] (int start, float* into) {
        const int at = std::min (start, total);
        return detector.start (block.detectLeft + at, channels > 1 ? block.detectRight + at : nullptr, into,
                               std::min (engineChunk, total - at));
    };

    // The first chunk's detection runs alone; each later one runs inside the chunk before it.
    int current = 0;

    if (total > 0)
    {
        auto first = detection (0, power[current]);

        for (int i = 0; i < first.length; ++i)
            first.step (i);

        detector.finish (first);
    }

    for (int start = 0; start < total; start += engineChunk)
    {
        float* audio[2] = { block.left + start, channels > 1 ? block.right + start : nullptr };
        auto next = detection (start + engineChunk, power[1 - current]);
        processChunk (audio, power[current], next, channels, std::min (engineChunk, total - start), history);
        detector.finish (next);
        current = 1 - current;
    }

    detector.sanitise();
    release.sanitise();
    colour.endBlock (release.applied());
    tone.sanitise();
    historyPoint.sanitise();
    return release.applied();
}

void TarnCompressor::processChunk (float* const* audio, const float* chunkPower, EmphasisDetector::Pass& next,
                                   int channels, int n, GainReductionHistory& history) noexcept
{
    const float* in[2] = { dry[0], dry[1] };
    float* out[2] = { wet[0], wet[1] };

    for (int ch = 0; ch < channels; ++ch)
        std::memcpy (dry[ch], audio[ch], sizeof (float) * (size_t) n);

    gainComputer.process (chunkPower, wanted, n);
    auto smoothing = colour.smoothing();
    release.process (wanted, applied, gain, n, smoothing);
    colour.process (applied, gain, in, out, channels, n, tone, next, smoothing);
    mix.process (in, out, audio, channels, n);
    historyPoint.process (in, audio, applied, channels, n, history);
}
