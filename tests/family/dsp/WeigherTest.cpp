// The K-weighting loudness weighers of the gain match.
#include "family/dsp/Weigher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
constexpr double pi = 3.14159265358979323846;
}

TEST (Weigher, PairedPassEqualsTwoSeparateMeasurements)
{
    // The paired pass packs channels into vector lanes; each lane must do the scalar arithmetic.
    for (int channels : { 1, 2 })
    {
        juce::AudioBuffer<float> a (channels, 700), b (channels, 700);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 700; ++i)
            {
                a.setSample (ch, i, (float) std::sin (0.01 * i * (ch + 1)) * 0.8f);
                b.setSample (ch, i, (float) std::sin (0.37 * i + ch) * 0.3f);
            }

        family::Weigher aloneA, aloneB, pairedA, pairedB;
        family::Weigher::Sums sumsA, sumsB;
        double separate[2] {}, paired[2] {};

        // Two blocks, the second measured in two spans as the dry ring's wrap would cut it.
        for (int block = 0; block < 2; ++block)
        {
            separate[0] = aloneA.power (a, 44100.0);
            separate[1] = aloneB.power (b, 44100.0);
            sumsA = {};
            sumsB = {};
            const int cut = block == 0 ? 700 : 123;
            for (auto [from, to] : { std::pair { 0, cut }, std::pair { cut, 700 } })
            {
                if (from == to)
                    continue;
                const float* xa[2] = { a.getReadPointer (0) + from, a.getReadPointer (channels - 1) + from };
                const float* xb[2] = { b.getReadPointer (0) + from, b.getReadPointer (channels - 1) + from };
                family::Weigher::accumulatePair (pairedA, xa, sumsA, pairedB, xb, sumsB, channels, to - from, 44100.0);
            }
            paired[0] = pairedA.finish (sumsA, channels, 700);
            paired[1] = pairedB.finish (sumsB, channels, 700);

            EXPECT_GT (separate[0], 0.01);
            EXPECT_EQ (paired[0], separate[0]) << channels << " channels, block " << block;
            EXPECT_EQ (paired[1], separate[1]) << channels << " channels, block " << block;
        }
    }
}

TEST (Weigher, PowerMatchesTheTwoStagesComputedIndependently)
{
    // BS.1770's two stages from their published constants, run in long double as a direct form
    // I; the weigher's double-precision transposed form (fused or not) must agree to 1e-11 (its
    // coefficients rounded to double move a 38 Hz high-pass's power by about 2e-12; a design
    // frequency off by a millionth of a hertz moves it by 2e-8).
    struct Coefficients { long double b0, b1, b2, a1, a2; };
    const auto shelf = [] (double fs) {
        const long double w0 = 10568.157151291465L / fs, c = std::cos (w0), alpha = std::sin (w0) / 1.41435048L;
        const long double A = 1.258914095721333L, s = 2.2440268231207336L * alpha, a0 = (A + 1) - (A - 1) * c + s;
        return Coefficients { A * ((A + 1) + (A - 1) * c + s) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
                              A * ((A + 1) + (A - 1) * c - s) / a0, 2 * ((A - 1) - (A + 1) * c) / a0, ((A + 1) - (A - 1) * c - s) / a0 };
    };
    const auto highPass = [] (double fs) {
        const long double w0 = 239.61222478638788L / fs, c = std::cos (w0), alpha = std::sin (w0) / 1.00065408L, a0 = 1 + alpha;
        return Coefficients { (1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0 };
    };

    for (double fs : { 44100.0, 96000.0 })
        for (int channels : { 1, 2 })
        {
            juce::AudioBuffer<float> buffer (channels, 3000);
            juce::Random random (7);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 3000; ++i)
                    buffer.setSample (ch, i, (float) std::sin (2.0 * pi * 60.0 * (ch + 1) * i / fs) * 0.5f + random.nextFloat() * 0.2f - 0.1f);

            long double expected = 0;
            for (int ch = 0; ch < channels; ++ch)
            {
                long double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
                const auto f = shelf (fs), g = highPass (fs);
                for (int i = 0; i < 3000; ++i)
                {
                    const long double x = buffer.getSample (ch, i);
                    const long double y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
                    const long double z = g.b0 * y + g.b1 * y1 + g.b2 * y2 - g.a1 * z1 - g.a2 * z2;
                    x2 = x1; x1 = x; y2 = y1; y1 = y; z2 = z1; z1 = z;
                    expected += z * z;
                }
            }
            expected /= 3000.0L * channels;

            family::Weigher weigher;
            const double measured = weigher.power (buffer, fs);
            EXPECT_NEAR (measured / (double) expected, 1.0, 1e-11) << fs << " Hz, " << channels << " channels";
        }
}
