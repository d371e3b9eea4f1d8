#pragma once

#include "GainReductionHistory.h"
#include "engine/ColourStage.h"
#include "engine/EmphasisDetector.h"
#include "engine/EngineChunk.h"
#include "engine/GainComputer.h"
#include "engine/HistoryAccumulator.h"
#include "engine/MixRamp.h"
#include "engine/ToneStage.h"
#include "engine/TwoStageRelease.h"

// The compressor of BX Tarn: emphasis detector, soft-knee gain computer, two-stage release,
// colour, tone and the dry/wet Mix, and the gain-reduction history. Each stage runs over a
// whole chunk of the block before the next one.
class TarnCompressor
{
public:
    struct Settings
    {
        float peak = 28.0f, mode = 0.0f, emphasis = 0.0f, colour = 25.0f, mix = 100.0f;
    };

    // Where one block's audio is: the main channels processed in place (right is null in mono)
    // and the detector's inputs (the main channels themselves or the filtered sidechain).
    struct Block
    {
        float* left = nullptr;
        float* right = nullptr;
        const float* detectLeft = nullptr;
        const float* detectRight = nullptr;
        int numSamples = 0;
    };

    void prepare (double sampleRate) noexcept;

    // The per-block mapping of the parameters: threshold, slope, emphasis shelf, Color, Mix target.
    void setParameters (const Settings& s) noexcept;

    // Runs the block and publishes history points into `history`; returns the applied
    // reduction (dB) after its last sample.
    float process (const Block& block, GainReductionHistory& history) noexcept;

    // Introspection for tests.
    struct ShelfCoefficients { float b0, b1, b2, a1, a2; };
    ShelfCoefficients shelf() const noexcept;

    // The static curve: wanted reduction (dB) for a detector level L (dB).
    static float wantedReduction (float levelDb, float thresholdDb, float slope) noexcept
    {
        return GainComputer::wantedReduction (levelDb, thresholdDb, slope);
    }

private:
    // The first chunk's release, with the second chunk's detection inside its loop.
    static void runRiders (ChunkRiders& riders) noexcept;

    // A one-chunk block's detection and release in one loop, the detection a group of samples
    // ahead, the gain computer turning each group's power into wanted reduction in between.
    // Samples per group: each group after the first costs one more call of the gain computer.
    void runSkewed (ChunkRiders& riders) noexcept;
    static constexpr int skewGroup = 16;

    float finishBlock() noexcept;

    EmphasisDetector detector;
    GainComputer gainComputer;
    TwoStageRelease release;
    ColourStage colour;
    ToneStage tone;
    MixRamp mix;
    HistoryAccumulator historyPoint;

    // Between the stages: the detected power and the wanted reduction of the chunk ahead, and
    // the applied reduction and gain of this chunk and the next.
    float power[chunkStride] {}, wanted[chunkStride] {}, applied[2][chunkStride] {}, gain[2][chunkStride] {};
    float dry[2][chunkStride] {}, wet[2][chunkStride] {};
};
