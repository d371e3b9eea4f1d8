#pragma once

#include "MeterTap.h"
#include "Weigher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <limits>
#include <vector>

namespace family
{
    // The stage around a family plug-in's processing: input and output gain ramps, gain match
    // from K-weighted loudness, the latency-aligned click-free bypass, and the two meter taps.
    // The owner calls the block steps in the order of its frame; the strip and the meters read
    // `matchDb` and the taps and write `truePeak`.
    class IoStage
    {
    public:
        using MeterTap = family::MeterTap;
        using Weigher = family::Weigher;

        static constexpr int ringSize = 65536;  // per channel; a power of two

        IoStage();

        // Raw parameter values (any may be null: 0 dB, off) and the owner's output-replaced flag.
        void attach (const std::atomic<float>* inGainDb, const std::atomic<float>* outGainDb,
                     const std::atomic<float>* gainMatchOn, const std::atomic<float>* bypassOn,
                     const std::atomic<float>* outputReplacedFlag) noexcept;

        void prepare (double sampleRate) noexcept;

        // Frame steps, in the order the owner calls them for a block of the main channels.
        bool bypassRequested() const noexcept;
        void writeDry (const juce::AudioBuffer<float>& main) noexcept;            // raw input into the rings
        bool fullyBypassed (bool bypassOn) const noexcept;                         // bypass on, crossfade at dry
        void playDry (juce::AudioBuffer<float>& main) noexcept;                    // the frozen path
        void applyInput (juce::AudioBuffer<float>& main) noexcept;                 // input gain, input tap
        void applyOutput (juce::AudioBuffer<float>& main, bool bypassOn) noexcept; // loudness in and out, output gain, bypass, output tap

        void feedMeter (MeterTap& tap, const juce::AudioBuffer<float>& buffer) noexcept;

        // dB to linear as the stage applies it: 0 at -100 dB and below.
        static float gainFromDb (float db) noexcept;

        // gainFromDb for a value read every block, computed again only when the value moves.
        struct DbGain
        {
            float operator() (float db) noexcept
            {
                if (! (db == lastDb))
                {
                    lastDb = db;
                    gain = gainFromDb (db);
                }
                return gain;
            }

            float lastDb = std::numeric_limits<float>::quiet_NaN(), gain = 1.0f;
        };

        // Read by the UI.
        std::atomic<float> matchDb { 0.0f };
        MeterTap inputTap, outputTap;
        std::atomic<bool> truePeak { false };

        int latencySamples = 0;               // the owner's reported latency, for the dry read

        // For tests.
        float bypassMixNow() const noexcept   { return bypassMix; }

    private:
        static float readDb (const std::atomic<float>* p) noexcept;
        static void ramp (juce::AudioBuffer<float>& main, float& now, float target) noexcept;
        bool outputReplaced() const noexcept;
        void measureLoudness (const juce::AudioBuffer<float>& main, double& pIn, double& pOut) noexcept;

        double sampleRate = 44100.0;
        const std::atomic<float>* inGainParam = nullptr;
        const std::atomic<float>* outGainParam = nullptr;
        const std::atomic<float>* gainMatchParam = nullptr;
        const std::atomic<float>* bypassParam = nullptr;
        const std::atomic<float>* outputReplacedFlag = nullptr;

        double powerIn = 0.0, powerOut = 0.0;
        bool matchPrimed = false;
        float matchGainDb = 0.0f;
        float inGainNow = 1.0f, outGainNow = 1.0f;

        // Per block, from the block's length: the loudness averages' and the correction's steps.
        int stepsLength = 0;
        double averageStep = 0.0, matchStep = 0.0;
        DbGain inGain, outGain, matchGain;

        std::vector<float> dryRing[2];
        int dryWrite = 0, blockStart = 0;
        float bypassMix = 0.0f;

        Weigher weigherIn, weigherOut;
    };
}
