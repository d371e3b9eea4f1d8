#pragma once

#include "EmphasisDetector.h"
#include "TwoStageRelease.h"

#include <algorithm>

// What runs inside the colour stage's loop over a chunk: the next chunk's release and the
// detection of the chunk after it. Each waits on its own previous sample, as the DC blocker
// and the tone do, so that in one loop the waits overlap. Either may be shorter than the
// chunk, or empty.
struct ChunkRiders
{
    TwoStageRelease::Pass release;
    EmphasisDetector::Pass detection;

    int length() const noexcept  { return std::max (release.length, detection.length); }

    [[gnu::always_inline]] void step (int i) noexcept
    {
        if (i < release.length)
            release.step (i);

        if (i < detection.length)
            detection.step (i);
    }
};
