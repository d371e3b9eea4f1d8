#pragma once

#include "ColourSmoothing.h"
#include "EmphasisDetector.h"
#include "EngineChunk.h"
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
    // The next chunk's detection (`rider`, of length 0 when there is none) runs in the same
    // loop, so that its wait on each previous sample overlaps the DC blocker's and the tone's.
    void process (const float* applied, const float* gain, const float* const* in, float* const* out,
                  int channels, int n, ToneStage& tone, EmphasisDetector::Pass& rider) noexcept;

    // The same, with the smoothers already stepped by the release (TwoStageRelease::process)
    // on a copy of smoothing() taken before it.
    void process (const float* applied, const float* gain, const float* const* in, float* const* out,
                  int channels, int n, ToneStage& tone, EmphasisDetector::Pass& rider,
                  ColourSmoothing smoothed) noexcept;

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
    template <bool withSmoothers>
    ToneStage::Pass passThrough (const float* applied, const float* gain, const float* const* in, float* const* out,
                                 int channels, int n, ToneStage::Pass tone, EmphasisDetector::Pass& rider) noexcept;
    ToneStage::Pass blockDc (const float* const* in, const float* gain, float* const* out, int channels, int n,
                             ToneStage::Pass tone, EmphasisDetector::Pass& rider) noexcept;

    double smoothCoeff = 0, dcCoeff = 0;
    float amount = 0.25f;
    double colourSmoothed = 0, driveSmoothed = 0, lastColourTarget = 0, lastDriveTarget = 0;
    Channel channel[2];

    // Per sample of the chunk, shared by both channels: active flag, drive, bias, tanh (b k).
    bool active[chunkStride] {};
    double drive[chunkStride] {}, bias[chunkStride] {}, offset[chunkStride] {};

    // Per channel: the previous and current inputs, the saturator's arguments and exponents
    // (the first of them the previous chunk's last), its output, and room for the
    // exponentials and logarithms.
    double inputs[chunkStride + 1] {}, u[chunkStride] {}, uPrev[chunkStride] {};
    double exponent[chunkStride + 1] {}, exponentPrev[chunkStride] {};
    double saturated[2][chunkStride] {};
    double work[2 * chunkStride] {};
    int nearIndex[chunkStride] {};
};
