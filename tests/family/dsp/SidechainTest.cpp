// The sidechain rules, driven through the processor with a sidechain bus.
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <complex>

using bxtest::ProcessorDriver;

namespace
{
constexpr float quiet = 0.02f;   // main signal far below the threshold

float mainTone (long i)  { return quiet * (float) std::sin (0.05 * (double) i); }
float loudTone (long i)  { return 0.8f * (float) std::sin (0.031 * (double) i); }
}

TEST (Sidechain, SilentUntilItFirstCarriesSoundThenLeadsUntilPrepared)
{
    ProcessorDriver d (2, 2);
    d.prepare();
    auto& sc = d.processor.sidechainStage();

    // A loud main signal with a silent sidechain: the compressor listens to itself.
    d.run (1.0, [] (int ch, long i) { return ch < 2 ? loudTone (i) : 0.0f; });
    EXPECT_FALSE (sc.sidechainActive.load());
    const float ownReduction = d.grNow();
    EXPECT_GT (ownReduction, 3.0f);

    // The sidechain sounds once, then goes silent: from then on it leads, so nothing is reduced.
    d.run (0.1, [] (int ch, long i) { return ch < 2 ? loudTone (i) : 0.001f; });
    EXPECT_TRUE (sc.sidechainSeen);
    d.run (3.0, [] (int ch, long i) { return ch < 2 ? loudTone (i) : 0.0f; });
    EXPECT_TRUE (sc.sidechainActive.load());
    EXPECT_LT (d.grNow(), 0.1f * ownReduction);   // only the release tail is left

    d.prepare();
    EXPECT_FALSE (sc.sidechainSeen);
}

TEST (Sidechain, DrivesTheDetectorWhateverTheMainLevel)
{
    float reductions[2];
    for (int k = 0; k < 2; ++k)
    {
        ProcessorDriver d (2, 2);
        d.prepare();
        const float mainLevel = k == 0 ? quiet : 0.9f;
        d.run (2.0, [mainLevel] (int ch, long i) { return ch < 2 ? mainLevel * (float) std::sin (0.05 * (double) i) : loudTone (i); });
        reductions[k] = d.grNow();
    }
    EXPECT_GT (reductions[0], 3.0f);
    EXPECT_NEAR (reductions[0], reductions[1], 0.01f);
}

TEST (Sidechain, MonoSidechainFeedsBothDetectorChannels)
{
    ProcessorDriver mono (2, 1), stereo (2, 2);
    for (auto* d : { &mono, &stereo })
    {
        d->prepare();
        d->run (2.0, [] (int ch, long i) { return ch < 2 ? mainTone (i) : loudTone (i); });
    }
    EXPECT_GT (mono.grNow(), 3.0f);
    EXPECT_NEAR (mono.grNow(), stereo.grNow(), 1e-4f);
}

TEST (Sidechain, InputGainScalesTheSidechainToo)
{
    // +6 dB of In moves the sidechain 6 dB further over the threshold: a steady reduction grows
    // by slope * 6 dB above the knee.
    float reductions[2];
    for (int k = 0; k < 2; ++k)
    {
        ProcessorDriver d (2, 2);
        d.set ("inGain", k == 0 ? 0.0f : 6.0f);
        d.prepare();
        d.run (3.0, [] (int ch, long i) { return ch < 2 ? mainTone (i) : loudTone (i); });
        reductions[k] = d.grNow();
    }
    EXPECT_NEAR (reductions[1] - reductions[0], 0.667f * 6.0f, 0.1f);
}

TEST (Sidechain, ListenPlaysTheFilteredSidechainAndOverridesDelta)
{
    // HP at 21 Hz or below is no filter: listen plays the sidechain times In exactly.
    for (float hz : { 20.0f, 21.0f })
    {
        ProcessorDriver d (2, 1);
        d.set ("scListen", 1.0f);
        d.set ("delta", 1.0f);
        d.set ("scFilter", hz);
        d.set ("inGain", -6.0f);
        d.prepare();
        const float gIn = std::pow (10.0f, 0.05f * -6.0f);
        float worst = 0.0f;

        d.run (0.5, [] (int ch, long i) { return ch < 2 ? mainTone (i) : loudTone (i); },
               [&] (const juce::AudioBuffer<float>& b, long start) {
                   for (int ch = 0; ch < 2; ++ch)
                       for (int i = 0; i < b.getNumSamples(); ++i)
                           worst = std::max (worst, std::abs (b.getSample (ch, i) - gIn * loudTone (start + i)));
               });

        EXPECT_LT (worst, 1e-6f) << hz;
        EXPECT_FLOAT_EQ (d.processor.outputReplacedFlag().load(), 1.0f);
    }
}

TEST (Sidechain, HighPassCutsTheLowsAndStopsAtOneKilohertz)
{
    // A 50 Hz sidechain heard through HP at 1000 Hz (and at 5000, which is limited to 1000):
    // a 2nd-order high-pass an octave and more below its corner takes about 12 dB per octave.
    const double fs = 48000.0, f = 50.0;
    auto listenedPeak = [&] (float hz) {
        ProcessorDriver d (1, 1);
        d.set ("scListen", 1.0f);
        d.set ("scFilter", hz);
        d.prepare();
        float peak = 0.0f;
        d.run (1.0, [&] (int ch, long i) { return ch == 0 ? mainTone (i) : (float) std::sin (2 * bxtest::pi * f * (double) i / fs); },
               [&] (const juce::AudioBuffer<float>& b, long start) {
                   if (start > 24000) peak = std::max (peak, b.getMagnitude (0, 0, b.getNumSamples()));
               });
        return peak;
    };

    // |H| of the cookbook high-pass (Q = 1/sqrt 2) at 1 kHz, evaluated at 50 Hz.
    const double w0 = 2 * bxtest::pi * 1000.0 / fs, alpha = std::sin (w0) / std::sqrt (2.0), c = std::cos (w0);
    const std::complex<double> z = std::polar (1.0, -2 * bxtest::pi * f / fs);
    const auto h = ((1 + c) / 2 * (1.0 - 2.0 * z + z * z)) / ((1 + alpha) - 2 * c * z + (1 - alpha) * z * z);

    EXPECT_NEAR (listenedPeak (1000.0f), std::abs (h), 0.02 * std::abs (h));
    EXPECT_FLOAT_EQ (listenedPeak (5000.0f), listenedPeak (1000.0f));
    EXPECT_LT (std::abs (h), 0.01);
}

TEST (Sidechain, ListenWithoutAUsableSidechainChangesNothing)
{
    ProcessorDriver d (2, 0);
    d.set ("scListen", 1.0f);
    d.prepare();
    d.run (0.2, [] (int, long i) { return mainTone (i); });
    EXPECT_FALSE (d.processor.sidechainStage().sidechainActive.load());
    EXPECT_FLOAT_EQ (d.processor.outputReplacedFlag().load(), 0.0f);
}
