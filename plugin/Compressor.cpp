#include "Compressor.h"
#include "engine/WideLoops.h"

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

BX_WIDE_LOOP
float TarnCompressor::process (const Block& block, GainReductionHistory& history) noexcept
{
    // The chunks run as a pipeline: while the colour stage loops over chunk c, the release of
    // chunk c + 1 and the detection of chunk c + 2 run inside the same loop, so that the three
    // recursions' waits on their previous samples overlap. A block's first detection runs
    // alone, and its first release with the second detection inside it; in a block of one
    // chunk the detection runs a group ahead inside the release instead.
    const int channels = block.right != nullptr ? 2 : 1;
    const int total = block.numSamples;
    const int chunks = (total + engineChunk - 1) / engineChunk;

    if (chunks == 0)
        return finishBlock();

    const auto length = [&] (int c) { return c < chunks ? std::min (engineChunk, total - c * engineChunk) : 0; };
    const auto detection = [&] (int c) {
        const int at = std::min (c, chunks - 1) * engineChunk;
        return detector.start (block.detectLeft + at, channels > 1 ? block.detectRight + at : nullptr, power, length (c));
    };

    ColourSmoothing smoothed;

    if (chunks == 1 && total > skewGroup)
    {
        // A block of one chunk (every block of up to 128 samples) has no next chunk whose
        // detection could ride in its release: its own runs a group ahead instead.
        ChunkRiders first { release.start (wanted, applied[0], total, colour.smoothing()), detection (0) };
        runSkewed (first);
        detector.finish (first.detection);
        release.finish (first.release, gain[0]);
        smoothed = first.release.smoothing;
    }
    else
    {
        detector.process (block.detectLeft, channels > 1 ? block.detectRight : nullptr, power, length (0));
        gainComputer.process (power, wanted, length (0));

        ChunkRiders first { release.start (wanted, applied[0], length (0), colour.smoothing()), {} };
        if (chunks > 1)
            first.detection = detection (1);

        runRiders (first);
        release.finish (first.release, gain[0]);

        if (chunks > 1)
        {
            detector.finish (first.detection);
            gainComputer.process (power, wanted, length (1));
        }

        smoothed = first.release.smoothing;
    }

    for (int c = 0; c < chunks; ++c)
    {
        const int n = length (c), now = c % 2, next = 1 - now;
        float* audio[2] = { block.left + c * engineChunk, channels > 1 ? block.right + c * engineChunk : nullptr };
        const float* in[2] = { dry[0], dry[1] };
        const bool fullyWet = mix.fullyWet();
        float* out[2] = { fullyWet ? audio[0] : wet[0], fullyWet ? audio[1] : wet[1] };

        for (int ch = 0; ch < channels; ++ch)
            std::memcpy (dry[ch], audio[ch], sizeof (float) * (size_t) n);

        const auto loop = colour.begin (applied[now], gain[now], in, channels, n, smoothed);

        // The next chunk's release carries the smoothers from where begin() left them. When this
        // chunk's are idle they move inside its loop instead, but they then are idle for the
        // release too, which does not carry them. The last chunk has nothing to carry.
        const bool last = c + 1 == chunks;
        ChunkRiders riders;   // none (only their lengths are set) unless there is a next chunk
        if (! last)
            riders = { release.start (wanted, applied[next], length (c + 1), colour.smoothing()), detection (c + 2) };

        colour.run (loop, applied[now], gain[now], in, out, channels, n, tone, riders);

        if (! last)
        {
            release.finish (riders.release, gain[next]);
            detector.finish (riders.detection);
            smoothed = riders.release.smoothing;
            gainComputer.process (power, wanted, length (c + 2));
        }

        if (! fullyWet)
            mix.process (in, out, audio, channels, n);
        historyPoint.process (in, audio, applied[now], channels, n, history);
    }

    return finishBlock();
}

BX_WIDE_LOOP
void TarnCompressor::runSkewed (ChunkRiders& riders) noexcept
{
    // Each loop steps the release over one group and the detection over the next, so that the
    // two recursions' waits overlap; only the first group's detection runs alone. Both run as
    // local copies, so that the stores cannot be taken to change their states.
    auto releasing = riders.release;
    auto detecting = riders.detection;
    const int n = releasing.length;
    const int ahead = std::min (skewGroup, n);

    for (int i = 0; i < ahead; ++i)
        detecting.step (i);

    gainComputer.process (power, wanted, ahead);

    for (int from = 0; from < n; from += skewGroup)
    {
        const int to = std::min (from + skewGroup, n), next = std::min (to + skewGroup, n);

        for (int i = from, j = to; i < to; ++i, ++j)
        {
            if (j < next)
                detecting.step (j);

            releasing.step (i);
        }

        if (next > to)
            gainComputer.process (power + to, wanted + to, next - to);
    }

    riders.release = releasing;
    riders.detection = detecting;
}

BX_WIDE_LOOP
void TarnCompressor::runRiders (ChunkRiders& riders) noexcept
{
    // A local copy, so that the stores cannot be taken to change the states.
    auto local = riders;

    for (int i = 0; i < local.length(); ++i)
        local.step (i);

    riders = local;
}

float TarnCompressor::finishBlock() noexcept
{
    detector.sanitise();
    release.sanitise();
    colour.endBlock (release.applied());
    tone.sanitise();
    historyPoint.sanitise();
    return release.applied();
}
