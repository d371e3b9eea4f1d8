/*
 * Measures audio as RMS levels over short windows, as plain RMS and peak of a whole buffer, and as
 * gated loudness after BS.1770. Gain reduction compares two level tracks index by index, so both
 * must be made with the same window, hop and rate. The loudness path filters each channel, sums
 * energy in 100 ms steps, joins the steps into overlapping blocks and averages the blocks that
 * pass two gates.
 */
#include "Levels.h"

#include <cmath>
#include <limits>

namespace bxhost
{
namespace
{
    // The input is already squared, so the factor is 10, not 20: a mean square of 0.25, an RMS of
    // 0.5, gives -6.0 dB. Zero has no logarithm and maps to silenceDb.
    double toDb (double meanSquare) { return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) : silenceDb; }

    // A biquad in direct form I, double precision: loudness sums millions of squares.
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
        // Builders supply just the five coefficients, so the history starts at zero, as if silence
        // came before the audio.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        double operator() (double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value moves on before the newer one overwrites it; in the other order both
            // delays would hold the same sample.
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    // The K-weighting pre-filter (a high shelf of about +4 dB above 1.5 kHz) and RLB high-pass,
    // designed for any rate from their analogue prototypes (as libebur128 does); at 48 kHz they
    // give the coefficients printed in BS.1770.
    Biquad kShelf (double rate)
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        // The tangent makes up for the frequency warping of the bilinear transform. The finished
        // shelf has gain 1 at DC and vh, about 1.58, at half the sample rate.
        const double k = std::tan (juce::MathConstants<double>::pi * f0 / rate);
        const double vh = std::pow (10.0, gainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        return { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    Biquad kHighPass (double rate)
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan (juce::MathConstants<double>::pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        // The numerator is not divided by a0, so the gain at half the sample rate is a0 itself,
        // about 1.005 at 48 kHz.
        return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }

    double blockLoudness (double meanSquareSum) { return -0.691 + 10.0 * std::log10 (meanSquareSum); }
}

LevelTrack windowLevels (const juce::AudioBuffer<float>& audio, double rate, double windowSeconds, double hopSeconds)
{
    const int window = std::max (1, (int) std::lround (windowSeconds * rate));
    const int hop = std::max (1, (int) std::lround (hopSeconds * rate));
    const int channels = audio.getNumChannels();
    const int total = audio.getNumSamples();

    LevelTrack track;
    // Stores the hop as rounded to samples, so that times do not drift: 5 ms at 44.1 kHz is 220.5
    // samples, which becomes 221, or about 5.011 ms.
    track.hopSeconds = (double) hop / rate;

    // Only whole windows count: a remainder at the end is dropped, and audio shorter than one
    // window gives an empty track.
    for (int start = 0; start + window <= total; start += hop)
    {
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* x = audio.getReadPointer (ch, start);
            for (int i = 0; i < window; ++i)
                sum += (double) x[i] * x[i];
        }
        track.db.push_back ((float) toDb (sum / ((double) window * channels)));
    }

    return track;
}

Reduction gainReduction (const LevelTrack& input, const LevelTrack& output, float gateDb)
{
    Reduction r;
    r.gateDb = gateDb;
    const size_t n = std::min (input.db.size(), output.db.size());
    // Windows below the gate keep this NaN, which the plot shows as blank, and stay out of the
    // peak and the average.
    r.db.assign (n, std::numeric_limits<float>::quiet_NaN());

    double sum = 0.0;
    int shown = 0;

    for (size_t i = 0; i < n; ++i)
    {
        if (input.db[i] < gateDb)
            continue;

        r.db[i] = input.db[i] - output.db[i];
        // The first counted window sets the peak outright, so a signal that only got louder
        // reports a negative peak.
        r.peak = shown == 0 ? r.db[i] : std::max (r.peak, r.db[i]);
        sum += r.db[i];
        ++shown;
    }

    r.average = shown > 0 ? (float) (sum / shown) : 0.0f;
    return r;
}

double integratedLoudness (const juce::AudioBuffer<float>& audio, double rate)
{
    const int channels = audio.getNumChannels();
    const int total = audio.getNumSamples();
    const int hop = (int) std::lround (0.1 * rate);   // 100 ms: a 400 ms block every quarter block

    // Per-channel K-weighted energy of every 100 ms step; a block is four consecutive steps.
    const int steps = total / hop;
    std::vector<double> stepEnergy ((size_t) steps, 0.0);

    for (int ch = 0; ch < channels; ++ch)
    {
        // Each channel gets its own filters, whose history then runs on across the steps; a
        // restart at each step would add transients to the energy.
        auto shelf = kShelf (rate);
        auto highPass = kHighPass (rate);
        const float* x = audio.getReadPointer (ch);

        for (int s = 0; s < steps; ++s)
            for (int i = s * hop; i < (s + 1) * hop; ++i)
            {
                const double y = highPass (shelf (x[i]));
                stepEnergy[(size_t) s] += y * y;
            }
    }

    std::vector<double> blocks;   // mean square of each 400 ms block, summed over channels
    // Ten seconds make 100 steps and 97 blocks. Fewer than four steps make none, and the result is
    // minus infinity.
    for (int s = 0; s + 4 <= steps; ++s)
        blocks.push_back ((stepEnergy[(size_t) s] + stepEnergy[(size_t) s + 1] + stepEnergy[(size_t) s + 2]
                           + stepEnergy[(size_t) s + 3]) / (4.0 * hop));

    auto gatedMean = [&] (double thresholdLufs) {
        double sum = 0.0;
        int count = 0;
        for (double z : blocks)
            if (z > 0.0 && blockLoudness (z) > thresholdLufs)
            {
                sum += z;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    const double absolute = gatedMean (-70.0);
    if (absolute <= 0.0)
        return -std::numeric_limits<double>::infinity();

    // The second gate lies 10 below the loudness of the blocks that passed the first: -23 gives
    // -33, while -65 would give -75 and is held at -70. The loudest block still passes, so the
    // final logarithm gets a positive value.
    const double relative = gatedMean (std::max (-70.0, blockLoudness (absolute) - 10.0));
    return blockLoudness (relative);
}

double rmsDb (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);

    const double count = (double) audio.getNumChannels() * audio.getNumSamples();
    return count > 0 ? toDb (sum / count) : silenceDb;
}

double peakDb (const juce::AudioBuffer<float>& audio)
{
    // The largest absolute sample over all channels. It is an amplitude, so the factor below is
    // 20: 0.5 gives -6.0 dB.
    const float peak = audio.getNumSamples() > 0 ? audio.getMagnitude (0, audio.getNumSamples()) : 0.0f;
    return peak > 0.0f ? 20.0 * std::log10 (peak) : silenceDb;
}
}
