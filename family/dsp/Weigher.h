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

        // Running sums of y² per channel, for a block measured in more than one span.
        struct Sums
        {
            double channel[2] {};
        };

        // Two weighers over two signals of `channels` channels (1 or 2) and n samples, in one
        // loop: four recursions side by side wait less than two after two. power() measures
        // through the same pass. Where the processor has fused multiply-adds (AVX2 and FMA),
        // each product is added with one rounding instead of two.
        static void accumulatePair (Weigher& a, const float* const* xa, Sums& sa,
                                    Weigher& b, const float* const* xb, Sums& sb,
                                    int channels, int n, double sampleRate) noexcept;

        // The mean power of a block of n samples from its sums; a channel whose states or sum
        // went non-finite starts again from rest and counts as silence.
        double finish (const Sums& sums, int channels, int n) noexcept;

        void clearStates() noexcept;

    private:
        struct ChannelState
        {
            Biquad<double>::State shelf, highPass;
        };

        // accumulatePair where the processor has AVX2 and FMA: the four channels in one register.
        static void fusedPair (Weigher& a, const float* const* xa, Sums& sa, Weigher& b, const float* const* xb, Sums& sb,
                               int channels, int n) noexcept;

        template <int numWeighers, int numChannels>
        static void weigh (Weigher* const* w, const float* const* const* x, Sums* sums, int n) noexcept;

        void design (double sampleRate) noexcept;

        Biquad<double> shelf, highPass;
        ChannelState state[2];
        double designedRate = 0;
    };
}
