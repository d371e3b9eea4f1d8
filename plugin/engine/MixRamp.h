#pragma once

// The dry/wet Mix, ramped linearly over 30 ms to each new setting.
class MixRamp
{
public:
    void prepare (double sampleRate) noexcept;

    // Mix 0 to 100 %, for the next block.
    void setTarget (float percent) noexcept;

    // out = dry (1 - M) + wet M, M advancing one step per sample.
    void process (const float* const* dry, const float* const* wet, float* const* out, int channels, int n) noexcept;

private:
    float next() noexcept;

    float current = 1.0f, target = 1.0f, step = 0.0f;
    int remaining = 0, length = 0;
};
