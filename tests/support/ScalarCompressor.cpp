/*
 * Computes a compressor sample by sample as a reference for the block engine. The detector signal
 * passes a shelf filter and a power average, the louder channel sets a gain reduction in dB, and a
 * fast and a slow envelope smooth it into one gain shared by both channels. The audio then goes
 * through that gain, an optional saturation stage, a tone filter and the dry/wet mix. prepare()
 * has to come before setParameters(), because it flattens the shelf and sets the ramp length that
 * a mix change divides by.
 */
#include "ScalarCompressor.h"

#include <algorithm>
#include <cmath>
#include <limits>

void ScalarCompressor::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    fsF = (float) sampleRate;
    // Time constants are in seconds. The detector and smoothing coefficients are the share of the
    // distance covered per sample, hence 1 - exp; the envelope coefficients are the share of the
    // old value kept.
    detectorCoeff = 1.0f - std::exp (-1.0f / (0.012f * fsF));
    designShelf (1.0);
    fastAttack = std::exp (-1.0f / (0.01f * fsF));
    fastRelease = std::exp (-1.0f / (0.06f * fsF));
    slowAttack = std::exp (-1.0f / (0.12f * fsF));
    memoryCoeff = std::exp (-1.0f / (8.0f * fsF));
    smoothCoeff = 1.0 - std::exp (-1.0 / (0.03 * fs));
    dcCoeff = std::exp (-50.26548245743664 / fs);
    toneCoeff = std::exp (-37699.113f / fsF);
    mixLength = (int) std::floor (0.03 * fs);
}

// A high shelf with unity gain at DC and A squared at the top. With A = 1 numerator and
// denominator are equal, so the signal passes unchanged.
void ScalarCompressor::designShelf (double A) noexcept
{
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

void ScalarCompressor::setParameters (const TarnCompressor::Settings& s) noexcept
{
    // Peak 0 gives -2 dB, 50 gives -27 dB and 100 gives -52 dB.
    threshold = -2.0f - 0.5f * std::min (std::max (s.peak, 0.0f), 100.0f);
    slope = s.mode > 0.5f ? 0.9f : 0.667f;
    const double e = std::min (std::max (0.01 * (double) s.emphasis, 0.0), 1.0);
    designShelf (std::pow (10.0, 9.0 * e / 40.0));
    colourAmount = std::min (std::max (0.01f * s.colour, 0.0f), 1.0f);

    const float t = 0.01f * std::min (std::max (s.mix, 0.0f), 100.0f);
    // An unchanged target returns early, so repeated calls with the same settings don't restart a
    // ramp under way. A new target ramps from the current mix over the full length, 1440 samples
    // at 48000 Hz.
    if (std::abs (t - mixTarget) <= std::numeric_limits<float>::epsilon() * std::max (std::abs (t), std::abs (mixTarget)))
        return;
    mixTarget = t;
    mixRemaining = mixLength;
    mixStep = (mixTarget - mixCurrent) / (float) mixLength;
}

float ScalarCompressor::process (const TarnCompressor::Block& block, GainReductionHistory& history) noexcept
{
    const bool stereo = block.right != nullptr;
    const double q = (double) colourAmount;

    for (int i = 0; i < block.numSamples; ++i)
    {
        const float in[2] = { block.left[i], stereo ? block.right[i] : block.left[i] };
        const float* detect[2] = { block.detectLeft, block.detectRight };
        float power = 0.0f;

        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
        {
            const float x = detect[ch][i];
            const float y = eb0 * x + es1[ch];
            es1[ch] = eb1 * x - ea1 * y + es2[ch];
            es2[ch] = eb2 * x - ea2 * y;
            detectorPower[ch] += detectorCoeff * (y * y - detectorPower[ch]);
            power = std::max (detectorPower[ch], power);
        }

        const float d = 10.0f * std::log10 (std::max (power, 1e-12f)) - threshold;
        // Soft knee over 18 dB around the threshold: nothing below -9 dB, then a parabola that
        // meets the straight line at +9 dB (18 * 18 / 36 = 9). At the threshold itself it gives 81
        // / 36 = 2.25 dB, before the slope.
        const float knee = 2.0f * d < -18.0f ? 0.0f : (2.0f * std::abs (d) <= 18.0f ? (d + 9.0f) * (d + 9.0f) / 36.0f : d);
        const float r = std::min (slope * knee, 40.0f);

        fastEnv = r + (r > fastEnv ? fastAttack : fastRelease) * (fastEnv - r);
        // The slow release lengthens with the average of recent reduction: 0.6 s with none, 4.1 s
        // at 5 dB, and 7.6 s from 10 dB up.
        const float slowK = r > slowEnv ? slowAttack
                                        : std::exp (-1.0f / (fsF * (0.6f + 7.0f * std::min (memory / 10.0f, 1.0f))));
        slowEnv = r + slowK * (slowEnv - r);
        gr = 0.55f * fastEnv + 0.45f * slowEnv;
        memory = gr + memoryCoeff * (memory - gr);
        const float g = std::pow (10.0f, gr / -20.0f);

        const float driveTarget = std::min (gr / 12.0f, 1.0f);
        colourSmoothed += smoothCoeff * (q - colourSmoothed);
        driveSmoothed += smoothCoeff * ((double) driveTarget - driveSmoothed);
        const float toneAmount = 0.3f * driveTarget;

        float m = mixTarget;
        if (mixRemaining > 0)
        {
            --mixRemaining;
            m = mixCurrent = mixRemaining > 0 ? mixCurrent + mixStep : mixTarget;
        }

        // Saturation stays on after colour is set to zero until the smoothed amount has faded too,
        // which avoids a sudden switch.
        const bool saturate = q >= 0.0001 || colourSmoothed >= 0.0001;
        const double k = 1.0 + 4.0 * colourSmoothed + 2.0 * driveSmoothed * colourSmoothed;
        const double b = (double) 0.2f * colourSmoothed;
        float out[2];

        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
        {
            auto& c = colour[ch];
            const double v = (double) (g * in[ch]);
            float s = (float) v;

            if (saturate)
            {
                // First-order antiderivative anti-aliasing of tanh (k (v + b)), then the DC blocker.
                const double u = k * (v + b), up = k * (c.prevIn + b);
                // Written this way because cosh itself would overflow for large x. Where u and up
                // nearly meet, the quotient would approach 0 / 0, so tanh at their midpoint is
                // used.
                auto lnCosh = [] (double x) { return std::abs (x) + std::log1p (std::exp (-2.0 * std::abs (x))) - std::log (2.0); };
                const double F = std::abs (u - up) > 0.00001 ? (lnCosh (u) - lnCosh (up)) / (u - up) : std::tanh ((u + up) / 2.0);
                const double y = (F - std::tanh (b * k)) / k;
                const double h = y - c.prevOut + dcCoeff * c.prevDc;
                c.prevOut = y;
                c.prevDc = h;
                s = (float) h;
            }

            // Stored even when saturation is off, so that the first saturated sample has the true
            // previous input.
            c.prevIn = v;
            c.tone = s + toneCoeff * (c.tone - s);
            const float w = s + (c.tone - s) * toneAmount;
            out[ch] = in[ch] * (1.0f - m) + w * m;
        }

        block.left[i] = out[0];
        if (stereo)
            block.right[i] = out[1];

        pointIn = std::max (pointIn, std::max (std::abs (in[0]), std::abs (in[1])));
        pointOut = std::max (pointOut, std::max (std::abs (out[0]), std::abs (stereo ? out[1] : out[0])));
        pointGr = std::max (pointGr, gr);

        // The count and peaks carry over between calls, so the history points do not depend on how
        // the audio is cut into blocks.
        if (++pointCount >= history.historyStride)
        {
            history.push (20.0f * std::log10 (std::max (pointIn, 1e-6f)), 20.0f * std::log10 (std::max (pointOut, 1e-6f)), pointGr);
            pointCount = 0;
            pointIn = pointOut = pointGr = 0.0f;
        }
    }

    return gr;
}
