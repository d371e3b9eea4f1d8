#pragma once

#include "ColourSmoothing.h"
#include "EngineChunk.h"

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
    struct NoFollower
    {
        void step (int, float) noexcept {}
        bool followed = true;
    };

    template <typename Follower>
    void processWith (const float* wanted, float* applied, float* gain, int n, Follower& follower) noexcept;

    template <typename Follower>
    void run (const float* wanted, float* applied, int from, int n, float release, Follower& follower) noexcept;
    int firstMiss (const float* wanted, int from, int n, float release) noexcept;

    float fsF = 48000.0f;
    bool smallArguments = true;
    float fastAttack = 0, fastRelease = 0, slowAttack = 0, memoryCoeff = 0;
    float fast = 0, slow = 0, memory = 0, last = 0;

    // The states before each sample of the chunk, to restart from any of them.
    float fastBefore[chunkStride] {}, slowBefore[chunkStride] {}, memoryBefore[chunkStride] {};
    double exponents[chunkStride] {};
};
