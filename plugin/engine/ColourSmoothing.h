#pragma once

#include "Lanes.h"

#include <algorithm>

// The colour stage's two 30 ms smoothers, Color (Q) and the reduction's share of 12 dB (D),
// side by side in one register. They read each applied reduction as the release makes it, so
// the release runs them inside its own loop, where their waits overlap its recursions; the
// colour stage derives the saturator's shape from the path they leave.
struct ColourSmoothing
{
    double coeff, target;         // smoothing coefficient and the Color amount Q aims at
    DoubleLanes now;              // the smoothed Q and D, advanced sample by sample
    DoubleLanes* path;            // `now` after each sample of the chunk
    bool followed = true;         // false when the chunk's samples were not all stepped once, in order

    double colour() const noexcept  { return now[0]; }
    double drive() const noexcept   { return now[1]; }

    // The smoothed Color moves toward Q and never past it, so with both below the threshold at
    // the chunk's start no sample of it saturates, and only the smoothers need to move: the
    // colour stage then runs them itself, beside the tone, and the release does not carry them.
    bool idle() const noexcept  { return ! (target >= 0.0001) && ! (colour() >= 0.0001); }

    // One step of both toward their targets, as (1 - a) now + a target: each waits on its last
    // value for a multiply and an add (1 - a is exact, as a = 1 - e^-x).
    [[gnu::always_inline]] DoubleLanes next (DoubleLanes from, double colourTarget, double driveTarget) const noexcept
    {
        return (1.0 - coeff) * from + coeff * DoubleLanes { colourTarget, driveTarget };
    }

    [[gnu::always_inline]] void step (int i, float appliedDb) noexcept
    {
        path[i] = now = next (now, target, (double) std::min (appliedDb / 12.0f, 1.0f));
    }
};
