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
}
