// The meter's exchanges against the audio thread's accumulation: nothing lost or counted
// twice. Also built with ThreadSanitizer (bx_tap_tsan_tests).
#include "family/dsp/MeterTap.h"

#include <gtest/gtest.h>

#include <thread>

using family::MeterTap;

TEST (MeterTap, AReaderTakingWithExchangesLosesNothing)
{
    const std::atomic<bool> samplePeak { false };
    MeterTap tap;
    constexpr int blocks = 20000, blockLength = 64;
    std::atomic<bool> done { false };
    long long taken = 0;
    float largest = 0.0f;

    std::thread reader ([&] {
        while (! done.load())
        {
            taken += tap.sampleCount.exchange (0);
            largest = std::max (largest, tap.peakLevel[0].exchange (0.0f));
        }
    });

    juce::AudioBuffer<float> b (2, blockLength);
    for (int k = 0; k < blocks; ++k)
    {
        b.clear();
        b.setSample (0, 3, k == blocks / 2 ? 0.99f : 0.5f);
        tap.feed (b, samplePeak);
    }

    done = true;
    reader.join();
    taken += tap.sampleCount.exchange (0);
    largest = std::max (largest, tap.peakLevel[0].exchange (0.0f));

    EXPECT_EQ (taken, (long long) blocks * blockLength);
    EXPECT_FLOAT_EQ (largest, 0.99f);
}

