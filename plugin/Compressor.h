#pragma once

#include "GainReductionHistory.h"

// The compressor of BX Tarn, run sample by sample on the audio thread: emphasis shelf and
// linked mean-square detector, the 18 dB soft-knee gain computer, the two-stage release with
// its 8-second memory, the colour stage (anti-aliased biased tanh saturation and DC blocker),
// the tone stage and the dry/wet Mix ramp. It also accumulates the gain-reduction history.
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
    ShelfCoefficients shelf() const noexcept  { return { eb0, eb1, eb2, ea1, ea2 }; }

    // The static curve: wanted reduction (dB) for a detector level L (dB).
    static float wantedReduction (float levelDb, float thresholdDb, float slope) noexcept;

private:
    void designShelf (double emphasisGain) noexcept;
    void sanitiseStates() noexcept;

    struct ChannelColour
    {
        double prevIn = 0, prevOut = 0, prevDc = 0;
        float tone = 0;
    };

    struct MixRamp
    {
        float current = 1.0f, target = 1.0f, step = 0.0f;
        int remaining = 0, length = 0;

        void setTarget (float t) noexcept;
        float next() noexcept;
    };

    double fs = 48000.0;
    float fsF = 48000.0f;

    // Detector and gain computer.
    float threshold = -16.0f, slope = 0.667f;
    float eb0 = 1, eb1 = 0, eb2 = 0, ea1 = 0, ea2 = 0;
    float es1[2] {}, es2[2] {};
    float detectorCoeff = 0, detectorPower[2] {};

    // Two-stage release.
    float fastEnv = 0, slowEnv = 0, memory = 0, gr = 0;
    float fastAttack = 0, fastRelease = 0, slowAttack = 0, memoryCoeff = 0;

    // Colour, tone and mix.
    float colourAmount = 0.25f;
    double colourSmoothed = 0, driveSmoothed = 0, smoothCoeff = 0, dcCoeff = 0;
    double lastColourTarget = 0, lastDriveTarget = 0;
    float toneCoeff = 0;
    ChannelColour colour[2];
    MixRamp mixRamp;

    // History point accumulators.
    int pointCount = 0;
    float pointIn = 0, pointOut = 0, pointGr = 0;
};
