#include "Weigher.h"
#include "DspGuards.h"

#include <cmath>

namespace family
{
void Weigher::design (double fs) noexcept
{
    {
        // High shelf, about +4 dB above 1.7 kHz (Q 0.70717524).
        const double w0 = 10568.157151291465 / fs;
        const double c = std::cos (w0);
        const double alpha = std::sin (w0) / 1.41435048;
        const double A = 1.258914095721333;
        const double Ap1 = 2.258914095721333, Am1 = 0.25891409572133295, twoSqrtA = 2.2440268231207336;
        const double a0 = Ap1 - Am1 * c + twoSqrtA * alpha;
        shelf.b0 = A * (Ap1 + Am1 * c + twoSqrtA * alpha) / a0;
        shelf.b1 = -2.0 * A * (Am1 + Ap1 * c) / a0;
        shelf.b2 = A * (Ap1 + Am1 * c - twoSqrtA * alpha) / a0;
        shelf.a1 = 2.0 * (Am1 - Ap1 * c) / a0;
        shelf.a2 = (Ap1 - Am1 * c - twoSqrtA * alpha) / a0;
    }
    {
        // High-pass at 38 Hz (Q 0.50032704).
        const double w0 = 239.61222478638788 / fs;
        const double c = std::cos (w0);
        const double alpha = std::sin (w0) / 1.00065408;
        const double a0 = 1.0 + alpha;
        highPass.b0 = (1.0 + c) / 2.0 / a0;
        highPass.b1 = -(1.0 + c) / a0;
        highPass.b2 = highPass.b0;
        highPass.a1 = -2.0 * c / a0;
        highPass.a2 = (1.0 - alpha) / a0;
    }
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
                auto& c = st[ch];
                const double in = (double) x[ch][i];
                const double y1 = sh.b0 * in + c.s1;
                c.s1 = sh.b1 * in - sh.a1 * y1 + c.s2;
                c.s2 = sh.b2 * in - sh.a2 * y1;

                const double y2 = hp.b0 * y1 + c.t1;
                c.t1 = hp.b1 * y1 - hp.a1 * y2 + c.t2;
                c.t2 = hp.b2 * y1 - hp.a2 * y2;

                sum[ch] += y2 * y2;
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
        if (! allFinite (st[ch].s1, st[ch].s2, st[ch].t1, st[ch].t2) || ! std::isfinite (sum[ch]))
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
