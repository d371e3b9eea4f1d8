#pragma once

#include "EngineChunk.h"
#include "Lanes.h"

// What the saturator needs per sample of a chunk: whether it runs, its drive k = 1 + 4Q + 2DQ,
// its bias b = 0.2 Q and -2 b k (turned into e^-2bk before the saturator runs, for the offset
// tanh (b k) = (1 - e^-2bk) / (1 + e^-2bk) that the bias would cause).
struct SaturatorShape
{
    bool active[chunkStride];
    double k[chunkStride], bias[chunkStride], offset[chunkStride];
};

// The saturator over a chunk, as element-wise passes. Each is written once and compiled twice:
// for baseline x86-64 and for AVX2, which takes four doubles at a time. Neither uses fused
// multiply-add, so both give the same bits; the AVX2 form is chosen where the processor has it.
namespace saturator
{
    // What a channel carries from one chunk to the next.
    struct ChannelCarry
    {
        double input;       // the previous sample's gained input
        double exponent;    // its -2|u|
        double exp;         // and e^-2|u|
    };

    // Room for the passes' arrays.
    struct Scratch
    {
        double inputs[chunkStride + 1], u[chunkStride], uPrev[chunkStride];
        double exponent[chunkStride + 1], exponentPrev[chunkStride];
        double work[2 * chunkStride];
        int index[chunkStride];
    };

    // Antiderivative anti-aliasing of tanh (k (v + b)) between the previous input and this
    // one, for each sample of a chunk: F = (ln cosh u - ln cosh u_p) / (u - u_p), with
    // u = k (v + b) and u_p = k (v_p + b), and y = (F - tanh (b k)) / k. ln cosh u = |u| + log1p (e^-2|u|) - ln 2, so the difference is
    // |u| - |u_p| + log ((1 + e^-2|u|) / (1 + e^-2|u_p|)): one logarithm, no overflow.
    // v = gain[i] in[i]; k, bias and offsetExp (e^-2bk) per sample.
    void saturateInPasses (const double* k, const double* bias, const double* offsetExp, const float* gain, const float* in,
                           ChannelCarry& carry, double* y, int n, Scratch& scratch) noexcept;

    // The saturator's shape from the smoothers' path (Q, D per sample): whether it runs (Q or
    // its target at least 0.0001), its drive k = 1 + 4Q + 2DQ, bias b = 0.2 Q and -2 b k.
    // Returns whether any sample runs.
    bool shapeFromPath (const DoubleLanes* path, double target, SaturatorShape& shape, int n) noexcept;
}
