// Meter taps and the true-peak interpolator.
#include "family/dsp/MeterTap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>


using family::MeterTap;

namespace
{
juce::AudioBuffer<float> block (const std::vector<float>& samples, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, (int) samples.size());
    for (int ch = 0; ch < channels; ++ch)
    {
        int i = 0;
        for (float s : samples) b.setSample (ch, i++, s);
    }
    return b;
}

std::atomic<bool> samplePeak { false }, truePeakMode { true };
}

TEST (MeterTap, ClipsWhenOverFullScaleOrOnTheThirdFlatSample)
{
    const struct { std::vector<std::vector<float>> blocks; bool clip; const char* name; } cases[] = {
        { { { 1.0f, -1.0f } }, false, "two full-scale samples" },
        { { { 1.0f, -1.0f, 1.0f } }, true, "full-scale square from its third sample" },
        { { { 1.0f, -1.0f }, { 0.9996f } }, true, "the run continues across blocks" },
        { { { 1.0f, -1.0f, 0.5f, 1.0f, 1.0f } }, false, "a quieter sample breaks the run" },
        { { { 1.0f } }, false, "1.0 alone" },
        { { { 1.0001f } }, true, "1.0001" },
        { { { -1.5f } }, true, "below -1" },
        { { { 1.0f, 1.0f, 1.5f }, { 1.0f } }, true, "a sample above full scale does not break the run" },
        { { { 0.9995f, 0.9995f, 0.9995f } }, true, "0.9995 counts as flat" },
        { { { 0.9994f, 0.9994f, 0.9994f } }, false, "0.9994 does not" },
        { { { -0.9f, -1.0f, -0.2f } }, false, "a block whose largest magnitude is negative" },
        { { { -1.0f, -1.0f, -1.0f } }, true, "three flat negative samples" },
    };

    for (const auto& c : cases)
    {
        MeterTap tap;
        for (const auto& samples : c.blocks)
            tap.feed (block (samples), samplePeak);
        EXPECT_EQ (tap.take().clipped, c.clip) << c.name;
    }
}

TEST (MeterTap, FlatRunsAreCountedPerChannel)
{
    // Two flat samples on the left, then two on the right: no channel has three in a row.
    MeterTap tap;
    juce::AudioBuffer<float> b (2, 4);
    const float left[] = { 1.0f, 1.0f, 0.1f, 0.1f }, right[] = { 0.1f, 0.1f, 1.0f, 1.0f };
    for (int i = 0; i < 4; ++i)
    {
        b.setSample (0, i, left[i]);
        b.setSample (1, i, right[i]);
    }
    tap.feed (b, samplePeak);
    EXPECT_FALSE (tap.take().clipped);

    // One more flat sample on the right makes its third.
    juce::AudioBuffer<float> next (2, 1);
    next.setSample (0, 0, 0.1f);
    next.setSample (1, 0, 1.0f);
    tap.feed (next, samplePeak);
    EXPECT_TRUE (tap.take().clipped);
}

TEST (MeterTap, TakeHandsOverEverythingOnceAndLeavesTheRunAlone)
{
    MeterTap tap;
    tap.feed (block ({ 1.0f, 1.0f }, 2), samplePeak);  // two flat samples so far
    tap.feed (block ({ 0.5f }, 2), samplePeak);

    const auto r = tap.take();
    EXPECT_EQ (r.channels, 2);
    EXPECT_EQ (r.samples, 3);
    EXPECT_FLOAT_EQ (r.peak[0], 1.0f);
    EXPECT_FLOAT_EQ (r.sumSquares[1], 2.25f);
    EXPECT_FALSE (r.clipped);

    const auto again = tap.take();
    EXPECT_EQ (again.samples, 0);
    EXPECT_EQ (again.peak[0], 0.0f);

    // The take reset nothing of the audio thread's own: a run broken by 0.5 starts over.
    tap.feed (block ({ 1.0f, 1.0f, 1.0f }, 2), samplePeak);
    EXPECT_TRUE (tap.take().clipped);
}

TEST (MeterTap, AccumulatesPeaksSumsAndCounts)
{
    MeterTap tap;
    tap.feed (block ({ 0.5f, -0.25f }, 2), samplePeak);
    tap.feed (block ({ 0.1f }, 2), samplePeak);
    auto r = tap.take();
    EXPECT_EQ (r.channels, 2);
    EXPECT_EQ (r.samples, 3);
    EXPECT_FLOAT_EQ (r.peak[1], 0.5f);
    EXPECT_FLOAT_EQ (r.sumSquares[0], 0.25f + 0.0625f + 0.01f);

    tap.feed (block ({ 0.2f }), samplePeak);
    EXPECT_EQ (tap.channels.load(), 1);

    // A block without channels adds its samples and no level.
    juce::AudioBuffer<float> none (0, 64);
    tap.feed (none, samplePeak);
    r = tap.take();
    EXPECT_EQ (r.samples, 1 + 64);
    EXPECT_EQ (r.channels, 0);
    EXPECT_FLOAT_EQ (r.peak[0], 0.2f);
    EXPECT_EQ (r.peak[1], 0.0f);
    EXPECT_FLOAT_EQ (r.sumSquares[0], 0.04f);
}

TEST (MeterTap, DiscardAndClearDropEverythingFedSoFarAlsoBlocksWaitingForRoom)
{
    // Two flat samples, then loud blocks: one, or enough to fill the ring three times over.
    for (const bool clear : { false, true })
    {
        for (const int loudBlocks : { 1, 3 * (int) MeterTap::ringSize })
        {
            const auto name = std::string (clear ? "clear, " : "discard, ") + std::to_string (loudBlocks);
            MeterTap tap;
            tap.feed (block ({ 1.0f, 1.0f }, 2), samplePeak);
            for (int k = 0; k < loudBlocks; ++k)
                tap.feed (block ({ 1.5f, -1.5f }, 2), samplePeak);

            if (clear)
                tap.clear();
            else
                tap.discard();

            // After a clear the flat run starts over; a discard leaves it running into a clip.
            tap.feed (block ({ 1.0f, 0.25f, -0.125f }, 2), samplePeak);
            const auto r = tap.take();
            EXPECT_EQ (r.samples, 3) << name;
            EXPECT_EQ (r.peak[0], 1.0f) << name;
            EXPECT_EQ (r.sumSquares[1], 1.0f + 0.25f * 0.25f + 0.125f * 0.125f) << name;
            EXPECT_EQ (r.clipped, ! clear) << name;
            EXPECT_EQ (tap.take().samples, 0) << name;
        }
    }
}

TEST (MeterTap, NonFiniteSamplesNeitherStickNorHideLaterPeaks)
{
    MeterTap tap;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (auto* mode : { &samplePeak, &truePeakMode })
    {
        tap.feed (block ({ 0.3f, nan, inf, 0.2f }), *mode);
        const auto r = tap.take();
        EXPECT_TRUE (r.clipped);
        EXPECT_FLOAT_EQ (r.peak[0], 0.3f);
        EXPECT_TRUE (std::isfinite (r.sumSquares[0]));

        // The next finite block reads normally, also through the interpolator.
        std::vector<float> quiet (64, 0.0f);
        quiet[40] = 0.6f;
        juce::AudioBuffer<float> b (1, 64);
        for (int i = 0; i < 64; ++i) b.setSample (0, i, quiet[(size_t) i]);
        tap.feed (b, *mode);
        const auto next = tap.take();
        EXPECT_GE (next.peak[0], 0.6f);
        EXPECT_FALSE (next.clipped);
    }
}

TEST (MeterTap, LongBlocksReadAsTheirSamplesSay)
{
    // Blocks long enough for the vector pass's groups of eight, with and without a tail, and a
    // NaN or Inf inside a group rather than in the tail: the peak and sum of squares of each
    // channel against a plain computation (the sum in double; float's partial sums stay within
    // 1e-6 of it here), the non-finite sample marked as a clip and its channel's sum dropped.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct { int length; int badAt; float bad; } cases[] = {
        { 8, -1, 0.0f }, { 16, -1, 0.0f }, { 37, -1, 0.0f }, { 64, -1, 0.0f }, { 37, 9, nan }, { 40, 3, inf },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> b (2, c.length);
        for (int i = 0; i < c.length; ++i)
        {
            b.setSample (0, i, 0.9f * std::sin (0.37f * (float) i + 0.2f));
            b.setSample (1, i, 0.6f * std::cos (1.3f * (float) i) - 0.05f * (float) (i % 5));
        }
        if (c.badAt >= 0)
            b.setSample (1, c.badAt, c.bad);

        MeterTap tap;
        tap.feed (b, samplePeak);
        const auto r = tap.take();

        for (int ch = 0; ch < 2; ++ch)
        {
            float peak = 0.0f;
            double sum = 0.0;
            bool finite = true;
            for (int i = 0; i < c.length; ++i)
            {
                const float x = b.getSample (ch, i);
                finite = finite && std::isfinite (x);
                if (std::isfinite (x))
                    peak = std::max (peak, std::abs (x));
                sum += (double) x * (double) x;
            }

            const auto name = std::to_string (c.length) + " samples, channel " + std::to_string (ch);
            EXPECT_EQ (r.peak[ch], peak) << name;
            const double expected = finite ? sum : 0.0;
            EXPECT_NEAR (r.sumSquares[ch], expected, 1e-6 * expected + 1e-12) << name;
        }

        EXPECT_EQ (r.clipped, c.badAt >= 0) << c.length;
        EXPECT_EQ (r.samples, c.length);
    }
}

TEST (TruePeak, PhasesHaveUnityGainAtDC)
{
    family::TruePeak tp;
    for (int p = 0; p < 4; ++p)
    {
        double sum = 0;
        for (int j = 0; j < 32; ++j) sum += tp.coefficients()[(size_t) (4 * j + p)];
        EXPECT_NEAR (sum, 1.0, 1e-6) << p;
    }
}

TEST (TruePeak, FindsTheCrestsBetweenSamples)
{
    // A unit sine sampled 45 degrees off its crests. Its sample peak is the largest |sample|;
    // its true peak is 1. Four-times oversampling can miss a crest by at most half a step of
    // the 4x grid, so the estimate lies between cos (pi f / 4 fs) and 1 (plus the filter's
    // passband ripple, 2 %).
    for (double hz : { 12000.0, 11000.0, 997.0 })
    {
        MeterTap sample, truePk;
        juce::AudioBuffer<float> b (1, 4800);
        double largestSample = 0.0;
        for (int i = 0; i < 4800; ++i)
        {
            const double x = std::sin (2.0 * M_PI * hz * i / 48000.0 + M_PI / 4.0);
            b.setSample (0, i, (float) x);
            largestSample = std::max (largestSample, std::abs ((double) (float) x));
        }
        sample.feed (b, samplePeak);
        truePk.feed (b, truePeakMode);

        const float truePeak = truePk.take().peak[0];
        EXPECT_NEAR (sample.take().peak[0], largestSample, 1e-7) << hz;
        EXPECT_GE (truePeak, std::cos (M_PI * hz / (4.0 * 48000.0)) - 0.02) << hz;
        EXPECT_LE (truePeak, 1.02) << hz;
    }
}

TEST (TruePeak, EstimatesMatchTheInterpolationFilterComputedIndependently)
{
    // The windowed-sinc taps and the per-phase normalisation, in double precision.
    double taps[128] = {};
    for (int n = 0; n < 127; ++n)
    {
        const double x = (n - 63) * M_PI / 4.0;
        taps[n] = (n == 63 ? 1.0 : std::sin (x) / x)
                  * (0.42 - 0.5 * std::cos (2 * M_PI * n / 126.0) + 0.08 * std::cos (4 * M_PI * n / 126.0));
    }
    for (int p = 0; p < 4; ++p)
    {
        double sum = 0;
        for (int j = 0; j < 32; ++j) sum += taps[4 * j + p];
        for (int j = 0; j < 32; ++j) taps[4 * j + p] /= sum;
    }

    juce::Random random (11);
    std::vector<float> x (1000);
    for (auto& s : x) s = random.nextFloat() * 2.0f - 1.0f;

    family::TruePeak single, blockwise;
    float largest = 0.0f;
    for (int i = 0; i < (int) x.size(); ++i)
    {
        double expected = std::abs (x[(size_t) i]);
        for (int p = 0; p < 4; ++p)
        {
            double y = 0;
            for (int j = 0; j < 32 && j <= i; ++j) y += taps[4 * j + p] * x[(size_t) (i - j)];
            expected = std::max (expected, std::abs (y));
        }
        const float estimate = single.process (x[(size_t) i]);
        ASSERT_NEAR (estimate, expected, 1e-5) << i;
        largest = std::max (largest, estimate);
    }

    // Blocks of any length give the same largest estimate as sample by sample.
    float fromBlocks = 0.0f;
    for (int start = 0, n = 1; start < (int) x.size(); start += n, n = n * 3 % 301 + 1)
        fromBlocks = std::max (fromBlocks, blockwise.processBlock (x.data() + start, std::min (n, (int) x.size() - start)));
    EXPECT_EQ (fromBlocks, largest);
}

TEST (TruePeak, EveryBlockEqualsItsSamplesFedOneByOne)
{
    // Blocks take the wide paths (eight estimates per register where the processor allows);
    // single samples the one-estimate path. The sums are the same, in the same order.
    juce::Random random (5);
    std::vector<float> x (5000);
    for (auto& s : x) s = random.nextFloat() * 2.0f - 1.0f;

    family::TruePeak single, blockwise;
    int blocks = 0;
    for (int start = 0, n = 1; start < (int) x.size(); start += n, n = n * 7 % 299 + 1, ++blocks)
    {
        n = std::min (n, (int) x.size() - start);
        float expected = 0.0f;
        for (int i = 0; i < n; ++i)
            expected = std::max (expected, single.process (x[(size_t) (start + i)]));
        ASSERT_EQ (blockwise.processBlock (x.data() + start, n), expected) << "block at " << start << " of " << n;
    }
    EXPECT_GT (blocks, 20);
}
