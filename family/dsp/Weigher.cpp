#include "Weigher.h"
#include "DspGuards.h"

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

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

   #if defined (__SSE2__) || defined (_M_X64)
    // Both weighers share their design: one register holds a weigher's two channels, each lane
    // doing exactly the scalar arithmetic of power().
    const int r = channels > 1 ? 1 : 0;
    auto pack = [] (double lo, double hi) { return _mm_set_pd (hi, lo); };
    auto lane = [] (__m128d v, int i) { alignas (16) double d[2]; _mm_store_pd (d, v); return d[i]; };

    const auto& sh = a.shelf;
    const auto& hp = a.highPass;
    const __m128d sb0 = _mm_set1_pd (sh.b0), sb1 = _mm_set1_pd (sh.b1), sb2 = _mm_set1_pd (sh.b2),
                  sa1 = _mm_set1_pd (sh.a1), sa2 = _mm_set1_pd (sh.a2);
    const __m128d hb0 = _mm_set1_pd (hp.b0), hb1 = _mm_set1_pd (hp.b1), hb2 = _mm_set1_pd (hp.b2),
                  ha1 = _mm_set1_pd (hp.a1), ha2 = _mm_set1_pd (hp.a2);

    struct Lanes
    {
        __m128d s1, s2, t1, t2, sum;
    };

    auto load = [&] (const Weigher& w, const Sums& sums) {
        return Lanes { pack (w.state[0].shelf.s1, w.state[r].shelf.s1), pack (w.state[0].shelf.s2, w.state[r].shelf.s2),
                       pack (w.state[0].highPass.s1, w.state[r].highPass.s1), pack (w.state[0].highPass.s2, w.state[r].highPass.s2),
                       pack (sums.channel[0], sums.channel[r]) };
    };

    auto step = [&] (Lanes& l, __m128d x) {
        const __m128d y = _mm_add_pd (_mm_mul_pd (sb0, x), l.s1);
        l.s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (sb1, x), _mm_mul_pd (sa1, y)), l.s2);
        l.s2 = _mm_sub_pd (_mm_mul_pd (sb2, x), _mm_mul_pd (sa2, y));
        const __m128d z = _mm_add_pd (_mm_mul_pd (hb0, y), l.t1);
        l.t1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (hb1, y), _mm_mul_pd (ha1, z)), l.t2);
        l.t2 = _mm_sub_pd (_mm_mul_pd (hb2, y), _mm_mul_pd (ha2, z));
        l.sum = _mm_add_pd (l.sum, _mm_mul_pd (z, z));
    };

    auto store = [&] (const Lanes& l, Weigher& w, Sums& sums) {
        for (int ch = channels - 1; ch >= 0; --ch)
        {
            w.state[ch] = { { lane (l.s1, ch), lane (l.s2, ch) }, { lane (l.t1, ch), lane (l.t2, ch) } };
            sums.channel[ch] = lane (l.sum, ch);
        }
    };

    Lanes la = load (a, sa), lb = load (b, sb);

    for (int i = 0; i < n; ++i)
    {
        step (la, pack ((double) xa[0][i], (double) xa[r][i]));
        step (lb, pack ((double) xb[0][i], (double) xb[r][i]));
    }

    store (la, a, sa);
    store (lb, b, sb);
   #else
    Weigher* w[2] = { &a, &b };
    const float* const* x[2] = { xa, xb };
    Sums sums[2] = { sa, sb };

    if (channels == 2)
        weigh<2, 2> (w, x, sums, n);
    else
        weigh<2, 1> (w, x, sums, n);

    sa = sums[0];
    sb = sums[1];
   #endif
}
}
