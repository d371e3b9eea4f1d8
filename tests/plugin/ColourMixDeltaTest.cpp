// Colour, tone, Mix and Delta, driven through the processor.
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <complex>

using bxtest::ProcessorDriver;
using bxtest::sine;

namespace
{
// The saturator's static curve for slow signals: (tanh(k (v + b)) - tanh(k b)) / k.
double saturated (double v, double k, double b)
{
    // Subtracting the tanh of the bias makes zero in give zero out. With b = 0 the division by k
    // leaves quiet signals at unit gain; a bias bends the two halves of a wave differently, so the
    // tests compare the whole swing.
    return (std::tanh (k * (v + b)) - std::tanh (k * b)) / k;
}

// Starts inverted, so the first sample sets both ends.
struct Range { float lo = 1e9f, hi = -1e9f; };

Range rangeOfLastSecond (ProcessorDriver& d, double seconds, const std::function<float (int, long)>& fill)
{
    Range r;
    // Drops all but the last second so that the reduction has time to settle: for 3 s at 48 kHz,
    // samples from 96000 on count.
    const long from = (long) ((seconds - 1.0) * d.sampleRate);
    d.run (seconds, fill, [&] (const juce::AudioBuffer<float>& b, long start) {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (start + i >= from)
            {
                r.lo = std::min (r.lo, b.getSample (0, i));
                r.hi = std::max (r.hi, b.getSample (0, i));
            }
    });
    return r;
}
}

TEST (Colour, DriveIsFiveWithoutReductionAndSevenAtTwelveDecibels)
{
    // A slow sine through the saturator keeps its peak-to-peak swing f(A) - f(-A); the DC
    // blocker only removes the offset the bias leaves.
    const double A = 0.25;
    {
        ProcessorDriver d (1);
        d.set ("colour", 100.0f);
        d.set ("peak", 0.0f);     // threshold -2 dB: a 0.25 sine is far below the knee
        d.prepare();
        const auto r = rangeOfLastSecond (d, 3.0, sine (A, 100.0));
        EXPECT_FLOAT_EQ (d.grNow(), 0.0f);
        // With k = 5 the expected swing is (tanh 2.25 - tanh -0.25) / 5 = (0.978 + 0.245) / 5,
        // about 0.245, where the input swings 0.5.
        EXPECT_NEAR (r.hi - r.lo, saturated (A, 5.0, 0.2) - saturated (-A, 5.0, 0.2), 0.01);
    }
    {
        ProcessorDriver d (1);
        d.set ("colour", 100.0f);
        d.set ("peak", 100.0f);   // threshold -52 dB: far over 12 dB of reduction
        d.prepare();
        const double amp = 0.9;
        const auto r = rangeOfLastSecond (d, 3.0, sine (amp, 100.0));
        ASSERT_GT (d.grNow(), 12.0f);
        // The saturator works on the signal after gain reduction, so its peak is scaled down
        // first: 12 dB would bring 0.9 to 0.226. The quotient below then compares swings with a
        // relative tolerance of 3 %.
        const double v = amp * std::pow (10.0, -d.grNow() / 20.0);
        EXPECT_NEAR ((r.hi - r.lo) / (saturated (v, 7.0, 0.2) - saturated (-v, 7.0, 0.2)), 1.0, 0.03);
    }
}

TEST (Colour, HugeInputsNeverTurnIntoNaN)
{
    ProcessorDriver d;
    d.set ("colour", 100.0f);
    d.prepare();
    bool finite = true;
    d.run (0.5, [] (int, long i) { return (i % 2 ? 1.0e6f : -1.0e6f); }, [&] (const juce::AudioBuffer<float>& b, long) {
        for (int i = 0; i < b.getNumSamples(); ++i)
            finite = finite && std::isfinite (b.getSample (0, i)) && std::isfinite (b.getSample (1, i));
    });
    EXPECT_TRUE (finite);
}

TEST (Tone, DarkensTheHighsAsTheReductionReachesTwelveDecibels)
{
    // Color 0: at 12 dB or more the output is 0.7 s + 0.3 lowpass(s), a one-pole at 6 kHz.
    const double fs = 48000.0, f = 10000.0;
    const double c = std::exp (-2.0 * bxtest::pi * 6000.0 / fs);
    // Stands for a delay of one sample at f. With c = 0.456 the expected ratio comes to about 0.85
    // at 10 kHz.
    const std::complex<double> z = std::polar (1.0, -2.0 * bxtest::pi * f / fs);
    const double expectedRatio = std::abs (0.7 + 0.3 * (1.0 - c) / (1.0 - c * z));

    ProcessorDriver d (1);
    d.set ("colour", 0.0f);
    d.set ("peak", 100.0f);
    d.prepare();
    const auto r = rangeOfLastSecond (d, 3.0, sine (0.9, f));
    ASSERT_GT (d.grNow(), 12.0f);
    const double compressedPeak = 0.9 * std::pow (10.0, -d.grNow() / 20.0);
    // At 48 kHz a 10 kHz sine falls on 24 phases 15 degrees apart, so the highest sample lies
    // within 7.5 degrees of the true peak and reads at most 0.9 % low, inside the tolerance.
    EXPECT_NEAR ((r.hi - r.lo) / 2.0 / compressedPeak, expectedRatio, 0.01);
    EXPECT_LT (expectedRatio, 0.9);   // the check is meaningful: the highs do drop
}

TEST (Mix, ZeroGivesTheInputExactlyAndASilentDelta)
{
    for (bool delta : { false, true })
    {
        ProcessorDriver d;
        d.set ("mix", 0.0f);
        d.set ("inGain", 6.0f);
        d.set ("delta", delta ? 1.0f : 0.0f);
        d.set ("peak", 100.0f);
        d.prepare();
        const float gain = std::pow (10.0f, 0.05f * 6.0f);
        float worst = 0.0f;

        d.run (1.0, sine (0.3, 440.0), [&] (const juce::AudioBuffer<float>& b, long start) {
            if (start < 4800)
                return;   // past the 30 ms ramp from 100 % to 0 %
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                {
                    // The expected dry signal includes the input gain, +6 dB or a factor of 1.995,
                    // which stays in force with Mix at 0.
                    const float in = gain * (float) (0.3 * std::sin (2.0 * bxtest::pi * 440.0 * (double) (start + i) / 48000.0));
                    worst = std::max (worst, std::abs (b.getSample (ch, i) - (delta ? 0.0f : in)));
                }
        });

        EXPECT_GT (d.grNow(), 10.0f);   // the compressor still runs
        EXPECT_LT (worst, 1e-6f) << (delta ? "delta" : "output");
    }
}

TEST (Mix, ChangesRampLinearlyOver30Milliseconds)
{
    // With Color 0 and a steady reduction, out = x (1 - M) + g x M, so M can be read back.
    ProcessorDriver d (1);
    d.set ("colour", 0.0f);
    d.set ("peak", 100.0f);
    d.prepare (48000.0, 480);
    // A constant input held for 3 s lets the reduction settle, so that g is one number and a later
    // change in the output comes from Mix.
    d.run (3.0, [] (int, long) { return 0.5f; });
    const float g = std::pow (10.0f, -d.grNow() / 20.0f);

    d.set ("mix", 0.0f);
    std::vector<float> mix;
    d.run (0.05, [] (int, long) { return 0.5f; }, [&] (const juce::AudioBuffer<float>& b, long) {
        for (int i = 0; i < b.getNumSamples(); ++i)
            mix.push_back ((0.5f - b.getSample (0, i)) / (0.5f - 0.5f * g));
    });

    const int rampLength = 1440;   // floor (0.03 * 48000)
    // Index i has taken i + 1 steps of the ramp: 359 gives 1 - 360 / 1440 = 0.75, 719 gives 0.5
    // and 1079 gives 0.25. Index 1440 is the first past the end.
    for (int i : { 0, 359, 719, 1079 })
        EXPECT_NEAR (mix[(size_t) i], 1.0f - (float) (i + 1) / rampLength, 2e-3f) << i;
    EXPECT_NEAR (mix[(size_t) rampLength], 0.0f, 1e-4f);
}

TEST (Delta, IsWhatComesInMinusWhatGoesOut)
{
    ProcessorDriver plain, delta;
    for (auto* d : { &plain, &delta })
    {
        d->set ("peak", 80.0f);
        d->prepare();
    }
    // The only setting that differs between the two, so the plain run's output shows what the
    // delta run takes away from the input.
    delta.set ("delta", 1.0f);

    std::vector<float> out, diff;
    auto input = sine (0.5, 300.0);
    plain.run (1.0, input, [&] (const juce::AudioBuffer<float>& b, long) {
        for (int i = 0; i < b.getNumSamples(); ++i) out.push_back (b.getSample (0, i));
    });
    delta.run (1.0, input, [&] (const juce::AudioBuffer<float>& b, long) {
        for (int i = 0; i < b.getNumSamples(); ++i) diff.push_back (b.getSample (0, i));
    });

    float worst = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max (worst, std::abs (diff[i] - (input (0, (long) i) - out[i])));
    EXPECT_LT (worst, 1e-6f);
    EXPECT_FLOAT_EQ (delta.processor.outputReplacedFlag().load(), 1.0f);
    EXPECT_FLOAT_EQ (plain.processor.outputReplacedFlag().load(), 0.0f);
}

TEST (Delta, WithoutReductionOrColourIsSilence)
{
    ProcessorDriver d;
    d.set ("delta", 1.0f);
    d.set ("colour", 0.0f);
    d.set ("peak", 0.0f);
    d.prepare();
    float loudest = 0.0f;
    d.run (1.0, sine (0.05, 300.0), [&] (const juce::AudioBuffer<float>& b, long) {
        loudest = std::max (loudest, b.getMagnitude (0, b.getNumSamples()));
    });
    // Compared without tolerance: below the knee and with Color at 0 the output has to match the
    // input bit for bit. At 0.05 the sine peaks at -26 dB.
    EXPECT_EQ (loudest, 0.0f);
}
