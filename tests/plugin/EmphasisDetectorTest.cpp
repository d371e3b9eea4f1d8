// The detector against the plain per-sample form: each channel through the shelf, a 12 ms mean
// square, the larger of the two.
#include "plugin/engine/EmphasisDetector.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST (EmphasisDetector, PowerIsThePlainShelvedMeanSquareAsEmphasisComesAndGoes)
{
    // Emphasis 0 from rest, a lift, back to 0 while the shelf's states still ring, and 0 once
    // more. The power must be the plain form's to the bit in every block, whichever way the
    // detector runs the shelf.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    EmphasisDetector detector;
    detector.prepare (rate);

    const float coeff = 1.0f - std::exp (-1.0f / (0.012f * (float) rate));
    family::Biquad<float>::State states[2];
    float means[2] {};
    juce::Random random (7);
    std::vector<float> left (blockSize), right (blockSize), power (blockSize);
    bool rangAfterTheLift = false;
    float previous = 0.0f;

    for (float emphasis : { 0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f })
    {
        detector.setEmphasis (emphasis);
        const auto shelf = detector.shelf();

        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = random.nextFloat() - 0.5f;
            right[(size_t) i] = 0.3f * (random.nextFloat() - 0.5f);
        }

        detector.process (left.data(), right.data(), power.data(), blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            const float x[2] = { left[(size_t) i], right[(size_t) i] };

            for (int ch = 0; ch < 2; ++ch)
            {
                const float y = shelf.process (x[ch], states[ch]);
                means[ch] = means[ch] + coeff * (y * y - means[ch]);
            }

            SCOPED_TRACE ("Emphasis " + std::to_string (emphasis) + ", sample " + std::to_string (i));
            ASSERT_EQ (power[(size_t) i], std::max (means[1], std::max (means[0], 0.0f)));
        }

        rangAfterTheLift |= emphasis == 0.0f && previous > 0.0f && states[0].s1 != 0.0f;
        previous = emphasis;
    }

    // The states left by the lift were still ringing through the first block back at 0.
    EXPECT_TRUE (rangAfterTheLift);
}
