#pragma once

#include "Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace family
{
    // Lets the compressor listen to another track: acquires the host's sidechain bus once it
    // carries sound, applies the input gain and a high-pass ("HP"), and can play the result
    // ("Listen"). Also holds the dry copy of the compressor's input that delta needs.
    class SidechainStage
    {
    public:
        void attach (const std::atomic<float>* scFilterHz, const std::atomic<float>* scListenOn,
                     const std::atomic<float>* deltaOn) noexcept;

        // Sizes both buffers to 2 x capacity (allocating only when that changes) and clears state.
        void prepare (double sampleRate, int capacity);

        int capacity() const noexcept  { return dryCopy.getNumSamples(); }

        void design (float hz) noexcept;

        // Copies channels 0..m-1 of the block as it enters the compressor.
        void copyDry (const juce::AudioBuffer<float>& block, int m) noexcept;

        // Decides whether the external sidechain drives the detector in this block and, if so,
        // fills `filtered`. `sidechainChannels` is the sidechain bus's channel count (0: none).
        bool acquire (const juce::AudioBuffer<float>& block, int mainChannels, int sidechainChannels,
                      float inputGain) noexcept;

        // Sidechain listen: plays the filtered sidechain over the output when asked for and the
        // sidechain is in use; returns whether it did.
        bool listen (juce::AudioBuffer<float>& block, int m) const noexcept;

        bool deltaRequested() const noexcept;
        bool listenRequested() const noexcept;

        const float* filteredChannel (int ch) const noexcept  { return filtered.getReadPointer (ch); }
        const float* dryChannel (int ch) const noexcept       { return dryCopy.getReadPointer (ch); }

        std::atomic<bool> sidechainActive { false };
        bool sidechainSeen = false;

    private:
        using HighPassState = Biquad<float>::State;

        static bool carriesSound (const juce::AudioBuffer<float>& block, int first, int count) noexcept;
        void highPass (const float* in, float* out, int n, float gain, HighPassState& st) const noexcept;

        const std::atomic<float>* scFilterParam = nullptr;
        const std::atomic<float>* scListenParam = nullptr;
        const std::atomic<float>* deltaParam = nullptr;

        juce::AudioBuffer<float> dryCopy, filtered;
        double sampleRate = 48000.0;
        float lastHz = -1.0f;
        Biquad<float> highPassFilter;
        HighPassState hpState[2];
    };
}
