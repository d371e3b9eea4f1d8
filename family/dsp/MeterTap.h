#pragma once

#include "TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace family
{
    // What a level meter needs of one block, accumulated by the audio thread and taken (and so
    // reset) by the meter with atomic exchanges; no block is lost or counted twice.
    struct MeterTap
    {
        std::atomic<float> peakLevel[2] {};
        std::atomic<float> sumSquares[2] {};
        std::atomic<int> sampleCount { 0 };
        std::atomic<int> channels { 2 };
        std::atomic<bool> clipped { false };

        // Audio thread only.
        int flatRun[2] {};
        TruePeak truePeaks[2];

        // Accumulates one block; in true-peak mode the level is the 4x interpolated peak.
        void feed (const juce::AudioBuffer<float>& buffer, const std::atomic<bool>& truePeakMode) noexcept;

        // What one take hands to a meter: everything accumulated since the previous take.
        struct Reading
        {
            int channels = 0;
            int samples = 0;
            bool clipped = false;
            float peak[2] {};
            float sumSquares[2] {};
        };

        // Message thread: takes and resets the accumulated values with atomic exchanges only,
        // so no block is lost or counted twice and nothing the audio thread owns is touched.
        Reading take() noexcept;

        // Preparation and tests only (never while audio runs): resets the accumulated values
        // and the audio thread's flat-run counters.
        void clear() noexcept;
    };

    // Atomic read-modify-write helpers for floats.
    inline void atomicMax (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load (std::memory_order_relaxed);
        // A NaN already there (it cannot come from feed(), which skips them) is replaced.
        while ((value > current || current != current)
               && ! target.compare_exchange_weak (current, value, std::memory_order_acq_rel))
        {
        }
    }

    inline void atomicAdd (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load (std::memory_order_relaxed);
        while (! target.compare_exchange_weak (current, current + value, std::memory_order_acq_rel))
        {
        }
    }
}
