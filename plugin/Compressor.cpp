#include "Compressor.h"
#include "LogCosh.h"

#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <cmath>
#include <limits>

int GainReductionHistory::strideFor (double sampleRate) noexcept
{
    return std::max (64, (int) std::lround (0.02 * sampleRate));
}

void TarnCompressor::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    fsF = (float) sampleRate;

    detectorCoeff = 1.0f - std::exp (-1.0f / (0.012f * fsF));
    designShelf (1.0);
    es1[0] = es1[1] = es2[0] = es2[1] = 0.0f;
    detectorPower[0] = detectorPower[1] = 0.0f;

    fastAttack = std::exp (-1.0f / (0.01f * fsF));
    fastRelease = std::exp (-1.0f / (0.06f * fsF));
    slowAttack = std::exp (-1.0f / (0.12f * fsF));
    memoryCoeff = std::exp (-1.0f / (8.0f * fsF));
    fastEnv = slowEnv = memory = gr = 0.0f;

    smoothCoeff = 1.0 - std::exp (-1.0 / (0.03 * fs));
    dcCoeff = std::exp (-50.26548245743664 / fs);
    toneCoeff = std::exp (-37699.113f / fsF);
    colourSmoothed = lastColourTarget;
    driveSmoothed = lastDriveTarget;
    colour[0] = colour[1] = {};

    mixRamp = {};
    mixRamp.length = (int) std::floor (0.03 * fs);

    pointCount = 0;
    pointIn = pointOut = pointGr = 0.0f;
}

void TarnCompressor::designShelf (double A) noexcept
{
    // Audio EQ Cookbook high shelf at 3 kHz, shelf slope 1.
    const double w0 = 18849.55592153876 / fs;
    const double c = std::cos (w0);
    const double alpha = std::sin (w0) * 0.5 * 1.4142135623730951;
    const double sqrtA = std::sqrt (A);
    const double a0 = (A + 1) - (A - 1) * c + 2 * sqrtA * alpha;
    eb0 = (float) (A * ((A + 1) + (A - 1) * c + 2 * sqrtA * alpha) / a0);
    eb1 = (float) (-2 * A * ((A - 1) + (A + 1) * c) / a0);
    eb2 = (float) (A * ((A + 1) + (A - 1) * c - 2 * sqrtA * alpha) / a0);
    ea1 = (float) (2 * ((A - 1) - (A + 1) * c) / a0);
    ea2 = (float) (((A + 1) - (A - 1) * c - 2 * sqrtA * alpha) / a0);
}

void TarnCompressor::setParameters (const Settings& s) noexcept
{
    threshold = -2.0f - 0.5f * std::min (std::max (s.peak, 0.0f), 100.0f);
    slope = s.mode > 0.5f ? 0.9f : 0.667f;

    const double e = std::min (std::max (0.01 * (double) s.emphasis, 0.0), 1.0);
    designShelf (std::pow (10.0, 9.0 * e / 40.0));

    colourAmount = std::min (std::max (0.01f * s.colour, 0.0f), 1.0f);
    mixRamp.setTarget (0.01f * std::min (std::max (s.mix, 0.0f), 100.0f));
}

void TarnCompressor::MixRamp::setTarget (float t) noexcept
{
    if (std::abs (t - target) <= std::numeric_limits<float>::epsilon() * std::max (std::abs (t), std::abs (target)))
        return;

    target = t;

    if (length >= 1)
    {
        remaining = length;
        step = (target - current) / (float) remaining;
    }
    else
    {
        current = target;
        remaining = 0;
    }
}

float TarnCompressor::MixRamp::next() noexcept
{
    if (remaining <= 0)
        return target;

    --remaining;
    current = remaining > 0 ? current + step : target;
    return current;
}

float TarnCompressor::wantedReduction (float levelDb, float thresholdDb, float slopeValue) noexcept
{
    const float d = levelDb - thresholdDb;
    float y;

    if (2.0f * d < -18.0f)
        y = 0.0f;
    else if (2.0f * std::abs (d) <= 18.0f)
        y = (d + 9.0f) * (d + 9.0f) / 36.0f;
    else
        y = d;

    return std::min (slopeValue * y, 40.0f);
}


float TarnCompressor::process (const Block& block, GainReductionHistory& history) noexcept
{
    const int n = block.numSamples;
    const bool stereo = block.right != nullptr;
    const double q = (double) std::min (std::max (colourAmount, 0.0f), 1.0f);
    const int stride = history.historyStride;
    constexpr float colourBias = 0.2f;

    for (int i = 0; i < n; ++i)
    {
        const float xL = block.left[i];
        const float xR = stereo ? block.right[i] : xL;

        // Detector: emphasis shelf, then a 12 ms mean square per channel, linked by the maximum.
        float power;
        {
            const float x = block.detectLeft[i];
            const float y = eb0 * x + es1[0];
            es1[0] = eb1 * x - ea1 * y + es2[0];
            es2[0] = eb2 * x - ea2 * y;
            detectorPower[0] += detectorCoeff * (y * y - detectorPower[0]);
            power = std::max (detectorPower[0], 0.0f);
        }

        if (stereo)
        {
            const float x = block.detectRight[i];
            const float y = eb0 * x + es1[1];
            es1[1] = eb1 * x - ea1 * y + es2[1];
            es2[1] = eb2 * x - ea2 * y;
            detectorPower[1] += detectorCoeff * (y * y - detectorPower[1]);
            power = std::max (detectorPower[1], power);
        }

        const float level = 10.0f * std::log10 (std::max (power, 1e-12f));
        const float r = wantedReduction (level, threshold, slope);

        // Two-stage release: a fast stage and a slow one whose release lengthens with memory.
        fastEnv = r + (r > fastEnv ? fastAttack : fastRelease) * (fastEnv - r);

        const float slowK = r > slowEnv ? slowAttack
                                        : std::exp (-1.0f / (fsF * (0.6f + 7.0f * std::min (memory / 10.0f, 1.0f))));
        slowEnv = r + slowK * (slowEnv - r);

        gr = 0.55f * fastEnv + 0.45f * slowEnv;
        memory = gr + memoryCoeff * (memory - gr);
        const float g = std::pow (10.0f, gr / -20.0f);

        // Colour and tone amounts for this sample, shared by both channels.
        const float driveTarget = std::min (gr / 12.0f, 1.0f);
        const double d = (double) driveTarget;
        colourSmoothed += smoothCoeff * (q - colourSmoothed);
        driveSmoothed += smoothCoeff * (d - driveSmoothed);
        const float toneAmount = 0.3f * driveTarget;
        const float m = mixRamp.next();

        const bool saturate = q >= 0.0001 || colourSmoothed >= 0.0001;
        double k = 1.0, b = 0.0, offset = 0.0;

        if (saturate)
        {
            k = 1.0 + 4.0 * colourSmoothed + 2.0 * driveSmoothed * colourSmoothed;
            b = (double) colourBias * colourSmoothed;
            offset = std::tanh (b * k);
        }

        // Colour: first-order antiderivative anti-aliasing of tanh (k (v + b)), both channels'
        // ln cosh values evaluated together, then the DC blocker.
        const int channels = stereo ? 2 : 1;
        const float in[2] = { xL, xR };
        float s[2];
        double v[2];

        for (int ch = 0; ch < channels; ++ch)
            v[ch] = (double) (g * in[ch]);

        if (saturate)
        {
            // Lanes: current inputs of both channels, then their previous inputs.
            double u[4] = {}, lnCosh[4] = {};

            for (int ch = 0; ch < channels; ++ch)
            {
                u[ch] = k * (v[ch] + b);
                u[2 + ch] = k * (colour[ch].prevIn + b);
            }

            if (stereo)
            {
                logCosh4 (u, lnCosh);
            }
            else
            {
                const double pair[2] = { u[0], u[2] };
                double out[2];
                logCosh2 (pair, out);
                lnCosh[0] = out[0];
                lnCosh[2] = out[1];
            }

            for (int ch = 0; ch < channels; ++ch)
            {
                auto& c = colour[ch];
                const double uNow = u[ch], uPrev = u[2 + ch];
                const double F = std::abs (uNow - uPrev) > 0.00001 ? (lnCosh[ch] - lnCosh[2 + ch]) / (uNow - uPrev)
                                                                   : std::tanh ((uNow + uPrev) / 2.0);
                const double y = (F - offset) / k;
                const double h = y - c.prevOut + dcCoeff * c.prevDc;
                c.prevOut = y;
                c.prevDc = h;
                s[ch] = (float) h;
            }
        }
        else
        {
            for (int ch = 0; ch < channels; ++ch)
                s[ch] = (float) v[ch];
        }

        // Tone and mix.
        float out[2];

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& c = colour[ch];
            c.prevIn = v[ch];
            c.tone = s[ch] + toneCoeff * (c.tone - s[ch]);
            const float w = s[ch] + (c.tone - s[ch]) * toneAmount;
            out[ch] = in[ch] * (1.0f - m) + w * m;
        }

        const float outL = out[0];
        const float outR = stereo ? out[1] : outL;
        block.left[i] = outL;

        if (stereo)
            block.right[i] = outR;

        // History point: peaks in and out and the largest reduction over 20 ms.
        pointIn = std::max (pointIn, std::max (std::abs (xL), std::abs (xR)));
        pointOut = std::max (pointOut, std::max (std::abs (outL), std::abs (outR)));
        pointGr = std::max (pointGr, gr);

        if (++pointCount >= stride)
        {
            history.push (20.0f * std::log10 (std::max (pointIn, 1e-6f)),
                          20.0f * std::log10 (std::max (pointOut, 1e-6f)),
                          pointGr);
            pointCount = 0;
            pointIn = pointOut = pointGr = 0.0f;
        }
    }

    lastColourTarget = q;
    lastDriveTarget = (double) std::min (gr / 12.0f, 1.0f);
    sanitiseStates();
    return gr;
}

void TarnCompressor::sanitiseStates() noexcept
{
    using family::allFinite;

    // A NaN or Inf from the host (or a level beyond the float range) would otherwise stay in
    // a recursion for good; the affected stage starts again from rest.
    for (int ch = 0; ch < 2; ++ch)
    {
        if (! allFinite (es1[ch], es2[ch], detectorPower[ch]))
            es1[ch] = es2[ch] = detectorPower[ch] = 0.0f;

        auto& c = colour[ch];

        if (! allFinite (c.prevIn, c.prevOut, c.prevDc, c.tone))
            c = {};
    }

    if (! allFinite (fastEnv, slowEnv, memory, gr, colourSmoothed, driveSmoothed, lastDriveTarget))
    {
        fastEnv = slowEnv = memory = gr = 0.0f;
        colourSmoothed = lastColourTarget;
        driveSmoothed = lastDriveTarget = 0.0;
    }

    if (! allFinite (pointIn, pointOut, pointGr))
        pointIn = pointOut = pointGr = 0.0f;
}
