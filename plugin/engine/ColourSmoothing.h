#pragma once

#include <algorithm>

// The colour stage's two 30 ms smoothers (Color and the reduction's share of 12 dB) and what
// the saturator needs of them per sample: whether it runs, its drive k = 1 + 4Q + 2DQ, its
// bias b = 0.2 Q and -2 b k. They read each applied reduction as the release makes it, so the
// release runs them inside its own loop, where their waits overlap its recursions.
struct ColourSmoothing
{
    double coeff, target;         // smoothing coefficient and the Color amount Q aims at
    double colour, drive;         // the smoothed Q and D, advanced sample by sample
    bool* active;
    double* k;
    double* bias;
    double* exponent;             // -2 b k, for tanh (b k)
    bool anyActive = false;
    bool followed = true;         // false when the chunk's samples were not all stepped once, in order

    // The smoothed Color moves toward Q and never past it, so with both below the threshold at
    // the chunk's start no sample of it saturates, and only the smoothers need to move: the
    // colour stage then runs them itself, beside the tone, and the release does not carry them.
    bool idle() const noexcept  { return ! (target >= 0.0001) && ! (colour >= 0.0001); }

    void step (int i, float appliedDb) noexcept
    {
        const double d = (double) std::min (appliedDb / 12.0f, 1.0f);
        colour += coeff * (target - colour);
        drive += coeff * (d - drive);

        // From locals, so that nothing is read back from the arrays just written.
        const bool on = target >= 0.0001 || colour >= 0.0001;
        const double driveNow = 1.0 + 4.0 * colour + 2.0 * drive * colour;
        const double biasNow = (double) 0.2f * colour;
        active[i] = on;
        anyActive |= on;
        k[i] = driveNow;
        bias[i] = biasNow;
        exponent[i] = -2.0 * (biasNow * driveNow);
    }
};
