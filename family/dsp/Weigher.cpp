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

double Weigher::weighChannels (const float* const* x, int channels, int n) noexcept
{
    // Both channels in one loop: two independent recursions keep the processor busy while
    // each waits on its own previous result. Each channel keeps its own running sum.
    const auto sh = shelf;
    const auto hp = highPass;
    ChannelState st[2] = { state[0], state[1] };
    double sum[2] = {};

    auto run = [&]<int numChannels>()
    {
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const double y = hp.process (sh.process ((double) x[ch][i], st[ch].shelf), st[ch].highPass);
                sum[ch] += y * y;
            }
        }
    };

    if (channels == 2)
        run.operator()<2>();
    else
        run.operator()<1>();

    double total = 0.0;

    for (int ch = 0; ch < channels; ++ch)
    {
        // A NaN or Inf in the block would otherwise stay in the filter for good.
        if (! allFinite (st[ch].shelf.s1, st[ch].shelf.s2, st[ch].highPass.s1, st[ch].highPass.s2) || ! std::isfinite (sum[ch]))
        {
            state[ch] = {};
            continue;
        }

        state[ch] = st[ch];
        total += sum[ch];
    }

    return total;
}

double Weigher::power (const juce::AudioBuffer<float>& buffer, double fs) noexcept
{
    if (fs != designedRate)
        design (fs);

    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    const double sum = n >= 1 && channels >= 1 ? weighChannels (buffer.getArrayOfReadPointers(), channels, n) : 0.0;

    return sum / ((double) std::max (n, 1) * (channels >= 2 ? 2.0 : 1.0));
}
}
