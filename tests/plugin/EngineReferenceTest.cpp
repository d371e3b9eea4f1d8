// The block engine against the plain per-sample compressor it replaced (tests/support/
// ScalarCompressor), and its independence from how the host cuts the audio into blocks.
#include "support/ProcessorDriver.h"
#include "support/ScalarCompressor.h"

#include "plugin/engine/TwoStageRelease.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Settings = TarnCompressor::Settings;

// Drum-like bursts over two tones, then a quieter passage and silence, so that the release
// and its memory run through attack, long holds and long tails.
struct Programme
{
    std::vector<float> channel[4];   // main L, R, then a detector-only pair

    // The fixed seed repeats the same noise on each run, so a failure can be reproduced. Only the
    // main pair is scaled by level; the detector pair keeps its own loudness.
    Programme (double rate, double seconds, float level)
    {
        const auto n = (size_t) (rate * seconds);
        juce::Random random (7);

        for (auto& c : channel)
            c.resize (n);

        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            // For the 12 s used below this gives full loudness up to 5.4 s, 0.15 of it up to 9.6
            // s, then silence in the main pair.
            const double loudness = t < 0.45 * seconds ? 1.0 : t < 0.8 * seconds ? 0.15 : 0.0;
            // The envelope restarts every 0.25 s and has fallen to e^-7.5, about 0.0006, when the
            // next burst begins. One noise value per sample is shared by the channels that use it,
            // so their bursts are correlated.
            const double burst = std::exp (-std::fmod (t, 0.25) * 30.0) * (random.nextDouble() * 2.0 - 1.0);
            channel[0][i] = level * (float) (loudness * (0.7 * burst + 0.3 * std::sin (2 * bxtest::pi * 220.0 * t)));
            channel[1][i] = level * (float) (loudness * (0.5 * burst + 0.3 * std::sin (2 * bxtest::pi * 330.0 * t)));
            // The detector pair does not follow loudness: this tone drops to 0.05 of its level
            // after 3.6 s of 12 s, while the bursts in channel 3 go on through the silence of the
            // main pair.
            channel[2][i] = (float) (0.6 * std::sin (2 * bxtest::pi * 90.0 * t) * (t < 0.3 * seconds ? 1.0 : 0.05));
            channel[3][i] = (float) (0.4 * burst);
        }
    }
};

struct Case
{
    const char* name;
    double rate;
    bool stereo, externalDetector;
    float level;
    Settings first, second;   // the second from 55 % of the programme on
};

// Runs one engine from rest over the programme and returns the left output, followed by the right
// one if stereo. Both engines fit the template because they take the same Settings, Block and
// history. Each block adds one value to reductions, so two runs can be compared entry by entry
// only if their block size is the same.
template <typename Engine>
std::vector<float> render (const Case& c, const Programme& p, int blockSize, GainReductionHistory& history,
                           std::vector<float>& reductions)
{
    Engine engine;
    engine.prepare (c.rate);
    // The stride depends on the rate and is set here by the caller, before the history is cleared
    // and the first block writes to it.
    history.historyStride = GainReductionHistory::strideFor (c.rate);
    history.clear();

    const int total = (int) p.channel[0].size();
    std::vector<float> out[2] = { p.channel[0], p.channel[1] };

    for (int start = 0; start < total; start += blockSize)
    {
        // The switch falls on the first block that starts at or after 55 %. With 576000 samples
        // and blocks of 512 that is sample 316928 rather than 316800, the same place for both
        // engines at a given block size.
        engine.setParameters (start < total * 55 / 100 ? c.first : c.second);
        TarnCompressor::Block b;
        b.left = out[0].data() + start;
        b.right = c.stereo ? out[1].data() + start : nullptr;
        // Without an external pair the detector reads the very buffers that are processed in
        // place, so an engine must take its detector samples before it overwrites them. In mono
        // the right pointer is null here too.
        b.detectLeft = c.externalDetector ? p.channel[2].data() + start : b.left;
        b.detectRight = c.externalDetector ? p.channel[3].data() + start : b.right;
        // The last block may be short: 576000 samples in blocks of 37 leave 21 at the end.
        b.numSamples = std::min (blockSize, total - start);
        reductions.push_back (engine.process (b, history));
    }

    if (c.stereo)
        out[0].insert (out[0].end(), out[1].begin(), out[1].end());

    return out[0];
}
}

TEST (Engine, MatchesThePerSampleCompressorInEveryConfiguration)
{
    const Settings defaults;
    // The five settings stand in the order peak, mode, emphasis, colour, mix. Only the two
    // "switched" cases change them on the way; the others pass the same settings twice.
    const Case cases[] = {
        { "defaults", 48000.0, true, false, 0.8f, defaults, defaults },
        { "Color 0", 48000.0, true, false, 0.5f, { 28, 0, 0, 0, 100 }, { 28, 0, 0, 0, 100 } },
        { "Color 100, heavy reduction", 48000.0, true, false, 0.9f, { 100, 0, 0, 100, 100 }, { 100, 0, 0, 100, 100 } },
        { "Limit, Emphasis, Mix 60", 44100.0, true, false, 0.7f, { 60, 1, 100, 40, 60 }, { 60, 1, 100, 40, 60 } },
        { "mono at 96 kHz", 96000.0, false, false, 0.8f, { 70, 0, 30, 50, 100 }, { 70, 0, 30, 50, 100 } },
        { "external detector", 48000.0, true, true, 0.5f, { 50, 0, 0, 25, 100 }, { 50, 0, 0, 25, 100 } },
        { "Color and Mix switched", 22050.0, true, false, 0.8f, { 80, 0, 0, 0, 100 }, { 40, 1, 50, 100, 30 } },
        { "Color switched off", 48000.0, true, false, 0.8f, { 80, 0, 0, 100, 100 }, { 80, 0, 0, 0, 100 } },
        { "low rate", 8000.0, true, false, 0.8f, { 90, 0, 0, 60, 100 }, { 90, 0, 0, 60, 100 } },
    };

    for (const auto& c : cases)
    {
        const Programme programme (c.rate, 12.0, c.level);

        for (int blockSize : { 512, 37, 1 })
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (blockSize));
            GainReductionHistory engineHistory, scalarHistory;
            std::vector<float> engineReductions, scalarReductions;
            const auto a = render<TarnCompressor> (c, programme, blockSize, engineHistory, engineReductions);
            const auto b = render<ScalarCompressor> (c, programme, blockSize, scalarHistory, scalarReductions);

            // The largest difference over all samples is judged once, which gives one failure per
            // run instead of one per sample. The limit of 1e-6 is 120 dB below full scale.
            float worst = 0.0f;
            for (size_t i = 0; i < a.size(); ++i)
                worst = std::max (worst, std::abs (a[i] - b[i]));
            EXPECT_LE (worst, 1e-6f);

            // One-ulp differences in the level's logarithm move the reduction by a few 1e-5 dB.
            float worstReduction = 0.0f;
            for (size_t i = 0; i < engineReductions.size(); ++i)
                worstReduction = std::max (worstReduction, std::abs (engineReductions[i] - scalarReductions[i]));
            EXPECT_LE (worstReduction, 1e-4f);
            // Agreement would mean little if neither engine compressed, so the reference must have
            // reached more than 1 dB of reduction.
            EXPECT_GT (*std::max_element (scalarReductions.begin(), scalarReductions.end()), 1.0f);

            // Equal write positions come first, since points are then compared slot by slot. At 48
            // kHz 12 s make 576000 / 960 = 600 points, more than the ring holds, so the wrap is
            // covered as well.
            EXPECT_EQ (engineHistory.historyWrite.load(), scalarHistory.historyWrite.load());
            for (int i = 0; i < GainReductionHistory::points; ++i)
            {
                const auto at = (size_t) i;
                ASSERT_NEAR (engineHistory.historyIn[at].load(), scalarHistory.historyIn[at].load(), 1e-5f);
                ASSERT_NEAR (engineHistory.historyOut[at].load(), scalarHistory.historyOut[at].load(), 1e-4f);
                ASSERT_NEAR (engineHistory.historyGr[at].load(), scalarHistory.historyGr[at].load(), 1e-4f);
            }
        }
    }
}

TEST (Engine, OutputDoesNotDependOnTheBlockSize)
{
    // Parameters constant and Gain Match off (its averages are per block by design).
    const struct { const char* name; int main, side; std::vector<std::pair<const char*, float>> params; } cases[] = {
        { "defaults", 2, 0, {} },
        { "Color 100, heavy reduction", 2, 0, { { "colour", 100.0f }, { "peak", 100.0f } } },
        { "sidechain with HP", 2, 2, { { "scFilter", 150.0f }, { "peak", 60.0f } } },
        { "mono, Limit, Emphasis, Mix", 1, 0, { { "mode", 1.0f }, { "emphasis", 100.0f }, { "mix", 70.0f } } },
    };

    // The signal depends on nothing but channel and sample index, so each block size gets
    // identical input. The sweep's frequency rises by about 5.4 kHz per second and reaches some 16
    // kHz at 3 s, still below half the sample rate.
    auto fill = [] (int ch, long i) {
        const double t = (double) i / 48000.0;
        const double burst = std::exp (-std::fmod (t, 0.25) * 30.0) * std::sin (1.7e4 * t * t + ch);
        return (float) (0.6 * burst + 0.3 * std::sin (2 * bxtest::pi * (220.0 + 110.0 * ch) * t));
    };

    for (const auto& c : cases)
    {
        std::vector<float> rendered[4];
        // The first size is the reference that the other three are compared with.
        const int sizes[] = { 4096, 512, 37, 1 };

        for (int s = 0; s < 4; ++s)
        {
            // A new processor for each size keeps envelopes and filter states of one rendering out
            // of the next.
            bxtest::ProcessorDriver d (c.main, c.side);
            for (const auto& [id, value] : c.params)
                d.set (id, value);
            d.prepare (48000.0, sizes[s]);
            d.run (3.0, fill, [&] (const juce::AudioBuffer<float>& b, long) {
                // Samples are stored frame by frame. Storing each block channel by channel would
                // make the order depend on the block size and the comparison meaningless.
                for (int i = 0; i < b.getNumSamples(); ++i)
                    for (int ch = 0; ch < c.main; ++ch)
                        rendered[s].push_back (b.getSample (ch, i));
            });
        }

        for (int s = 1; s < 4; ++s)
        {
            ASSERT_EQ (rendered[s].size(), rendered[0].size());
            float worst = 0.0f;
            for (size_t i = 0; i < rendered[0].size(); ++i)
                worst = std::max (worst, std::abs (rendered[s][i] - rendered[0][i]));
            // 1e-7 leaves room for a single rounding step of a float below 1.0, which is at most
            // 6e-8.
            EXPECT_LE (worst, 1e-7f) << c.name << ", blocks of " << sizes[s];
        }
    }
}

TEST (Engine, ColourSmoothersCarriedByTheReleaseEqualThemSteppedAfterIt)
{
    // The release carries the colour stage's smoothers through its loop and must say when a
    // restart left them stale; whenever it says they are not, they must equal the smoothers
    // stepped afterwards over the final applied reduction, to the bit.
    TwoStageRelease release;
    release.prepare (48000.0);
    // One-pole coefficient for 30 ms: 1 - e^(-1/1440), about 0.00069 per sample.
    const double coeff = 1.0 - std::exp (-1.0 / (0.03 * 48000.0));
    double colour = 0.0, drive = 0.0;
    int carried = 0, restarted = 0;

    struct Path
    {
        DoubleLanes at[engineChunk];
    } ridden {}, stepped {};

    for (int start = 0; start < 48000 * 10; start += engineChunk)
    {
        // Reductions of up to 20 dB in bursts, so that the release and its memory keep moving.
        float wanted[engineChunk], applied[engineChunk], gain[engineChunk];
        for (int i = 0; i < engineChunk; ++i)
        {
            const double t = (start + i) / 48000.0;
            // Bursts fill the first 0.6 s of every 2.5 s. In the first round the reduction falls
            // twice from 20 dB to 20 e^-1.2, about 6 dB, and then 1.9 s of zero let the release
            // run.
            wanted[i] = (float) (std::fmod (t, 2.5) < 0.6 ? 20.0 * std::exp (-std::fmod (t, 0.3) * 4.0) : 0.0);
        }

        ColourSmoothing carriedSmoothers { coeff, 0.5, DoubleLanes { colour, drive }, ridden.at };
        release.process (wanted, applied, gain, engineChunk, carriedSmoothers);

        // The reference starts from the same pair of values but is stepped only after process()
        // has returned, when applied holds its final values.
        ColourSmoothing steppedSmoothers { coeff, 0.5, DoubleLanes { colour, drive }, stepped.at };
        for (int i = 0; i < engineChunk; ++i)
            steppedSmoothers.step (i, applied[i]);

        // A chunk that reports a restart is only counted, because its carried smoothers are stale
        // by contract.
        if (carriedSmoothers.followed)
        {
            ++carried;
            ASSERT_EQ (carriedSmoothers.colour(), steppedSmoothers.colour()) << start;
            ASSERT_EQ (carriedSmoothers.drive(), steppedSmoothers.drive()) << start;
            ASSERT_EQ (std::memcmp (ridden.at, stepped.at, sizeof (ridden.at)), 0) << start;
        }
        else
        {
            ++restarted;
        }

        // The next chunk starts from the reference in both cases; taking the carried values after
        // a restart would spread the stale state into later chunks.
        colour = steppedSmoothers.colour();
        drive = steppedSmoothers.drive();
    }

    // Both outcomes must have occurred often enough, or the comparison above could pass without
    // having tested anything.
    EXPECT_GT (carried, 100);
    EXPECT_GT (restarted, 10);
}
