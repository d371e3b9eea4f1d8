// The demo's loudness figure against the reference cases of EBU Tech 3341 (stereo 1 kHz
// sines; expected -23.0 LUFS, or -33.0, within 0.1 LU), which check the K-weighting's level
// at 1 kHz and both gates.
#include "Levels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Segment { float dbfs; double seconds; };

struct LoudnessCase
{
    const char* name;
    std::vector<Segment> segments;
    double expectedLufs;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const LoudnessCase& c, std::ostream* os) { *os << c.name; }

juce::AudioBuffer<float> sineSegments (const std::vector<Segment>& segments, double rate)
{
    int total = 0;
    for (const auto& s : segments)
        total += (int) (s.seconds * rate);

    juce::AudioBuffer<float> audio (2, total);
    int i = 0;
    for (const auto& s : segments)
    {
        const float amplitude = std::pow (10.0f, s.dbfs / 20.0f);
        for (int n = 0; n < (int) (s.seconds * rate); ++n, ++i)
        {
            const float x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate);
            audio.setSample (0, i, x);
            audio.setSample (1, i, x);
        }
    }
    return audio;
}

class Loudness : public ::testing::TestWithParam<LoudnessCase> {};
}

TEST_P (Loudness, MatchesTheReferenceCases)
{
    const auto& c = GetParam();
    for (double rate : { 48000.0, 44100.0 })
        EXPECT_NEAR (bxhost::integratedLoudness (sineSegments (c.segments, rate), rate), c.expectedLufs, 0.1) << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Ebu3341, Loudness, ::testing::Values (
    LoudnessCase { "Steady", { { -23.0f, 20.0 } }, -23.0 },
    LoudnessCase { "SteadyQuieter", { { -33.0f, 20.0 } }, -33.0 },
    LoudnessCase { "RelativeGate", { { -36.0f, 10.0 }, { -23.0f, 60.0 }, { -36.0f, 10.0 } }, -23.0 },
    LoudnessCase { "BothGates", { { -72.0f, 10.0 }, { -36.0f, 10.0 }, { -23.0f, 60.0 }, { -36.0f, 10.0 }, { -72.0f, 10.0 } }, -23.0 }),
    [] (const auto& tested) { return std::string (tested.param.name); });
