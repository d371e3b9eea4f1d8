#pragma once

#include <array>

namespace family
{
    // A 4x oversampling interpolator that estimates the level a signal reaches between its
    // samples: four 32-tap polyphase branches of a Blackman-windowed sinc, each normalised to
    // unity gain at DC.
    class TruePeak
    {
    public:
        static constexpr int phases = 4;
        static constexpr int tapsPerPhase = 32;

        TruePeak();

        // Feeds one sample; returns the largest magnitude among the four interpolated values
        // and the sample itself.
        float process (float x) noexcept;

        // Feeds a block; returns the largest of the per-sample estimates.
        float processBlock (const float* x, int n) noexcept;

        void reset() noexcept;

        const std::array<float, phases * tapsPerPhase>& coefficients() const noexcept  { return taps; }

    private:
        static constexpr int older = tapsPerPhase - 1;  // past samples each estimate needs
        static constexpr int chunk = 256;

        float processChunk (const float* x, int n) noexcept;

        std::array<float, phases * tapsPerPhase> taps {};
        // The last 31 samples (oldest first) followed by the samples being processed, so that
        // every estimate reads its 32 samples as one contiguous run; fifteen more floats let the
        // wide kernel read a whole last group of sixteen.
        std::array<float, older + chunk + 15> line {};
    };
}
