#pragma once

// Element-wise double-precision maths over arrays, for the engine's non-recursive passes.
// Every element gets the same result wherever it sits in the array (no special tail path),
// so the engine's output does not depend on how a block is cut. Uses glibc's vector maths
// library (4 lanes with AVX2 where the processor has it, else 2 lanes with SSE2), accurate to
// a few ulps; without it, the C library's scalar functions.
namespace vecmath
{
    void exp (const double* x, double* y, int n) noexcept;
    void exp10 (const double* x, double* y, int n) noexcept;
    void log (const double* x, double* y, int n) noexcept;
    void log10 (const double* x, double* y, int n) noexcept;
    void tanh (const double* x, double* y, int n) noexcept;

    // y = log10 (max (x, floor)) for floats, through the double-precision log10 and rounded
    // back to float, in one pass (a NaN in x passes the floor, as through std::max (x, floor)).
    void log10Floored (const float* x, float floor, float* y, int n) noexcept;

    // y = e^x from the known e^a of an a close to x: e^a e^(x - a). x - a is exact, and a
    // series to the seventh power gives e^(x - a) to double precision while |x - a| <= shiftLimit
    // (the first term left out is below 1e-19 of the result), with fused multiply-adds where
    // the processor has them. Returns how many pairs lie farther apart, whose y must be replaced.
    constexpr double shiftLimit = 1.0 / 64.0;
    int shiftedExp (const double* x, const double* a, const double* expA, double* y, int n) noexcept;

    // The same, with the far pairs' y from exp() itself, gathered through `scratch` and `index`
    // (room for n each).
    void nearbyExp (const double* x, const double* a, const double* expA, double* y, int n, double* scratch,
                    int* index) noexcept;
}
