#pragma once

#include "EngineChunk.h"

// Darkens the sound toward a 6 kHz one-pole low-pass, by up to 30 % as the applied reduction
// reaches 12 dB, whatever Color is set to.
class ToneStage
{
public:
    void prepare (double sampleRate) noexcept;

    // In place on each channel; n <= engineChunk.
    void process (const float* appliedDb, float* const* audio, int channels, int n) noexcept;

    void sanitise() noexcept;

private:
    float coeff = 0.0f, lowPass[2] {};
    float amount[engineChunk] {};
};
