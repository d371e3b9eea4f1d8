#pragma once

#include <cmath>

namespace family
{
    // One biquad section, transposed direct form II with a0 divided out:
    //   y = b0 x + s1;  s1 = b1 x - a1 y + s2;  s2 = b2 x - a2 y.
    // Designed in double precision (below) and run in the sample type T.
    template <typename T>
    struct Biquad
    {
        T b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

        struct State
        {
            T s1 = 0, s2 = 0;
        };

        T process (T x, State& s) const noexcept
        {
            const T y = b0 * x + s.s1;
            s.s1 = b1 * x - a1 * y + s.s2;
            s.s2 = b2 * x - a2 * y;
            return y;
        }

        template <typename U>
        Biquad<U> as() const noexcept
        {
            return { (U) b0, (U) b1, (U) b2, (U) a1, (U) a2 };
        }
    };

    // Designs from the Audio EQ Cookbook, from the frequencies a reader knows.
    namespace biquad
    {
        constexpr double twoPi = 6.283185307179586;

        // High shelf at `hz` with quality q and amplitude A = 10^(gainDb / 40).
        inline Biquad<double> highShelf (double sampleRate, double hz, double q, double A) noexcept
        {
            const double w0 = twoPi * hz / sampleRate;
            const double c = std::cos (w0);
            const double alpha = std::sin (w0) / (2.0 * q);
            const double twoSqrtAAlpha = 2 * std::sqrt (A) * alpha;
            const double a0 = (A + 1) - (A - 1) * c + twoSqrtAAlpha;
            return { A * ((A + 1) + (A - 1) * c + twoSqrtAAlpha) / a0,
                     -2 * A * ((A - 1) + (A + 1) * c) / a0,
                     A * ((A + 1) + (A - 1) * c - twoSqrtAAlpha) / a0,
                     2 * ((A - 1) - (A + 1) * c) / a0,
                     ((A + 1) - (A - 1) * c - twoSqrtAAlpha) / a0 };
        }

        inline Biquad<double> highPass (double sampleRate, double hz, double q) noexcept
        {
            const double w0 = twoPi * hz / sampleRate;
            const double c = std::cos (w0);
            const double alpha = std::sin (w0) / (2.0 * q);
            const double a0 = 1.0 + alpha;
            const double b0 = (1.0 + c) / 2.0 / a0;
            return { b0, -(1.0 + c) / a0, b0, -2.0 * c / a0, (1.0 - alpha) / a0 };
        }

        // A Butterworth section's quality.
        constexpr double butterworthQ = 0.7071067811865476;
    }
}
