#include "SaturatorPasses.h"
#include "VectorMaths.h"

#include "family/dsp/CpuFeatures.h"
#include <cmath>

namespace
{
    // Pairs of arguments closer than this are nearly equal: their difference quotient is
    // replaced by tanh of their midpoint.
    constexpr double nearlyEqual = 0.00001;

    // The loops are plain element-wise code: the compiler vectorises them to the width of the
    // function they are inlined into.
    [[gnu::always_inline]] inline bool shapeIn (const DoubleLanes* __restrict path, double target, bool* __restrict active,
                                                double* __restrict k, double* __restrict bias, double* __restrict offset,
                                                int n) noexcept
    {
        const bool aimed = target >= 0.0001;
        int count = 0;

        for (int i = 0; i < n; ++i)
        {
            const double colour = path[i][0], drive = path[i][1];
            const double driveNow = 1.0 + 4.0 * colour + 2.0 * drive * colour;
            const double biasNow = (double) 0.2f * colour;
            active[i] = aimed || colour >= 0.0001;
            count += active[i] ? 1 : 0;
            k[i] = driveNow;
            bias[i] = biasNow;
            offset[i] = -2.0 * (biasNow * driveNow);
        }

        return count > 0;
    }

    // u = k (v + b) and u_p = k (v_p + b) for v = inputs[i + 1], v_p = inputs[i], and the
    // exponents -2|u|, -2|u_p| for the exponentials that follow.
    [[gnu::always_inline]] inline void argumentsIn (const double* __restrict k, const double* __restrict bias,
                                                    const double* __restrict inputs, double* __restrict u,
                                                    double* __restrict uPrev, double* __restrict exponent,
                                                    double* __restrict exponentPrev, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            u[i] = k[i] * (inputs[i + 1] + bias[i]);
            uPrev[i] = k[i] * (inputs[i] + bias[i]);
            exponent[i] = -2.0 * std::abs (u[i]);
            exponentPrev[i] = -2.0 * std::abs (uPrev[i]);
        }
    }

    // From e = e^-2|u| and e_p = e^-2|u_p| (in place) and e_o = e^-2bk: the ratio
    // (1 + e) / (1 + e_p), whose logarithm the quotient needs, into e, and
    // 1 / ((u - u_p) k (1 + e_o)) into e_p. Both come from one division,
    // 1 / ((1 + e_p)(u - u_p) k (1 + e_o)), which also spares the offset's own. For nearly
    // equal pairs, whose quotient the caller replaces, (u - u_p) k counts as 1 so that nothing
    // overflows.
    [[gnu::always_inline]] inline void ratiosIn (const double* __restrict k, const double* __restrict offsetExp,
                                                 const double* __restrict u, const double* __restrict uPrev,
                                                 double* __restrict e, double* __restrict ePrev, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const double du = u[i] - uPrev[i];
            // A select written as arithmetic, so that the loop has no branch and vectorises:
            // 1 * x + 0 and 0 * x + 1 are exact for any finite x.
            const double kept = std::abs (du) > nearlyEqual ? 1.0 : 0.0;
            const double scaled = (kept * (du * k[i]) + (1.0 - kept)) * (1.0 + offsetExp[i]);
            const double below = 1.0 + ePrev[i];
            const double r = 1.0 / (below * scaled);
            e[i] = (1.0 + e[i]) * scaled * r;
            ePrev[i] = below * r;
        }
    }

    // y = (|u| - |u_p| + logRatio - tanh (b k) (u - u_p)) / ((u - u_p) k), as
    // ((|u| - |u_p| + logRatio)(1 + e_o) - (1 - e_o)(u - u_p)) times the reciprocal from
    // ratios(). Returns whether any pair was nearly equal.
    [[gnu::always_inline]] inline bool quotientsIn (const double* __restrict u, const double* __restrict uPrev,
                                                    const double* __restrict logRatio, const double* __restrict offsetExp,
                                                    const double* __restrict reciprocal, double* __restrict y, int n) noexcept
    {
        int near = 0;

        for (int i = 0; i < n; ++i)
        {
            const double du = u[i] - uPrev[i];
            const double difference = std::abs (u[i]) - std::abs (uPrev[i]) + logRatio[i];
            y[i] = (difference * (1.0 + offsetExp[i]) - (1.0 - offsetExp[i]) * du) * reciprocal[i];
            near += std::abs (du) > nearlyEqual ? 0 : 1;
        }

        return near > 0;
    }

   #if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
    #define BX_WIDE __attribute__ ((target ("avx2")))
   #else
    #define BX_WIDE
   #endif

    const bool hasAvx2 = family::hasAvx2();

    BX_WIDE bool shapeAvx (const DoubleLanes* path, double target, bool* active, double* k, double* bias, double* offset,
                           int n) noexcept
    {
        return shapeIn (path, target, active, k, bias, offset, n);
    }

    BX_WIDE void argumentsAvx (const double* k, const double* bias, const double* inputs, double* u, double* uPrev,
                               double* exponent, double* exponentPrev, int n) noexcept
    {
        argumentsIn (k, bias, inputs, u, uPrev, exponent, exponentPrev, n);
    }

    BX_WIDE void ratiosAvx (const double* k, const double* offsetExp, const double* u, const double* uPrev, double* e,
                            double* ePrev, int n) noexcept
    {
        ratiosIn (k, offsetExp, u, uPrev, e, ePrev, n);
    }

    BX_WIDE bool quotientsAvx (const double* u, const double* uPrev, const double* logRatio, const double* offsetExp,
                               const double* reciprocal, double* y, int n) noexcept
    {
        return quotientsIn (u, uPrev, logRatio, offsetExp, reciprocal, y, n);
    }

    void arguments (const double* k, const double* bias, const double* inputs, double* u, double* uPrev, double* exponent,
                    double* exponentPrev, int n) noexcept
    {
        if (hasAvx2)
            argumentsAvx (k, bias, inputs, u, uPrev, exponent, exponentPrev, n);
        else
            argumentsIn (k, bias, inputs, u, uPrev, exponent, exponentPrev, n);
    }

    void ratios (const double* k, const double* offsetExp, const double* u, const double* uPrev, double* e, double* ePrev,
                 int n) noexcept
    {
        if (hasAvx2)
            ratiosAvx (k, offsetExp, u, uPrev, e, ePrev, n);
        else
            ratiosIn (k, offsetExp, u, uPrev, e, ePrev, n);
    }

    bool quotients (const double* u, const double* uPrev, const double* logRatio, const double* offsetExp,
                    const double* reciprocal, double* y, int n) noexcept
    {
        return hasAvx2 ? quotientsAvx (u, uPrev, logRatio, offsetExp, reciprocal, y, n)
                       : quotientsIn (u, uPrev, logRatio, offsetExp, reciprocal, y, n);
    }
}

namespace saturator
{
bool shapeFromPath (const DoubleLanes* path, double target, SaturatorShape& shape, int n) noexcept
{
    return hasAvx2 ? shapeAvx (path, target, shape.active, shape.k, shape.bias, shape.offset, n)
                   : shapeIn (path, target, shape.active, shape.k, shape.bias, shape.offset, n);
}

void saturateInPasses (const double* k, const double* bias, const double* offsetExp, const float* gain, const float* in,
                       ChannelCarry& carry, double* y, int n, Scratch& s) noexcept
{
    s.inputs[0] = carry.input;

    for (int i = 0; i < n; ++i)
        s.inputs[i + 1] = (double) (gain[i] * in[i]);

    // e^-2|u| of each sample into e[1..n], e[0] the previous sample's. u_p differs from the
    // previous sample's u only by the smoothers' step in k and b, so e^-2|u_p| comes from
    // that sample's exponential and a short series; the rare pairs too far apart for the
    // series get their own exponential.
    double* e = s.work;
    double* ePrev = s.work + chunkStride + 1;
    s.exponent[0] = carry.exponent;
    e[0] = carry.exp;
    arguments (k, bias, s.inputs, s.u, s.uPrev, s.exponent + 1, s.exponentPrev, n);
    vecmath::exp (s.exponent + 1, e + 1, n);
    vecmath::nearbyExp (s.exponentPrev, s.exponent, e, ePrev, n, y, s.index);
    carry = { s.inputs[n], s.exponent[n], e[n] };

    // The ratio of the two exponential terms into e, 1 / ((u - u_p) k (1 + e_o)) into ePrev.
    e += 1;
    ratios (k, offsetExp, s.u, s.uPrev, e, ePrev, n);
    vecmath::log (e, e, n);

    if (quotients (s.u, s.uPrev, e, offsetExp, ePrev, y, n))
    {
        // Two nearly equal arguments: the difference quotient is tanh of their midpoint. Such
        // pairs are few, so only theirs are gathered and computed.
        int count = 0;

        for (int i = 0; i < n; ++i)
        {
            if (! (std::abs (s.u[i] - s.uPrev[i]) > nearlyEqual))
            {
                s.index[count] = i;
                ePrev[count] = (s.u[i] + s.uPrev[i]) / 2.0;
                ++count;
            }
        }

        vecmath::tanh (ePrev, ePrev, count);

        for (int j = 0; j < count; ++j)
        {
            const int i = s.index[j];
            const double offset = (1.0 - offsetExp[i]) / (1.0 + offsetExp[i]);
            y[i] = (ePrev[j] - offset) / k[i];
        }
    }
}
}
