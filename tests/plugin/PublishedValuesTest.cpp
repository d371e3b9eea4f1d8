// What the engine publishes for the screen: the history rings, the current reduction, the
// block counter, the gain-match correction and the meter taps, read as the editor reads them.
#include "support/ProcessorDriver.h"
#include "support/TestEnvironment.h"

#include "family/settings/SharedSettings.h"

#include <gtest/gtest.h>

#include <limits>

using bxtest::ProcessorDriver;
using bxtest::sine;

namespace
{
constexpr int points = GainReductionHistory::points;

// A rate at which one history point is the minimum of 64 samples, to keep long runs short.
constexpr double shortStrideRate = 3200.0;
constexpr int shortStride = 64;

void expectEveryPublishedValueFinite (const TarnAudioProcessor& p, const char* what)
{
    const auto& h = p.history();
    ASSERT_TRUE (std::isfinite (h.grNowDb.load())) << what;
    for (int i = 0; i < points; ++i)
    {
        ASSERT_TRUE (std::isfinite (h.historyIn[(size_t) i].load())) << what << " in " << i;
        ASSERT_TRUE (std::isfinite (h.historyOut[(size_t) i].load())) << what << " out " << i;
        ASSERT_TRUE (std::isfinite (h.historyGr[(size_t) i].load())) << what << " gr " << i;
    }
}
}

TEST (History, WriteIndexWrapsFrom399ToZero)
{
    ProcessorDriver d;
    d.prepare (shortStrideRate, shortStride);
    ASSERT_EQ (d.processor.history().historyStride, shortStride);

    // Whole strides are run so that each run ends exactly on a finished point. The index names the
    // slot to be written next: after points - 1 points it rests on the last slot, and one more
    // stride of 64 samples brings it back to 0.
    d.run ((double) (points - 1) * shortStride / shortStrideRate, sine (0.5, 100.0, shortStrideRate));
    EXPECT_EQ (d.processor.history().historyWrite.load(), points - 1);
    d.run ((double) shortStride / shortStrideRate, sine (0.5, 100.0, shortStrideRate));
    EXPECT_EQ (d.processor.history().historyWrite.load(), 0);
    d.run ((double) shortStride / shortStrideRate, sine (0.5, 100.0, shortStrideRate));
    EXPECT_EQ (d.processor.history().historyWrite.load(), 1);
}

TEST (History, PreparingAgainClearsTheRingsAndAHalfFilledPoint)
{
    ProcessorDriver d;
    d.set ("peak", 80.0f);
    // Blocks of 32 samples, half a stride, let the second run below stop in the middle of a point:
    // 0.5 * 64 / 3200 s is one block.
    d.prepare (shortStrideRate, shortStride / 2);
    d.run (20.0 * shortStride / shortStrideRate, sine (0.9, 100.0, shortStrideRate));
    d.run (0.5 * shortStride / shortStrideRate, sine (0.9, 100.0, shortStrideRate));  // half a point

    d.prepare (shortStrideRate, shortStride / 2);
    const auto& h = d.processor.history();
    EXPECT_EQ (h.historyWrite.load(), 0);
    EXPECT_EQ (h.grNowDb.load(), 0.0f);

    // One stride of silence has to yield one silent point. A leftover half point would not show in
    // the index, since 32 + 64 samples still finish just one point; it would show in slot 0, whose
    // input level would then carry the 0.9 sine instead of the -120 dB floor.
    d.run ((double) shortStride / shortStrideRate, [] (int, long) { return 0.0f; });
    EXPECT_EQ (h.historyWrite.load(), 1);
    for (int i = 0; i < points; ++i)
    {
        EXPECT_EQ (h.historyIn[(size_t) i].load(), -120.0f) << i;
        EXPECT_EQ (h.historyOut[(size_t) i].load(), -120.0f) << i;
        EXPECT_EQ (h.historyGr[(size_t) i].load(), 0.0f) << i;
    }
}

TEST (History, OutputPointsAreTheCompressorsNotOutOrDelta)
{
    ProcessorDriver plain, altered;
    for (auto* d : { &plain, &altered })
    {
        d->set ("peak", 60.0f);
        d->prepare();
    }
    altered.set ("outGain", -12.0f);
    altered.set ("delta", 1.0f);

    for (auto* d : { &plain, &altered })
        d->run (1.0, sine (0.5, 440.0));

    const auto& a = plain.processor.history();
    const auto& b = altered.processor.history();
    ASSERT_EQ (a.historyWrite.load(), b.historyWrite.load());
    for (int i = 0; i < a.historyWrite.load(); ++i)
        EXPECT_EQ (a.historyOut[(size_t) i].load(), b.historyOut[(size_t) i].load()) << i;
}

TEST (History, StereoInputPointsTakeTheLouderChannel)
{
    // 1 kHz at 48 kHz puts a sample on every crest, so the peak is the amplitude itself.
    for (int loud : { 0, 1 })
    {
        ProcessorDriver d;
        d.prepare();
        d.run (0.5, [loud] (int ch, long i) {
            // The period is 48 samples, so sample 12 is a crest. The louder channel reads 20 *
            // log10 (0.5), about -6.02 dB; averaging the channels would give 0.375, about -8.5 dB,
            // well outside the tolerance.
            return (ch == loud ? 0.5f : 0.25f) * (float) std::sin (2.0 * bxtest::pi * 1000.0 * (double) i / 48000.0);
        });

        const auto& h = d.processor.history();
        // The index is already one past the newest point. Adding points before the modulo keeps
        // the result in range when the index is 0, giving points - 1 instead of -1.
        const int last = (h.historyWrite.load() + points - 1) % points;
        EXPECT_NEAR (h.historyIn[(size_t) last].load(), 20.0 * std::log10 (0.5), 0.01) << loud;
    }
}

TEST (History, TheBlockCounterCountsEveryBlockOnce)
{
    ProcessorDriver d;
    d.prepare (48000.0, 512);
    const auto before = d.processor.history().blockCounter.load();

    const int sizes[] = { 512, 1, 0, 37, 512, 100 };
    for (int n : sizes)
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        d.process (b);
    }
    EXPECT_EQ (d.processor.history().blockCounter.load(), before + (std::uint32_t) std::size (sizes));
}

// A NaN or an infinity at any sample of a history point publishes only finite values: the
// point, the current reduction and the gain-match correction.
TEST (History, NonFiniteSamplesAtAnyPositionOfAPointPublishOnlyFiniteValues)
{
    const float bad[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN() };

    for (float value : bad)
    {
        for (int position = 0; position < shortStride; ++position)
        {
            ProcessorDriver d;
            d.set ("peak", 70.0f);
            d.set ("gainMatch", 1.0f);
            d.prepare (shortStrideRate, shortStride);

            // The bad sample moves through the second point. The first point is ordinary audio, so
            // the engine has a history to spoil, and the third shows whether anything non-finite
            // lingers after the point that held it.
            const long badSample = shortStride + position;
            d.run (3.0 * shortStride / shortStrideRate, [&] (int, long i) {
                return i == badSample ? value : 0.5f * (float) std::sin (0.3 * (double) i);
            }, [&] (const juce::AudioBuffer<float>&, long) {
                expectEveryPublishedValueFinite (d.processor, "block");
                ASSERT_TRUE (std::isfinite (d.processor.ioStage().matchDb.load()));
            });

            // A failed ASSERT in the helper or the callback leaves only that function, so the run
            // goes on after a failure; this check ends the test at the first bad value and
            // position.
            ASSERT_FALSE (HasFatalFailure()) << value << " at " << position;
        }
    }
}

TEST (PublishedValues, AnEmptyBlockLeavesThemAsTheyWere)
{
    ProcessorDriver d;
    d.set ("peak", 70.0f);
    d.set ("gainMatch", 1.0f);
    d.set ("inGain", 6.0f);
    d.prepare();
    d.run (1.0, sine (0.5, 440.0));

    auto& io = d.processor.ioStage();
    const float gr = d.grNow(), match = io.matchDb.load();
    // Without real reduction and a non-zero correction beforehand, the equality checks after the
    // empty block would also pass for values that were simply reset to 0.
    ASSERT_GT (gr, 1.0f);
    ASSERT_NE (match, 0.0f);
    // take() hands over what has gathered since the last call and empties the tap. These reads
    // show that audio reached both taps and leave them empty, so whatever is found after the empty
    // block came from it.
    ASSERT_GT (io.inputTap.take().samples, 0);
    ASSERT_GT (io.outputTap.take().samples, 0);

    juce::AudioBuffer<float> empty (2, 0);
    d.process (empty);

    EXPECT_EQ (d.grNow(), gr);
    EXPECT_EQ (io.matchDb.load(), match);
    for (auto* tap : { &io.inputTap, &io.outputTap })
    {
        const auto r = tap->take();
        EXPECT_EQ (r.samples, 0);
        EXPECT_EQ (r.peak[0], 0.0f);
        EXPECT_EQ (r.sumSquares[1], 0.0f);
        EXPECT_FALSE (r.clipped);
    }
}

// The input tap sees the signal after In, the output tap after Out: with no reduction and no
// colour, +6 dB in and -12 dB out read 2x and 0.5x the raw peak.
TEST (PublishedValues, MeterTapsSitAfterInAndAfterOut)
{
    ProcessorDriver d;
    d.set ("peak", 0.0f);
    d.set ("colour", 0.0f);
    d.set ("inGain", 6.0f);
    d.set ("outGain", -12.0f);
    d.prepare();
    d.run (0.5, sine (0.1, 1000.0));

    // The first half second gives the gains time to settle; its readings are thrown away so that
    // the peaks below come from the second half second alone.
    auto& io = d.processor.ioStage();
    (void) io.inputTap.take();
    (void) io.outputTap.take();
    d.run (0.5, sine (0.1, 1000.0));
    ASSERT_LT (d.grNow(), 0.01f);

    // The output has passed both gains, 6 - 12 = -6 dB, so a 0.1 sine should read about 0.1995 at
    // the input tap and 0.0501 at the output tap.
    const double inGain = std::pow (10.0, 6.0 / 20.0), overall = std::pow (10.0, -6.0 / 20.0);
    const auto in = io.inputTap.take(), out = io.outputTap.take();
    EXPECT_NEAR (in.peak[0], 0.1 * inGain, 1e-4);
    EXPECT_NEAR (out.peak[0], 0.1 * overall, 0.1 * overall * 0.02);  // the tone stage's slight tilt
}

TEST (PublishedValues, TruePeakPreferenceIsCopiedAtPreparation)
{
    for (bool preferred : { true, false, true })
    {
        family::setTruePeakPreferred (preferred);
        ProcessorDriver d;
        // The opposite value is stored first, so the check can pass only if prepare() overwrites
        // it.
        d.processor.ioStage().truePeak.store (! preferred);
        d.prepare();
        EXPECT_EQ (d.processor.ioStage().truePeak.load(), preferred);
    }

    bxtest::clearConfigFolder();  // later tests in this process expect no preference
}

TEST (PublishedValues, MatchIsZeroWhileGainMatchIsOffAndAfterPreparation)
{
    ProcessorDriver d;
    d.set ("peak", 70.0f);
    d.set ("inGain", 6.0f);
    d.prepare();
    d.run (1.0, sine (0.5, 440.0));
    EXPECT_EQ (d.processor.ioStage().matchDb.load(), 0.0f);

    d.set ("gainMatch", 1.0f);
    d.run (1.0, sine (0.5, 440.0));
    ASSERT_NE (d.processor.ioStage().matchDb.load(), 0.0f);

    // Gain match is still on here, so the zero has to come from preparation and not from the
    // switch.
    d.prepare();
    EXPECT_EQ (d.processor.ioStage().matchDb.load(), 0.0f);
}
