#include "Weigher.h"
#include "DspGuards.h"

#include <cmath>

namespace family
{
void Weigher::design (double fs) noexcept
{
    // BS.1770's pre-filter: a +4 dB high shelf at 1.68 kHz, then a 38 Hz high-pass.
    shelf = biquad::highShelf (fs, 1681.974450955533, 0.70717524, 1.258914095721333);
    highPass = biquad::highPass (fs, 38.13547087602444, 0.50032704);
    designedRate = fs;
}

void Weigher::clearStates() noexcept
{
    state[0] = state[1] = {};
}

template <int numWeighers, int numChannels>
void Weigher::weigh (Weigher* const* w, const float* const* const* x, Sums* sums, int n) noexcept
{
    // All recursions in one loop, so that each one's wait for its previous result is spent
    // on the others. Every channel keeps its own running sum.
    Biquad<double> sh[numWeighers], hp[numWeighers];
    ChannelState st[numWeighers][numChannels];
    double sum[numWeighers][numChannels];

    for (int k = 0; k < numWeighers; ++k)
    {
        sh[k] = w[k]->shelf;
        hp[k] = w[k]->highPass;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            st[k][ch] = w[k]->state[ch];
            sum[k][ch] = sums[k].channel[ch];
        }
    }

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < numWeighers; ++k)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const double y = hp[k].process (sh[k].process ((double) x[k][ch][i], st[k][ch].shelf), st[k][ch].highPass);
                sum[k][ch] += y * y;
            }
        }
    }

    for (int k = 0; k < numWeighers; ++k)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            w[k]->state[ch] = st[k][ch];
            sums[k].channel[ch] = sum[k][ch];
        }
    }
}

double Weigher::finish (const Sums& sums, int channels, int n) noexcept
{
    double total = 0.0;

    for (int ch = 0; ch < channels; ++ch)
    {
        // A NaN or Inf in the block would otherwise stay in the filter for good.
        const auto& st = state[ch];

        if (! allFinite (st.shelf.s1, st.shelf.s2, st.highPass.s1, st.highPass.s2) || ! std::isfinite (sums.channel[ch]))
        {
            state[ch] = {};
            continue;
        }

        total += sums.channel[ch];
    }

    return total / ((double) std::max (n, 1) * (channels >= 2 ? 2.0 : 1.0));
}

double Weigher::power (const juce::AudioBuffer<float>& buffer, double fs) noexcept
{
    if (fs != designedRate)
        design (fs);

    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    Sums sums;

    if (n < 1 || channels < 1)
        return 0.0;

    Weigher* self[1] = { this };
    const float* const* x[1] = { buffer.getArrayOfReadPointers() };

    if (channels == 2)
        weigh<1, 2> (self, x, &sums, n);
    else
        weigh<1, 1> (self, x, &sums, n);

    return finish (sums, channels, n);
}

void Weigher::accumulatePair (Weigher& a, const float* const* xa, Sums& sa, Weigher& b, const float* const* xb, Sums& sb,
                              int channels, int n, double fs) noexcept
{
    for (auto* w : { &a, &b })
        if (fs != w->designedRate)
            w->design (fs);

    Weigher* w[2] = { &a, &b };
    const float* const* x[2] = { xa, xb };
    Sums sums[2] = { sa, sb };

    if (channels == 2)
        weigh<2, 2> (w, x, sums, n);
    else
        weigh<2, 1> (w, x, sums, n);

    sa = sums[0];
    sb = sums[1];
}
}
