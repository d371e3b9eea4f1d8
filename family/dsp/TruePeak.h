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

        void reset() noexcept;

        const std::array<float, phases * tapsPerPhase>& coefficients() const noexcept  { return taps; }

    private:
        std::array<float, phases * tapsPerPhase> taps {};
        // Each phase's taps in history order (newest first), for a contiguous inner loop.
        std::array<std::array<float, tapsPerPhase>, phases> phaseTaps {};
        // The last 32 samples, written twice so that the 32 newest are always contiguous.
        std::array<float, 2 * tapsPerPhase> history {};
        int pos = 0;
    };
}
