#include "MeterTap.h"
#include "CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif
#if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
 #include <immintrin.h>
#endif

namespace family
{
namespace
{
    struct Scan
    {
        float peak = 0.0f;       // the largest magnitude, or negative when a sample is not a number
        float sumSquares = 0.0f;
    };

    // The end of a pass over a channel: the four running maxima and sums (lane j holding
    // samples j and j + 4 of each group of eight) reduced, then the samples after the last
    // whole group one at a time.
    Scan finishScan (const float* x, int i, int n, float peak, float sum, bool numbers) noexcept
    {
        for (; i < n; ++i)
        {
            const float a = std::abs (x[i]);
            numbers = numbers && a == a;
            peak = a > peak ? a : peak;
            sum += x[i] * x[i];
        }

        return { numbers ? peak : -1.0f, sum };
    }

   #if defined (__SSE2__) || defined (_M_X64)
    Scan finishScan (const float* x, int i, int n, __m128 peaks, __m128 sums, bool numbers) noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, peaks);
        const float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
        _mm_store_ps (lanes, sums);
        const float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        return finishScan (x, i, n, peak, sum, numbers);
    }
   #endif

    // One pass over a channel: its peak and its sum of squares (eight partial sums, added at
    // the end; the meters read the sum only as an RMS). Two sets of registers, so that each
    // running maximum and sum waits on its own last step only every eight samples.
    Scan scan (const float* x, int n) noexcept
    {
       #if defined (__SSE2__) || defined (_M_X64)
        int i = 0;
        const __m128 signMask = _mm_set1_ps (-0.0f);
        __m128 m0 = _mm_setzero_ps(), m1 = m0, sums0 = m0, sums1 = m0, unordered = m0;

        for (; i + 8 <= n; i += 8)
        {
            const __m128 v0 = _mm_loadu_ps (x + i), v1 = _mm_loadu_ps (x + i + 4);
            m0 = _mm_max_ps (_mm_andnot_ps (signMask, v0), m0);
            m1 = _mm_max_ps (_mm_andnot_ps (signMask, v1), m1);
            unordered = _mm_or_ps (unordered, _mm_cmpunord_ps (v0, v1));
            sums0 = _mm_add_ps (sums0, _mm_mul_ps (v0, v0));
            sums1 = _mm_add_ps (sums1, _mm_mul_ps (v1, v1));
        }

        return finishScan (x, i, n, _mm_max_ps (m0, m1), _mm_add_ps (sums0, sums1), _mm_movemask_ps (unordered) == 0);
       #else
        return finishScan (x, 0, n, 0.0f, 0.0f, true);
       #endif
    }

   #if ! BX_BASELINE_ONLY && (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
    // The same pass with each group of eight in one AVX register: its low half holds what the
    // first set of registers above holds, its high half the second, so the sums and maxima
    // are the same, in half the instructions.
    __attribute__ ((target ("avx2"))) Scan scanWide (const float* x, int n) noexcept
    {
        int i = 0;
        const __m256 signMask = _mm256_set1_ps (-0.0f);
        __m256 m = _mm256_setzero_ps(), sums = m, unordered = m;

        for (; i + 8 <= n; i += 8)
        {
            const __m256 v = _mm256_loadu_ps (x + i);
            m = _mm256_max_ps (_mm256_andnot_ps (signMask, v), m);
            unordered = _mm256_or_ps (unordered, _mm256_cmp_ps (v, v, _CMP_UNORD_Q));
            sums = _mm256_add_ps (sums, _mm256_mul_ps (v, v));
        }

        const __m128 peaks = _mm_max_ps (_mm256_castps256_ps128 (m), _mm256_extractf128_ps (m, 1));
        const __m128 halves = _mm_add_ps (_mm256_castps256_ps128 (sums), _mm256_extractf128_ps (sums, 1));
        return finishScan (x, i, n, peaks, halves, _mm256_movemask_ps (unordered) == 0);
    }

    const bool wide = hasAvx2();
   #else
    Scan scanWide (const float* x, int n) noexcept { return scan (x, n); }
    constexpr bool wide = false;
   #endif
}

void MeterTap::Record::merge (const Record& later) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        peakLevel[ch] = std::max (peakLevel[ch], later.peakLevel[ch]);
        sumSquares[ch] += later.sumSquares[ch];
    }

    // Blocks wait here for as long as no meter reads: hours of them must not overflow.
    sampleCount = later.sampleCount < std::numeric_limits<int>::max() - sampleCount
                      ? sampleCount + later.sampleCount
                      : std::numeric_limits<int>::max();
    clipped = clipped || later.clipped;
}

void MeterTap::feed (const juce::AudioBuffer<float>& buffer, const std::atomic<bool>& truePeakMode) noexcept
{
    const int n = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);
    channels.store (chans, std::memory_order_relaxed);

    Record block;
    block.sampleCount = n;

    for (int ch = 0; ch < chans; ++ch)
    {
        const bool tp = truePeakMode.load (std::memory_order_relaxed);
        const float* x = buffer.getReadPointer (ch);
        auto& run = flatRun[ch];
        auto& interpolator = truePeaks[ch];
        const auto [peak, sum] = wide ? scanWide (x, n) : scan (x, n);
        float blockPeak = 0.0f, blockSum = sum;

        if (peak >= 0.0f && peak < 0.9995f)
        {
            // Nowhere near full scale: no clip, and every sample ends a flat run.
            blockPeak = peak;
            run = n > 0 ? 0 : run;
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float a = std::abs (x[i]);

                if (! (a <= 1.0f))
                {
                    block.clipped = true;  // over full scale (or not a number); the flat run stays as it is
                }
                else if (a >= 0.9995f)
                {
                    block.clipped |= run >= 2;  // the third flat sample in a row, across blocks too
                    ++run;
                }
                else
                {
                    run = 0;
                }

                // Non-finite samples are marked as clips above, never stored as a level.
                if (a > blockPeak && a <= std::numeric_limits<float>::max())
                    blockPeak = a;
            }
        }

        if (tp)
        {
            const float level = interpolator.processBlock (x, n);
            blockPeak = level <= std::numeric_limits<float>::max() ? std::max (blockPeak, level) : blockPeak;
        }

        if (! std::isfinite (blockSum))
        {
            // A NaN or Inf in the block: keep it out of the sum and out of the interpolator's
            // ring, where it would spoil the next 32 estimates.
            blockSum = 0.0f;
            interpolator.reset();
        }

        block.peakLevel[ch] = blockPeak;
        block.sumSquares[ch] = blockSum;
    }

    publish (block);
}

void MeterTap::publish (const Record& block) noexcept
{
    // Blocks still waiting when the meter discards are dropped, not merged into the next.
    const auto discards = discardCount.load (std::memory_order_relaxed);

    if (waiting && pending.discards == discards)
    {
        pending.merge (block);
    }
    else
    {
        pending = block;
        pending.discards = discards;
    }

    // The meter's index moves only forwards, so a stale copy can only say the ring is fuller
    // than it is: it is loaded again only then.
    const auto w = written.load (std::memory_order_relaxed);

    if (w - readSeen >= ringSize)
        readSeen = read.load (std::memory_order_acquire);

    waiting = w - readSeen >= ringSize;

    if (! waiting)
    {
        ring[w % ringSize] = pending;
        written.store (w + 1, std::memory_order_release);
    }
}

MeterTap::Reading MeterTap::take() noexcept
{
    Reading r;
    r.channels = channels.load (std::memory_order_relaxed);

    const auto end = written.load (std::memory_order_acquire);
    const auto discards = discardCount.load (std::memory_order_relaxed);
    Record total;

    for (auto i = read.load (std::memory_order_relaxed); i != end; ++i)
    {
        // Blocks that waited through a discard() belong to what it dropped.
        if (const auto& record = ring[i % ringSize]; record.discards == discards)
            total.merge (record);
    }

    read.store (end, std::memory_order_release);

    r.samples = total.sampleCount;
    r.clipped = total.clipped;

    for (int ch = 0; ch < 2; ++ch)
    {
        r.peak[ch] = total.peakLevel[ch];
        r.sumSquares[ch] = total.sumSquares[ch];
    }

    return r;
}

void MeterTap::discard() noexcept
{
    // Blocks the audio thread holds while discard() runs carry the count from before: take()
    // drops them.
    discardCount.store (discardCount.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    read.store (written.load (std::memory_order_acquire), std::memory_order_release);
}

void MeterTap::clear() noexcept
{
    flatRun[0] = flatRun[1] = 0;
    pending = {};
    waiting = false;
    readSeen = 0;
    written.store (0);
    read.store (0);
}
}
