#include "ColourStage.h"
#include "WideLoops.h"
#include "SaturatorPasses.h"
#include "VectorMaths.h"

#include "family/dsp/Biquad.h"
#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Runs sample (i) for the chunk's n samples and, in the same loop, the riders, so that the
    // stages' waits on their previous samples overlap. The riders run as a local copy, so that
    // the stores below cannot be taken to change their states; without riders (the last chunk
    // of a block) nothing is copied.
    template <typename Sample>
    [[gnu::always_inline]] inline void carry (const Sample& sample, int n, ChunkRiders& riders) noexcept
    {
        if (riders.length() == 0)
        {
            for (int i = 0; i < n; ++i)
                sample (i);
            return;
        }

        auto local = riders;
        const int both = std::min (n, local.length());
        int i = 0;

        for (; i < both; ++i)
        {
            sample (i);
            local.step (i);
        }

        for (; i < n; ++i)
            sample (i);

        for (int j = both; j < local.length(); ++j)
            local.step (j);

        riders = local;
    }
}

void ColourStage::prepare (double fs) noexcept
{
    smoothCoeff = 1.0 - std::exp (-1.0 / (0.03 * fs));
    dcCoeff = std::exp (-family::biquad::twoPi * 8.0 / fs);
    colourSmoothed = lastColourTarget;
    driveSmoothed = lastDriveTarget;
    channel[0] = channel[1] = {};
}

void ColourStage::setAmount (float percent) noexcept
{
    amount = std::min (std::max (0.01f * percent, 0.0f), 1.0f);
}

ColourSmoothing ColourStage::smoothing() noexcept
{
    return { smoothCoeff, (double) amount, DoubleLanes { colourSmoothed, driveSmoothed }, path };
}

void ColourStage::process (const float* applied, const float* gain, const float* const* in, float* const* out,
                           int channels, int n, ToneStage& tone) noexcept
{
    auto smoothed = smoothing();
    smoothed.followed = false;
    ChunkRiders none;
    run (begin (applied, gain, in, channels, n, smoothed), applied, gain, in, out, channels, n, tone, none);
}

BX_WIDE_LOOP
ColourStage::Loop ColourStage::begin (const float* applied, const float* gain, const float* const* in, int channels, int n,
                                      ColourSmoothing smoothed) noexcept
{
    if (smoothing().idle())
        return Loop::idle;

    // The smoothers normally ran inside the release's loop; otherwise they run here, from the
    // chunk's first sample.
    if (! smoothed.followed)
    {
        smoothed = smoothing();

        for (int i = 0; i < n; ++i)
            smoothed.step (i, applied[i]);
    }

    colourSmoothed = smoothed.colour();
    driveSmoothed = smoothed.drive();

    if (! saturator::shapeFromPath (path, smoothed.target, shape, n))
        return Loop::clean;

    // e^-2bk, for the offset tanh (b k) = (1 - e^-2bk) / (1 + e^-2bk) that the bias would
    // cause; the saturator folds its division into its own.
    vecmath::exp (shape.offset, shape.offset, n);

    for (int ch = 0; ch < channels; ++ch)
        saturate (channel[ch], gain, in[ch], saturated[ch], n);
    return Loop::saturated;
}

BX_WIDE_LOOP
void ColourStage::run (Loop loop, const float* applied, const float* gain, const float* const* in, float* const* out,
                       int channels, int n, ToneStage& tone, ChunkRiders& riders) noexcept
{
    const auto pass = tone.start (applied, channels, n);

    switch (loop)
    {
        case Loop::idle:      tone.finish (passThrough<true> (applied, gain, in, out, channels, n, pass, riders), channels); break;
        case Loop::clean:     tone.finish (passThrough<false> (applied, gain, in, out, channels, n, pass, riders), channels); break;
        case Loop::saturated: tone.finish (blockDc (in, gain, out, channels, n, pass, riders), channels); break;
    }
}

void ColourStage::saturate (Channel& c, const float* gain, const float* in, double* y, int n) noexcept
{
    saturator::ChannelCarry carry { c.prevIn, c.lastExponent, c.lastExp };
    saturator::saturateInPasses (shape.k, shape.bias, shape.offset, gain, in, carry, y, n, scratch);

    c.prevIn = carry.input;
    c.lastExponent = carry.exponent;
    c.lastExp = carry.exp;
}

template <bool withSmoothers>
inline ToneStage::Pass ColourStage::passThrough (const float* applied, const float* gain, const float* const* in, float* const* out,
                                         int channels, int n, ToneStage::Pass tone, ChunkRiders& riders) noexcept
{
    // While the saturator is idle the compressed input passes to the tone, and the smoothers,
    // when they have not run yet, go on in the same loop so that the recursions overlap. The
    // tone's states, the smoothers and the riders (copied by carry()) are by-value locals, so
    // the stores to out cannot be taken to change them.
    const int right = channels > 1 ? 1 : 0;
    const auto smoothers = smoothing();
    DoubleLanes now = smoothers.now;

    const auto sample = [&] (int i) {
        if constexpr (withSmoothers)
            now = smoothers.next (now, smoothers.target, (double) std::min (applied[i] / 12.0f, 1.0f));

        const FloatLanes x = tone.step (i, gain[i] * FloatLanes { in[0][i], in[right][i], 0.0f, 0.0f });
        out[0][i] = x[0];
        out[right][i] = x[1];
    };

    carry (sample, n, riders);
    colourSmoothed = now[0];
    driveSmoothed = now[1];

    // The saturator's previous input is the gained sample before the tone.
    for (int ch = 0; ch < channels; ++ch)
        if (n > 0)
            channel[ch].prevIn = (double) (gain[n - 1] * in[ch][n - 1]);

    return tone;
}

BX_WIDE_LOOP
ToneStage::Pass ColourStage::blockDc (const float* const* in, const float* gain, float* const* out, int channels, int n,
                                     ToneStage::Pass tone, ChunkRiders& riders) noexcept
{
    // The 8 Hz DC blocker: h = y - y_p + R h_p. Both channels run in one loop, with their
    // states in locals, and the tone after it, so that the four recursions overlap. While the
    // saturator is idle the states hold and the compressed input passes.
    const double R = dcCoeff;
    const int right = channels > 1 ? 1 : 0;
    DoubleLanes yp { channel[0].prevOut, channel[right].prevOut }, hp { channel[0].prevDc, channel[right].prevDc };

    const auto sample = [&] (int i) {
        const DoubleLanes y { saturated[0][i], saturated[right][i] };
        const DoubleLanes h = y - yp + R * hp;
        FloatLanes x;

        if (shape.active[i])
        {
            yp = y;
            hp = h;
            x = FloatLanes { (float) h[0], (float) h[1], 0.0f, 0.0f };
        }
        else
        {
            x = gain[i] * FloatLanes { in[0][i], in[right][i], 0.0f, 0.0f };
        }

        x = tone.step (i, x);
        out[0][i] = x[0];
        out[right][i] = x[1];
    };

    carry (sample, n, riders);

    // In mono the second recursion repeated the first; only one is kept.
    channel[right].prevOut = yp[1];
    channel[right].prevDc = hp[1];
    channel[0].prevOut = yp[0];
    channel[0].prevDc = hp[0];
    return tone;
}

void ColourStage::endBlock (float appliedDb) noexcept
{
    lastColourTarget = (double) amount;
    lastDriveTarget = (double) std::min (appliedDb / 12.0f, 1.0f);

    // A NaN or Inf must not stay in the recursions.
    for (auto& c : channel)
        if (! family::allFinite (c.prevIn, c.prevOut, c.prevDc, c.lastExponent, c.lastExp))
            c = {};

    if (! family::allFinite (colourSmoothed, driveSmoothed, lastDriveTarget))
    {
        colourSmoothed = lastColourTarget;
        driveSmoothed = lastDriveTarget = 0.0;
    }
}
