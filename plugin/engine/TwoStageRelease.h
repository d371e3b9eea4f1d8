#pragma once

#include "ColourSmoothing.h"
#include "EngineChunk.h"

#include <cstdint>

// Turns the wanted reduction into the applied one: a fast stage (10 ms attack, 60 ms release)
// and a slow stage (120 ms attack) blended 55 to 45. The slow stage's release time grows from
// 0.6 s to 7.6 s with an 8-second memory of the applied reduction.
class TwoStageRelease
{
public:
    void prepare (double sampleRate) noexcept;

    // Applied reduction (dB) and the linear gain 10^(-G/20) for each sample; n <= engineChunk.
    void process (const float* wanted, float* applied, float* gain, int n) noexcept;

    // The same, with the colour stage's smoothers stepped on each applied value inside the
    // release's loop (unless they are idle()). When a sample had to be redone,
    // `smoothing.followed` comes back false.
    void process (const float* wanted, float* applied, float* gain, int n, ColourSmoothing& smoothing) noexcept;

    // A chunk's first run a sample at a time, so that it can also run inside the loop of a
    // stage working on the chunk before: start(), step (i) for every i < length in order,
    // finish(). The recursion uses the release coefficient of its first sample; finish()
    // checks every sample and redoes the run from the first that should have had another, so
    // the result is exactly that of computing the coefficient sample by sample.
    struct Pass
    {
        const float* wanted;
        float* applied;
        TwoStageRelease* owner;       // its coefficients and the states before each sample
        float release;
        float fast, slow, memory;
        ColourSmoothing smoothing;
        bool carrying;
        int length = 0;

        [[gnu::always_inline]] void step (int i) noexcept
        {
            owner->before[0][i] = fast;
            owner->before[1][i] = slow;
            owner->before[2][i] = memory;

            const float r = wanted[i];
            fast = r + (r > fast ? owner->fastAttack : owner->fastRelease) * (fast - r);
            slow = r + (r > slow ? owner->slowAttack : release) * (slow - r);
            const float g = 0.55f * fast + 0.45f * slow;
            memory = g + owner->memoryCoeff * (memory - g);
            applied[i] = g;

            if (carrying)
                smoothing.step (i, g);
        }
    };

    // The smoothers ride along the first run unless they are idle(); the pass's smoothing then
    // comes back with `followed` false.
    Pass start (const float* wanted, float* applied, int n, const ColourSmoothing& smoothing) noexcept;
    void finish (Pass& pass, float* gain) noexcept;

    // The applied reduction after the last sample processed.
    float applied() const noexcept  { return last; }

    void sanitise() noexcept;

    // The slow stage's release coefficient for a memory of `memoryDb`.
    float releaseCoefficient (float memoryDb) const noexcept;

    // e^x for the release's tiny arguments: a cubic in double precision, which rounds to the
    // same float as std::exp for every argument the release reaches at 22.05 to 768 kHz.
    static float expOfSmall (float x) noexcept
    {
        const double d = x;
        return (float) (1.0 + d * (1.0 + d * (0.5 + d * (1.0 / 6.0))));
    }

private:
    int firstMiss (const float* wanted, int from, int n, float release) noexcept;
    bool memoryRangeGives (const float* wanted, int from, int n, std::uint32_t used) const noexcept;

    float fsF = 48000.0f;
    bool smallArguments = true;
    float fastAttack = 0, fastRelease = 0, slowAttack = 0, memoryCoeff = 0;
    float fast = 0, slow = 0, memory = 0, last = 0;

    // The states before each sample of a chunk (fast, slow, memory), to restart from any of them.
    float before[3][chunkStride] {};
    double exponents[chunkStride] {};
};
