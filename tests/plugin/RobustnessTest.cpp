// Bad audio from the host: NaN and Inf samples, and blocks longer than announced.
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

using bxtest::ProcessorDriver;

namespace
{
bool finite (const juce::AudioBuffer<float>& b, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

float tone (long i)  { return 0.7f * (float) std::sin (0.043 * (double) i); }
}

TEST (Robustness, NonFiniteSamplesDoNotPoisonTheEngine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct { float bad; bool nonFinite; } poison[] = { { nan, true }, { inf, true }, { -inf, true }, { 3.0e38f, false } };

    for (const auto& p : poison)
        for (float colour : { 0.0f, 100.0f })
        {
            SCOPED_TRACE (juce::String (p.bad) + " colour " + juce::String (colour));
            ProcessorDriver d (2, 2), reference (2, 2);
            for (auto* r : { &d, &reference })
            {
                r->set ("colour", colour);
                r->set ("gainMatch", 1.0f);
                r->set ("scFilter", 200.0f);
                r->prepare (48000.0, 256);
                r->run (0.5, [] (int ch, long i) { return ch < 2 ? tone (i) : 0.0f; });
            }

            // One block with a bad sample in every channel, main and sidechain.
            auto bad = [&p] (int ch, long i) { return i == 100 ? p.bad : (ch < 2 ? tone (i) : 0.0f); };
            d.run (256.0 / 48000.0, bad);
            reference.run (256.0 / 48000.0, [] (int ch, long i) { return ch < 2 ? tone (i) : 0.0f; });

            bool allFinite = true;
            for (auto* r : { &d, &reference })
                r->run (3.0, [] (int ch, long i) { return ch < 2 ? tone (i) : 0.0f; },
                        [&] (const juce::AudioBuffer<float>& b, long) { allFinite = allFinite && finite (b, 2); });

            EXPECT_TRUE (allFinite);
            EXPECT_TRUE (std::isfinite (d.grNow()));
            EXPECT_TRUE (std::isfinite (d.processor.ioStage().matchDb.load()));

            // After NaN or Inf, the compressor and gain match work as if nothing had happened.
            if (p.nonFinite)
            {
                EXPECT_NEAR (d.grNow(), reference.grNow(), 0.05f);
                EXPECT_NEAR (d.processor.ioStage().matchDb.load(), reference.processor.ioStage().matchDb.load(), 0.3f);
            }
        }
}

TEST (Robustness, OversizedBlocksMatchTheSameAudioInPreparedSizes)
{
    // A host that sends more than it announced gets every sample treated alike: the result is
    // bit-identical to the same audio sent in blocks of the prepared capacity.
    const struct { int announced, sent, piece; } cases[] = {
        { 512, 10000, 4096 },        // capacity is max (announced, 4096)
        { 70000, 70000, 65536 },     // and never more than the bypass rings hold
    };

    for (const auto& c : cases)
    {
        ProcessorDriver whole (2, 2), pieces (2, 2);
        for (auto* d : { &whole, &pieces })
        {
            d->set ("delta", 1.0f);
            d->set ("scFilter", 150.0f);
            d->set ("gainMatch", 1.0f);
            d->set ("inGain", 3.0f);
            d->prepare (48000.0, c.announced);
        }

        auto fill = [] (juce::AudioBuffer<float>& b) {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    b.setSample (ch, i, ch < 2 ? tone (i) : 0.9f * (float) std::sin (0.011 * i));
        };

        juce::AudioBuffer<float> a (4, c.sent), b (4, c.sent);
        fill (a);
        fill (b);
        whole.process (a);

        for (int start = 0; start < c.sent; start += c.piece)
        {
            juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 4, start, std::min (c.piece, c.sent - start));
            pieces.process (view);
        }

        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.sent; ++i)
                mismatches += a.getSample (ch, i) != b.getSample (ch, i);

        EXPECT_EQ (mismatches, 0) << c.sent;
        EXPECT_TRUE (whole.processor.sidechainStage().sidechainActive.load());
    }
}

TEST (Robustness, EmptyBlocksAndMissingChannelsStillCountAndPublish)
{
    ProcessorDriver d;
    d.prepare();
    const auto before = d.processor.history().blockCounter.load();

    juce::AudioBuffer<float> empty (2, 0);
    d.process (empty);
    EXPECT_EQ (d.processor.history().blockCounter.load(), before + 1);

    // A host buffer with fewer channels than the layout: nothing is read past it.
    juce::AudioBuffer<float> one (1, 64);
    one.clear();
    d.process (one);
    EXPECT_EQ (d.processor.history().blockCounter.load(), before + 2);
    EXPECT_TRUE (finite (one, 1));
}
