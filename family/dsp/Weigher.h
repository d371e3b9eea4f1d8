#pragma once

#include "Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace family
{
    // K-weighted loudness of a block: the two filter stages of ITU-R BS.1770 (a +4 dB high
    // shelf, then a 38 Hz high-pass) in double precision, channels 0 and 1.
    class Weigher
    {
    public:
        // Mean K-weighted power of the block (the mean of y² over samples and channels).
        double power (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;

        void clearStates() noexcept;

    private:
        struct ChannelState
        {
            Biquad<double>::State shelf, highPass;
        };

        void design (double sampleRate) noexcept;
        double weighChannels (const float* const* x, int channels, int n) noexcept;

        Biquad<double> shelf, highPass;
        ChannelState state[2];
        double designedRate = 0;
    };
}
