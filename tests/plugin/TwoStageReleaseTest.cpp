// The release against its plain per-sample form, where the slow stage's coefficient comes from
// the memory before every sample: to the bit, however the run is cut into chunks.
#include "plugin/engine/TwoStageRelease.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST (TwoStageRelease, AppliedReductionIsThePlainPerSampleFormToTheBit)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Bursts of reduction of several lengths and depths, each followed by a release long
        // enough for the memory, and with it the slow stage's coefficient, to move through many
        // values inside one chunk.
        std::vector<float> wanted;
        juce::Random random (3);
        for (int burst = 0; burst < 12; ++burst)
        {
            const float depth = 1.0f + 14.0f * random.nextFloat();
            const int hold = 200 + random.nextInt (20000);
            for (int i = 0; i < hold; ++i)
                wanted.push_back (depth * (0.8f + 0.2f * random.nextFloat()));
            const int rest = 2000 + random.nextInt (30000);
            for (int i = 0; i < rest; ++i)
                wanted.push_back (i % 700 < 20 ? 0.5f * depth : 0.0f);
        }

        const float fs = (float) rate;
        const float fastAttack = std::exp (-1.0f / (0.01f * fs)), fastRelease = std::exp (-1.0f / (0.06f * fs));
        const float slowAttack = std::exp (-1.0f / (0.12f * fs)), memoryCoeff = std::exp (-1.0f / (8.0f * fs));
        std::vector<float> expected (wanted.size());
        float fast = 0.0f, slow = 0.0f, memory = 0.0f;

        for (size_t i = 0; i < wanted.size(); ++i)
        {
            const float r = wanted[i];
            const float slowRelease = std::exp (-1.0f / (fs * (0.6f + 7.0f * std::min (memory / 10.0f, 1.0f))));
            fast = r + (r > fast ? fastAttack : fastRelease) * (fast - r);
            slow = r + (r > slow ? slowAttack : slowRelease) * (slow - r);
            const float g = 0.55f * fast + 0.45f * slow;
            memory = g + memoryCoeff * (memory - g);
            expected[i] = g;
        }

        for (int chunk : { engineChunk, 37, 1 })
        {
            TwoStageRelease release;
            release.prepare (rate);
            std::vector<float> applied (wanted.size()), gain ((size_t) engineChunk);

            for (size_t at = 0; at < wanted.size(); at += (size_t) chunk)
            {
                const int n = (int) std::min ((size_t) chunk, wanted.size() - at);
                release.process (wanted.data() + at, applied.data() + at, gain.data(), n);
            }

            for (size_t i = 0; i < wanted.size(); ++i)
                ASSERT_EQ (applied[i], expected[i]) << rate << " Hz, chunks of " << chunk << ", sample " << i;
        }
    }
}
