// The engine's element-wise maths against the C library over the ranges the engine uses.
#include "plugin/engine/TwoStageRelease.h"
#include "plugin/engine/VectorMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (VectorMaths, AgreesWithTheScalarFunctionsToAFewUlps)
{
    using Vector = void (*) (const double*, double*, int);
    using Scalar = double (*) (double);
    const struct { const char* name; Vector vector; Scalar scalar; double from, to; bool geometric; } cases[] = {
        // The saturator's e^-2|u| down to where it underflows, and its log of (1 + e1) / (1 + e2).
        { "exp", vecmath::exp, [] (double x) { return std::exp (x); }, -745.0, 0.0, false },
        { "log", vecmath::log, [] (double x) { return std::log (x); }, 0.5, 2.0, false },
        // tanh of b k (0 to 1.4) and of the midpoints of nearly equal arguments.
        { "tanh", vecmath::tanh, [] (double x) { return std::tanh (x); }, -40.0, 40.0, false },
        // The gain 10^(-G/20) for 0 to 40 dB (and a margin), and the detector's level.
        { "exp10", vecmath::exp10, [] (double x) { return std::pow (10.0, x); }, -2.5, 0.5, false },
        { "log10", vecmath::log10, [] (double x) { return std::log10 (x); }, 1e-12, 1e12, true },
    };

    constexpr int n = 1 << 20;
    std::vector<double> x (n), y (n);

    for (const auto& c : cases)
    {
        for (int i = 0; i < n; ++i)
        {
            const double f = (double) i / (n - 1);
            x[(size_t) i] = c.geometric ? c.from * std::pow (c.to / c.from, f) : c.from + (c.to - c.from) * f;
        }

        // An odd count, so that the last element goes through the padded path.
        c.vector (x.data(), y.data(), n - 1);

        double worstUlps = 0.0;
        for (int i = 0; i < n - 1; ++i)
        {
            const double expected = c.scalar (x[(size_t) i]);
            const double ulp = std::max (std::abs (expected), std::numeric_limits<double>::min()) * std::numeric_limits<double>::epsilon();
            worstUlps = std::max (worstUlps, std::abs (y[(size_t) i] - expected) / ulp);
        }

        EXPECT_LE (worstUlps, 4.0) << c.name;
    }
}

TEST (VectorMaths, ShiftedExpAgreesWithExpToAFewUlpsAndReportsFarPairs)
{
    // The saturator's exponents -2|u| from 0 down to where e^x underflows, each shifted from a
    // neighbour up to 1/64 away (and, for every eighth, up to 1/16 away: too far for the series).
    constexpr int n = 1 << 20;
    std::vector<double> x (n), a (n), expA (n), y (n);
    int farExpected = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto at = (size_t) i;
        x[at] = -700.0 * (double) i / (n - 1);
        const double step = (i % 8 == 7 ? 1.0 / 16.0 : vecmath::shiftLimit) * std::sin (0.37 * i);
        a[at] = std::min (x[at] + step, 0.0);
        expA[at] = std::exp (a[at]);
        farExpected += i < n - 1 && ! (std::abs (x[at] - a[at]) <= vecmath::shiftLimit) ? 1 : 0;
    }

    // An odd count, so that the last element goes through the vector loop's tail.
    EXPECT_EQ (vecmath::shiftedExp (x.data(), a.data(), expA.data(), y.data(), n - 1), farExpected);
    EXPECT_GT (farExpected, n / 20);

    double worstUlps = 0.0;
    for (int i = 0; i < n - 1; ++i)
    {
        const auto at = (size_t) i;
        if (std::abs (x[at] - a[at]) > vecmath::shiftLimit)
            continue;

        const double expected = std::exp (x[at]);
        const double ulp = std::max (expected, std::numeric_limits<double>::min()) * std::numeric_limits<double>::epsilon();
        worstUlps = std::max (worstUlps, std::abs (y[at] - expected) / ulp);
    }

    EXPECT_LE (worstUlps, 4.0);
}

TEST (VectorMaths, ReleaseCubicRoundsLikeExpForEveryReachableArgument)
{
    // -1 / (fs T) for release times of 0.6 to 7.6 s at sample rates of 22.05 to 768 kHz.
    const float from = -1.0f / (22050.0f * 0.6f), to = -1.0f / (768000.0f * 7.6f);
    long mismatches = 0, count = 0;

    for (float x = from; x <= to; x = std::nextafter (x, 0.0f), ++count)
        mismatches += TwoStageRelease::expOfSmall (x) != std::exp (x);

    EXPECT_GT (count, 70000000);
    EXPECT_EQ (mismatches, 0);
}
