// The compressor's static curve, envelopes, history and mapping, driven through the processor.
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <complex>

using bxtest::ProcessorDriver;
using bxtest::sine;

namespace
{
// The wanted reduction of the 18 dB soft knee, from its definition.
double kneeReduction (double overshootDb, double slope)
{
    double y;
    if (overshootDb < -9.0)      y = 0.0;
    else if (overshootDb <= 9.0) y = (overshootDb + 9.0) * (overshootDb + 9.0) / 36.0;
    else                         y = overshootDb;
    return std::min (slope * y, 40.0);
}

// Peak amplitude of a sine whose mean square sits `overshootDb` above the threshold.
double amplitudeFor (double thresholdDb, double overshootDb)
{
    return std::sqrt (2.0 * std::pow (10.0, (thresholdDb + overshootDb) / 10.0));
}

void neutral (ProcessorDriver& d)
{
    d.set ("colour", 0.0f);
    d.set ("emphasis", 0.0f);
}
}

TEST (Compressor, SteadyReductionFollowsTheKneeThresholdAndRatio)
{
    const struct { float peak; bool limit; double overshoot; } cases[] = {
        { 28, false, -12 }, { 28, false, -9 }, { 28, false, 0 }, { 28, false, 9 }, { 28, false, 20 },
        { 0, true, 0 }, { 0, true, 9 }, { 100, true, 30 }, { 100, true, 100 }, { 60, false, 4 },
    };

    for (const auto& c : cases)
    {
        ProcessorDriver d;
        neutral (d);
        d.set ("peak", c.peak);
        d.set ("mode", c.limit ? 1.0f : 0.0f);
        d.prepare();

        const double threshold = -2.0 - 0.5 * c.peak;
        const double slope = c.limit ? 0.9 : 0.667;
        d.run (3.0, sine (amplitudeFor (threshold, c.overshoot), 1000.0));

        // The 12 ms detector leaves a small ripple at twice the tone's frequency.
        EXPECT_NEAR (d.grNow(), kneeReduction (c.overshoot, slope), 0.06)
            << "peak " << c.peak << (c.limit ? " Limit" : " Compress") << ", " << c.overshoot << " dB over";
    }
}

TEST (Compressor, AttackFollowsTheTwoStageResponse)
{
    // A signal far over the threshold asks for the 40 dB cap within a sample or two, so the
    // applied reduction follows 0.55 R (1 - e^-t/10ms) + 0.45 R (1 - e^-t/120ms) with R = 40.
    ProcessorDriver d;
    neutral (d);
    d.set ("peak", 100.0f);
    d.set ("mode", 1.0f);
    d.prepare (48000.0, 48);

    double t = 0.0;
    d.run (0.4, sine (3000.0, 997.0), [&] (const juce::AudioBuffer<float>& b, long start) {
        t = (double) (start + b.getNumSamples()) / 48000.0;
        const double expected = 0.55 * 40.0 * (1.0 - std::exp (-t / 0.010)) + 0.45 * 40.0 * (1.0 - std::exp (-t / 0.120));
        if (t >= 0.005)
        {
            ASSERT_NEAR (d.grNow(), expected, 0.5) << "t = " << t;
        }
    });
}

TEST (Compressor, ReleaseRemembersHowLongItHasBeenWorking)
{
    // After a long passage at more than 10 dB the slow half creeps away (7.6 s); after a
    // short burst it falls with little more than 0.6 s.
    auto remainingAfterSilence = [] (double burstSeconds) {
        ProcessorDriver d;
        neutral (d);
        d.set ("peak", 60.0f);
        d.prepare();
        d.run (burstSeconds, sine (0.5, 500.0));
        const float atEnd = d.grNow();
        d.run (2.0, [] (int, long) { return 0.0f; });
        return std::pair { atEnd, d.grNow() };
    };

    const auto [longAtEnd, longLeft] = remainingAfterSilence (30.0);
    const auto [shortAtEnd, shortLeft] = remainingAfterSilence (0.4);

    ASSERT_GT (longAtEnd, 15.0f);
    // Slow half: 0.45 G e^(-2 / 7.6) for the long passage (less the ~0.15 s the detector needs
    // to fall), against 0.45 G e^(-2 / 0.6) after a short burst.
    EXPECT_NEAR (longLeft, 0.45 * longAtEnd * std::exp (-1.85 / 7.6), 0.1 * longLeft);
    EXPECT_LT (shortLeft, 0.45 * shortAtEnd * std::exp (-1.85 / 1.5));
}

TEST (Compressor, StereoLinksByTheLouderChannel)
{
    ProcessorDriver stereo (2), mono (1);
    for (auto* d : { &stereo, &mono })
    {
        neutral (*d);
        d->prepare();
    }

    // Loud in the left channel only: both channels take the same reduction.
    float rightGain = 0.0f;
    stereo.run (2.0, [] (int ch, long i) { return ch == 0 ? (float) (0.5 * std::sin (0.13 * (double) i)) : 0.01f; },
                [&] (const juce::AudioBuffer<float>& b, long) { rightGain = b.getSample (1, b.getNumSamples() - 1) / 0.01f; });
    mono.run (2.0, [] (int, long i) { return (float) (0.5 * std::sin (0.13 * (double) i)); });

    EXPECT_GT (stereo.grNow(), 3.0f);
    EXPECT_NEAR (stereo.grNow(), mono.grNow(), 0.02f);
    EXPECT_NEAR (20.0f * std::log10 (rightGain), -stereo.grNow(), 0.15f);
}

TEST (Compressor, HistoryStrideAndSilentPoints)
{
    const struct { double rate; int stride; } cases[] = {
        { 2000.0, 64 }, { 3200.0, 64 }, { 44100.0, 882 }, { 48000.0, 960 }, { 96000.0, 1920 },
    };

    for (const auto& c : cases)
    {
        ProcessorDriver d;
        d.prepare (c.rate, 100);
        const auto& h = d.processor.history();
        EXPECT_EQ (h.historyStride, c.stride) << c.rate;

        d.run ((double) (7 * c.stride) / c.rate, [] (int, long) { return 0.0f; });
        EXPECT_EQ (h.historyWrite.load(), 7) << c.rate;

        for (int i = 0; i < 7; ++i)
        {
            EXPECT_FLOAT_EQ (h.historyIn[(size_t) i].load(), -120.0f);
            EXPECT_FLOAT_EQ (h.historyOut[(size_t) i].load(), -120.0f);
            EXPECT_FLOAT_EQ (h.historyGr[(size_t) i].load(), 0.0f);
        }
    }
}

TEST (Compressor, HistoryRecordsPeaksInAndOutAndTheLargestReduction)
{
    ProcessorDriver d (1);
    neutral (d);
    d.prepare();
    d.run (3.0, sine (0.5, 1000.0));

    const auto& h = d.processor.history();
    const int last = (h.historyWrite.load() + 399) % 400;
    EXPECT_NEAR (h.historyIn[(size_t) last].load(), 20.0 * std::log10 (0.5), 0.01);
    EXPECT_NEAR (h.historyGr[(size_t) last].load(), d.grNow(), 0.1);
    // Out is the compressed peak (Color 0; the tone stage barely touches 1 kHz).
    EXPECT_NEAR (h.historyOut[(size_t) last].load(), 20.0 * std::log10 (0.5) - d.grNow(), 0.15);
    EXPECT_GT (h.blockCounter.load(), 0u);
}

TEST (Compressor, ShelfFollowsEveryMoveOfEmphasisAndOfTheRate)
{
    // Set every block but designed only when something moved: after each step the shelf is
    // the one a compressor prepared afresh with the same rate and Emphasis has.
    struct Step { double rate; float emphasis; };
    const Step steps[] = { { 48000.0, 0.0f }, { 48000.0, 60.0f }, { 48000.0, 60.0f }, { 96000.0, 60.0f },
                           { 96000.0, 0.0f }, { 44100.0, 0.0f }, { 44100.0, 100.0f } };
    TarnCompressor moved;
    double preparedRate = 0.0;

    for (const auto& step : steps)
    {
        if (step.rate != preparedRate)
            moved.prepare (preparedRate = step.rate);
        moved.setParameters ({ 28.0f, 0.0f, step.emphasis, 25.0f, 100.0f });

        TarnCompressor fresh;
        fresh.prepare (step.rate);
        fresh.setParameters ({ 28.0f, 0.0f, step.emphasis, 25.0f, 100.0f });
        const auto a = moved.shelf(), b = fresh.shelf();
        EXPECT_TRUE (a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2)
            << step.rate << " Hz, Emphasis " << step.emphasis;
    }
}

TEST (Compressor, EmphasisLiftsOnlyWhatTheDetectorHears)
{
    // Emphasis 0 is exactly flat: the shelf's numerator equals its denominator.
    TarnCompressor flat;
    flat.prepare (48000.0);
    flat.setParameters ({ 28.0f, 0.0f, 0.0f, 25.0f, 100.0f });
    const auto s = flat.shelf();
    EXPECT_EQ (s.b0, 1.0f);
    EXPECT_EQ (s.b1, s.a1);
    EXPECT_EQ (s.b2, s.a2);

    // A 12 kHz tone at Emphasis 100 reads as loud as the shelf's gain there says.
    const double fs = 48000.0, f = 12000.0, A = std::pow (10.0, 9.0 / 40.0);
    const double w0 = 2.0 * bxtest::pi * 3000.0 / fs, c = std::cos (w0), alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
    const double sa = std::sqrt (A), a0 = (A + 1) - (A - 1) * c + 2 * sa * alpha;
    const std::complex<double> z = std::polar (1.0, -2.0 * bxtest::pi * f / fs);
    const auto num = A * ((A + 1) + (A - 1) * c + 2 * sa * alpha) - 2 * A * ((A - 1) + (A + 1) * c) * z
                     + A * ((A + 1) + (A - 1) * c - 2 * sa * alpha) * z * z;
    const auto den = a0 + 2 * ((A - 1) - (A + 1) * c) * z + ((A + 1) - (A - 1) * c - 2 * sa * alpha) * z * z;
    const double liftDb = 20.0 * std::log10 (std::abs (num / den));

    for (float emphasis : { 0.0f, 100.0f })
    {
        ProcessorDriver d;
        neutral (d);
        d.set ("emphasis", emphasis);
        d.prepare();
        d.run (3.0, sine (amplitudeFor (-16.0, 0.0), f));
        const double overshoot = emphasis > 0 ? liftDb : 0.0;
        EXPECT_NEAR (d.grNow(), kneeReduction (overshoot, 0.667), 0.1) << "emphasis " << emphasis;
    }
}
