#pragma once

#include "ColourSmoothing.h"
#include "ChunkRiders.h"
#include "EngineChunk.h"
#include "SaturatorPasses.h"
#include "ToneStage.h"

// Color: a biased tanh saturation after the gain, with first-order antiderivative
// anti-aliasing, whose drive and bias grow with Color and with the gain reduction (both
// smoothed over 30 ms, in double precision), followed by an 8 Hz DC blocker.
class ColourStage
{
public:
    void prepare (double sampleRate) noexcept;

    // Color 0 to 100 %, for the next block.
    void setAmount (float percent) noexcept;

    // For each channel: out = tone (saturate (gain * in)), the tone stage running inside the
    // DC blocker's loop. `applied` is the applied reduction (dB) that drives both; n <= engineChunk.
    void process (const float* applied, const float* gain, const float* const* in, float* const* out,
                  int channels, int n, ToneStage& tone) noexcept;

    // The same in two steps, so that the next chunk's release can start in between from the
    // smoothers as this chunk leaves them. begin() does all that comes before the loop over
    // the samples: the smoothers (already stepped by the release, TwoStageRelease::Pass, on a
    // copy of smoothing() taken before it, unless `smoothed.followed` is false), the drive and
    // bias, and the saturator. run() is the loop: the DC blocker and the tone, with the riders
    // inside it, so that their waits on each previous sample overlap.
    enum class Loop { idle, clean, saturated };
    Loop begin (const float* applied, const float* gain, const float* const* in, int channels, int n,
                ColourSmoothing smoothed) noexcept;
    void run (Loop loop, const float* applied, const float* gain, const float* const* in, float* const* out,
              int channels, int n, ToneStage& tone, ChunkRiders& riders) noexcept;

    // The smoothers as they stand before the next chunk, writing into this stage's arrays.
    ColourSmoothing smoothing() noexcept;

    // Call after each block with the applied reduction after its last sample.
    void endBlock (float appliedDb) noexcept;

private:
    struct Channel
    {
        double prevIn = 0, prevOut = 0, prevDc = 0;
        double lastExponent = 0, lastExp = 1; // the chunk's last -2|u| and its exponential
    };

    void saturate (Channel& c, const float* gain, const float* in, double* y, int n) noexcept;
    // Inlined into run(), which is compiled twice (the compiler does not clone templates).
    template <bool withSmoothers>
    [[gnu::always_inline]] ToneStage::Pass passThrough (const float* applied, const float* gain, const float* const* in, float* const* out,
                                 int channels, int n, ToneStage::Pass tone, ChunkRiders& riders) noexcept;
    ToneStage::Pass blockDc (const float* const* in, const float* gain, float* const* out, int channels, int n,
                             ToneStage::Pass tone, ChunkRiders& riders) noexcept;

    double smoothCoeff = 0, dcCoeff = 0;
    float amount = 0.25f;
    double colourSmoothed = 0, driveSmoothed = 0, lastColourTarget = 0, lastDriveTarget = 0;
    Channel channel[2];

    // Per sample of the chunk, shared by both channels.
    DoubleLanes path[chunkStride] {};
    SaturatorShape shape {};

    // Per channel: the saturator's output; room for its passes.
    double saturated[2][chunkStride] {};
    saturator::Scratch scratch {};
};
