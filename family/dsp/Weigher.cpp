#include "Weigher.h"
#include "CpuFeatures.h"
#include "DspGuards.h"

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

#if (defined (__SSE2__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define BX_WEIGHER_FMA 1

namespace
{
    const bool hasFma = family::hasFusedMultiplyAdd();

    // A section's coefficients, with b1 - a1 b0 and b2 - a2 b0 in place of b1 and b2 (below).
    struct Section
    {
        __m256d b0, b1, b2, a1, a2;
    };

    struct SectionState
    {
        __m256d s1, s2;
    };

    // The transposed form with y = b0 x + s1 put into the states' updates:
    // s1 = (b1 - a1 b0) x - a1 s1 + s2 and s2 = (b2 - a2 b0) x - a2 s1, each product added with
    // one rounding. The states are the transposed form's, but each one waits on the last for one
    // multiply-add (s2's wait reaches s1 a sample later) instead of two.
    __attribute__ ((target ("avx2,fma"))) inline __m256d fusedStep (const Section& f, __m256d x, SectionState& s) noexcept
    {
        const __m256d y = _mm256_fmadd_pd (f.b0, x, s.s1);
        const __m256d s1 = _mm256_fnmadd_pd (f.a1, s.s1, _mm256_fmadd_pd (f.b1, x, s.s2));
        s.s2 = _mm256_fnmadd_pd (f.a2, s.s1, _mm256_mul_pd (f.b2, x));
        s.s1 = s1;
        return y;
    }

    // Four recursions of the two sections in the four lanes of one register. `lanes` holds
    // each lane's shelf s1, s2, high-pass s1, s2 and running sum; x its input.
    __attribute__ ((target ("avx2,fma"))) void fusedWeigh (const family::Biquad<double>& shelf, const family::Biquad<double>& highPass,
                                                           double (&lanes)[5][4], const float* const (&x)[4], int n) noexcept
    {
        const auto section = [] (const family::Biquad<double>& f) __attribute__ ((target ("avx2,fma"))) {
            return Section { _mm256_set1_pd (f.b0), _mm256_set1_pd (f.b1 - f.a1 * f.b0), _mm256_set1_pd (f.b2 - f.a2 * f.b0),
                             _mm256_set1_pd (f.a1), _mm256_set1_pd (f.a2) };
        };
        const Section sh = section (shelf), hp = section (highPass);
        SectionState shelfState { _mm256_loadu_pd (lanes[0]), _mm256_loadu_pd (lanes[1]) };
        SectionState highPassState { _mm256_loadu_pd (lanes[2]), _mm256_loadu_pd (lanes[3]) };
        __m256d sum = _mm256_loadu_pd (lanes[4]);

        for (int i = 0; i < n; ++i)
        {
            const __m256d in = _mm256_cvtps_pd (_mm_setr_ps (x[0][i], x[1][i], x[2][i], x[3][i]));
            const __m256d y = fusedStep (hp, fusedStep (sh, in, shelfState), highPassState);
            sum = _mm256_fmadd_pd (y, y, sum);
        }

        _mm256_storeu_pd (lanes[0], shelfState.s1);
        _mm256_storeu_pd (lanes[1], shelfState.s2);
        _mm256_storeu_pd (lanes[2], highPassState.s1);
        _mm256_storeu_pd (lanes[3], highPassState.s2);
        _mm256_storeu_pd (lanes[4], sum);
    }
}
#endif

namespace family
{
void Weigher::design (double fs) noexcept
{
    // BS.1770's pre-filter: a +4 dB high shelf at 1.68 kHz, then a 38 Hz high-pass.
    shelf = biquad::highShelf (fs, 1681.97445, 0.70717524, 1.258914095721333);
    highPass = biquad::highPass (fs, 38.13547, 0.50032704);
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

    // The engine's paired pass, with a second weigher that only keeps the lanes busy, so that
    // this measurement is the engine's to the last bit.
    Weigher idle;
    Sums idleSums;
    const float* const* x = buffer.getArrayOfReadPointers();
    accumulatePair (*this, x, sums, idle, x, idleSums, channels, n, fs);
    return finish (sums, channels, n);
}

void Weigher::accumulatePair (Weigher& a, const float* const* xa, Sums& sa, Weigher& b, const float* const* xb, Sums& sb,
                              int channels, int n, double fs) noexcept
{
    for (auto* w : { &a, &b })
        if (fs != w->designedRate)
            w->design (fs);

   #if BX_WEIGHER_FMA
    if (hasFma)
        return fusedPair (a, xa, sa, b, xb, sb, channels, n);
   #endif

   #if defined (__SSE2__) || defined (_M_X64)
    // Both weighers share their design: one register holds a weigher's two channels, each lane
    // doing the section's arithmetic as written.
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

#if BX_WEIGHER_FMA
void Weigher::fusedPair (Weigher& a, const float* const* xa, Sums& sa, Weigher& b, const float* const* xb, Sums& sb,
                         int channels, int n) noexcept
{
    // Lanes: a's channels 0 and r, then b's.
    const int r = channels > 1 ? 1 : 0;
    const Weigher* owner[4] = { &a, &a, &b, &b };
    const int channel[4] = { 0, r, 0, r };
    const Sums* sums[4] = { &sa, &sa, &sb, &sb };
    double lanes[5][4];

    for (int k = 0; k < 4; ++k)
    {
        const auto& st = owner[k]->state[channel[k]];
        lanes[0][k] = st.shelf.s1;
        lanes[1][k] = st.shelf.s2;
        lanes[2][k] = st.highPass.s1;
        lanes[3][k] = st.highPass.s2;
        lanes[4][k] = sums[k]->channel[channel[k]];
    }

    fusedWeigh (a.shelf, a.highPass, lanes, { xa[0], xa[r], xb[0], xb[r] }, n);

    for (int k = 0; k < 4; ++k)
    {
        const int ch = k % 2;

        if (ch > r)
            continue;  // in mono lanes 1 and 3 repeat channel 0

        (k < 2 ? a : b).state[ch] = { { lanes[0][k], lanes[1][k] }, { lanes[2][k], lanes[3][k] } };
        (k < 2 ? sa : sb).channel[ch] = lanes[4][k];
    }
}
#endif
}
