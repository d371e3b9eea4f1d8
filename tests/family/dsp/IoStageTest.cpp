// Gains, gain match and bypass of the I/O stage, driven through the processor.
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

using bxtest::ProcessorDriver;

namespace
{
float tone (long i)  { return 0.1f * (float) std::sin (2.0 * bxtest::pi * 997.0 * (double) i / 48000.0); }

double rmsDb (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (to - from));
}

std::vector<float> record (ProcessorDriver& d, double seconds, const std::function<float (int, long)>& fill)
{
    std::vector<float> out;
    d.run (seconds, fill, [&] (const juce::AudioBuffer<float>& b, long) {
        for (int i = 0; i < b.getNumSamples(); ++i) out.push_back (b.getSample (0, i));
    });
    return out;
}

float matchDb (ProcessorDriver& d)  { return d.processor.ioStage().matchDb.load(); }

// Prepares, lets the correction settle on a steady tone, raises In by 6 dB and checks that the
// correction then follows 1 - e^(-t / 0.25 s) over t seconds (a whole number of blocks).
void expectMatchFollowsInGain (ProcessorDriver& d, double rate, int block, double t)
{
    d.prepare (rate, block);
    d.run (3.0 - std::fmod (3.0, block / rate), [] (int, long i) { return tone (i); });
    ASSERT_NEAR (matchDb (d), 0.0f, 0.01f) << rate << " Hz, block " << block;

    d.set ("inGain", 6.0f);
    d.run (t, [] (int, long i) { return tone (i); });
    // The first block's In ramp skews its own measurement a little, most with long blocks.
    EXPECT_NEAR (matchDb (d), -6.0 * (1.0 - std::exp (-t / 0.25)), 0.1) << rate << " Hz, block " << block;
}
}

TEST (GainMatch, MakesUpForInputGainSoOutputIsAsLoudAsInput)
{
    ProcessorDriver d;
    d.set ("colour", 0.0f);
    d.set ("peak", 0.0f);
    d.set ("inGain", 6.0f);
    d.set ("gainMatch", 1.0f);
    d.prepare();
    const auto out = record (d, 5.0, [] (int, long i) { return tone (i); });

    EXPECT_NEAR (matchDb (d), -6.0f, 0.02f);
    const double inDb = 20.0 * std::log10 (0.1 / std::sqrt (2.0));
    EXPECT_NEAR (rmsDb (out, out.size() - 48000, out.size()), inDb, 0.03);
}

TEST (GainMatch, CorrectionMovesWithAQuarterSecondTimeConstantForAnyBlockSize)
{
    // A change of In moves the correction's target at once (the output average is rescaled);
    // the correction then follows 1 - e^(-t / 0.25 s), block by block.
    for (int block : { 32, 512, 4096 })
    {
        ProcessorDriver d;
        d.set ("colour", 0.0f);
        d.set ("peak", 0.0f);
        d.set ("gainMatch", 1.0f);
        // 256 ms: a whole number of blocks for all three.
        expectMatchFollowsInGain (d, 48000.0, block, 3.0 * 4096.0 / 48000.0);
    }
}

TEST (GainMatch, TimeConstantFollowsANewRateAndBlockLength)
{
    // The correction's step per block is worked out once per block length; preparing again at
    // another rate, or with another length, must not keep the old one.
    ProcessorDriver d;
    d.set ("colour", 0.0f);
    d.set ("peak", 0.0f);
    d.set ("gainMatch", 1.0f);
    d.prepare (48000.0, 256);
    d.run (1.0, [] (int, long i) { return tone (i); });

    for (const auto& [rate, block] : { std::pair { 96000.0, 256 }, std::pair { 96000.0, 96 }, std::pair { 44100.0, 96 } })
    {
        d.set ("inGain", 0.0f);
        expectMatchFollowsInGain (d, rate, block, 128.0 * block / rate);   // a whole number of blocks
    }
}

TEST (GainMatch, IsLimitedTo24DecibelsAndHoldsThroughSilence)
{
    ProcessorDriver d;
    d.set ("colour", 0.0f);
    d.set ("peak", 100.0f);
    d.set ("inGain", -24.0f);
    d.set ("gainMatch", 1.0f);
    d.prepare();
    d.run (6.0, [] (int, long i) { return 10.0f * tone (i); });
    // 24 dB of In plus the compressor's reduction, limited to 24.
    EXPECT_NEAR (matchDb (d), 24.0f, 0.001f);
    EXPECT_LE (matchDb (d), 24.0f);

    d.set ("peak", 0.0f);
    d.set ("inGain", 0.0f);
    d.run (4.0, [] (int, long i) { return tone (i); });
    d.run (0.1, [] (int, long) { return 0.0f; });   // the loudness filters ring out
    const float held = matchDb (d);
    d.run (3.0, [] (int, long) { return 0.0f; });
    EXPECT_EQ (matchDb (d), held);
}

TEST (GainMatch, LeavingDeltaReturnsToTheLevelFromBefore)
{
    for (const char* replacing : { "delta", "scListen" })
    {
        ProcessorDriver d (2, 1);
        d.set ("peak", 70.0f);
        d.set ("gainMatch", 1.0f);
        d.prepare();
        auto fill = [] (int ch, long i) { return ch < 2 ? 5.0f * tone (i) : 3.0f * tone (i); };

        const auto before = record (d, 6.0, fill);
        const float matchBefore = matchDb (d);

        d.set (replacing, 1.0f);
        record (d, 2.0, fill);
        EXPECT_FLOAT_EQ (matchDb (d), 0.0f) << replacing;   // measured, not applied

        d.set (replacing, 0.0f);
        const auto after = record (d, 0.1, fill);
        EXPECT_NEAR (matchDb (d), matchBefore, 0.05f) << replacing;
        EXPECT_NEAR (rmsDb (after, 960, 4800), rmsDb (before, before.size() - 24000, before.size()), 0.3) << replacing;
    }
}

TEST (IoStage, InputGainRampsOverTheBlockAndPreparationDoesNotRamp)
{
    ProcessorDriver d (1);
    d.set ("colour", 0.0f);
    d.set ("peak", 0.0f);   // a small DC level: the compressor passes it unchanged
    d.set ("inGain", 6.0f);
    d.prepare (48000.0, 100);
    const float g6 = std::pow (10.0f, 0.3f);

    juce::AudioBuffer<float> b (1, 100);
    auto ones = [&] { for (int i = 0; i < 100; ++i) b.setSample (0, i, 0.01f); };

    ones();
    d.process (b);
    EXPECT_NEAR (b.getSample (0, 0), 0.01f * g6, 1e-7f);
    EXPECT_NEAR (b.getSample (0, 99), 0.01f * g6, 1e-7f);

    d.set ("inGain", 0.0f);
    ones();
    d.process (b);
    for (int i : { 0, 50, 99 })
        EXPECT_NEAR (b.getSample (0, i), 0.01f * (g6 + (float) i * (1.0f - g6) / 100.0f), 1e-7f) << i;
}

TEST (Bypass, FadesToTheRawInputIn8MillisecondsAndFreezesTheCompressor)
{
    ProcessorDriver d;
    d.set ("inGain", 6.0f);
    d.set ("peak", 80.0f);
    d.set ("gainMatch", 1.0f);
    d.prepare (48000.0, 48);
    d.run (1.0, [] (int, long i) { return 5.0f * tone (i); });

    const auto& h = d.processor.history();
    auto& io = d.processor.ioStage();
    d.set ("bypass", 1.0f);

    std::vector<float> out = record (d, 0.008, [] (int, long i) { return 5.0f * tone (i); });
    EXPECT_FLOAT_EQ (io.bypassMixNow(), 1.0f);
    EXPECT_GT (std::abs (out[100] - 5.0f * tone (48000 + 100)), 1e-3f);   // still fading at 2 ms

    const auto counter = h.blockCounter.load();
    const auto write = h.historyWrite.load();
    const float gr = h.grNowDb.load();
    io.inputTap.clear();
    io.outputTap.clear();

    float worst = 0.0f;
    float rawPeak = 0.0f;
    d.run (0.5, [] (int, long i) { return 5.0f * tone (i); }, [&] (const juce::AudioBuffer<float>& b, long s) {
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            worst = std::max (worst, std::abs (b.getSample (0, i) - 5.0f * tone (s + i)));
            rawPeak = std::max (rawPeak, std::abs (5.0f * tone (s + i)));
        }
    });

    EXPECT_EQ (worst, 0.0f);
    EXPECT_EQ (io.matchDb.load(), 0.0f);
    EXPECT_FLOAT_EQ (io.inputTap.take().peak[0], rawPeak);
    EXPECT_FLOAT_EQ (io.outputTap.take().peak[0], rawPeak);
    EXPECT_EQ (h.blockCounter.load(), counter);
    EXPECT_EQ (h.historyWrite.load(), write);
    EXPECT_EQ (h.grNowDb.load(), gr);

    // Released: back to the processed sound over 8 ms (192 samples in, halfway).
    d.set ("bypass", 0.0f);
    record (d, 0.004, [] (int, long i) { return 5.0f * tone (i); });
    EXPECT_NEAR (io.bypassMixNow(), 0.5f, 1e-4f);
    record (d, 0.004, [] (int, long i) { return 5.0f * tone (i); });
    EXPECT_FLOAT_EQ (io.bypassMixNow(), 0.0f);
    EXPECT_GT (h.blockCounter.load(), counter);
}

TEST (Bypass, PreparedWhileBypassedStartsDry)
{
    ProcessorDriver d;
    d.set ("bypass", 1.0f);
    d.set ("inGain", 12.0f);
    d.prepare();
    float worst = 0.0f;
    d.run (0.05, [] (int, long i) { return 8.0f * tone (i); }, [&] (const juce::AudioBuffer<float>& b, long s) {
        for (int i = 0; i < b.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (b.getSample (1, i) - 8.0f * tone (s + i)));
    });
    EXPECT_EQ (worst, 0.0f);
}
