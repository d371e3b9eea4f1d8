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

    // Settled at 100 %: the output is the wet signal itself, which its stage can then write
    // in place of the output and process() need not run.
    bool fullyWet() const noexcept  { return remaining <= 0 && target == 1.0f; }

private:
    float next() noexcept;

    float current = 1.0f, target = 1.0f, step = 0.0f;
    int remaining = 0, length = 0;
};
