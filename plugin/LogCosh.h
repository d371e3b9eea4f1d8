#pragma once

// ln cosh u, the antiderivative of tanh, for the colour stage's anti-aliased saturator.
// cosh overflows past |u| of about 710 (inf - inf would then be NaN); there the equal form
// |u| + log1p (e^-2|u|) - ln 2 is used. Below |u| = 20 the value is exactly log (cosh u).
double logCosh (double u) noexcept;

// Two values at once (the two channels, or one channel's current and previous input), with
// the vector forms of cosh and log where the C library has them.
void logCosh2 (const double* u, double* out) noexcept;

// Four values at once (both channels' current and previous inputs).
void logCosh4 (const double* u, double* out) noexcept;
