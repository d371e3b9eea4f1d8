// The meter's take against the audio thread's accumulation: nothing lost or counted twice.
// Also built with ThreadSanitizer (bx_tap_tsan_tests).
#include "family/dsp/MeterTap.h"

#include <gtest/gtest.h>

#include <thread>

using family::MeterTap;

namespace
{
// Totals kept by the reader. Every square fed is exactly representable (0.25, 1, 2.25) and
// every partial sum stays an exact float, so the totals compare exactly.
struct Totals
{
    MeterTap& tap;
    long long samples = 0;
    double sum = 0.0;
    float largest = 0.0f;
    int clipsSeen = 0;

    void takeOnce()
    {
        const auto r = tap.take();
        samples += r.samples;
        sum += r.sumSquares[0] + r.sumSquares[1];
        largest = std::max ({ largest, r.peak[0], r.peak[1] });
        clipsSeen += r.clipped ? 1 : 0;
    }
};
}

TEST (MeterTap, ATakeOnAnotherThreadLosesNothing)
{
    const std::atomic<bool> samplePeak { false };
    MeterTap tap;
    constexpr int blocks = 20000, blockLength = 64;
    constexpr int loudBlock = blocks / 2, clippingBlock = blocks / 3;
    std::atomic<bool> done { false };
    Totals got { tap };

    std::thread reader ([&] {
        while (! done.load())
            got.takeOnce();
    });

    juce::AudioBuffer<float> b (2, blockLength);
    for (int k = 0; k < blocks; ++k)
    {
        b.clear();
        b.setSample (0, 3, k == loudBlock ? 1.0f : k == clippingBlock ? 1.5f : 0.5f);
        tap.feed (b, samplePeak);
    }

    done = true;
    reader.join();

    // Blocks that found the ring full (a reader held up for long) come with the next block.
    got.takeOnce();
    tap.feed (juce::AudioBuffer<float> (2, 0), samplePeak);
    got.takeOnce();

    EXPECT_EQ (got.samples, (long long) blocks * blockLength);
    EXPECT_EQ (got.sum, (blocks - 2) * 0.25 + 1.0 + 2.25);
    EXPECT_EQ (got.largest, 1.5f);
    EXPECT_EQ (got.clipsSeen, 1);
}

TEST (MeterTap, AReaderAwayLongerThanTheRingHoldsStillGetsEveryBlock)
{
    // Three rings' worth of blocks before the first take: the last two thirds wait for room,
    // with the loudest block and the only clip among them.
    const std::atomic<bool> samplePeak { false };
    MeterTap tap;
    constexpr int blocks = 3 * (int) MeterTap::ringSize, blockLength = 64;
    constexpr int loudBlock = blocks - 10, clippingBlock = 2 * (int) MeterTap::ringSize;

    juce::AudioBuffer<float> b (2, blockLength);
    auto feedBlock = [&] (int k) {
        b.clear();
        b.setSample (1, 5, k == loudBlock ? 1.0f : k == clippingBlock ? -1.5f : 0.5f);
        tap.feed (b, samplePeak);
    };

    Totals got { tap };

    for (int k = 0; k < blocks; ++k)
        feedBlock (k);
    got.takeOnce();
    EXPECT_LT (got.samples, (long long) blocks * blockLength);  // the ring did fill

    // The next block brings them.
    feedBlock (blocks);
    got.takeOnce();
    got.takeOnce();

    EXPECT_EQ (got.samples, (long long) (blocks + 1) * blockLength);
    EXPECT_EQ (got.sum, (blocks - 1) * 0.25 + 1.0 + 2.25);
    EXPECT_EQ (got.largest, 1.5f);
    EXPECT_EQ (got.clipsSeen, 1);
}
