#pragma once

#include "TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace family
{
    // What a level meter needs of each block, handed from the audio thread to the meter
    // through a single-producer, single-consumer ring of block records. The audio thread
    // writes a record, then publishes it with a release store of its index; the meter reads
    // up to that index and gives the slots back with a release store of its own. Each side
    // only loads the other's index, so feeding a block takes no locked instruction (a
    // compare-and-swap or fetch-add costs tens of cycles, and accumulating into shared atomics
    // needs five per tap and block), and taking never waits. No block is lost or counted twice.
    struct MeterTap
    {
        // One block, or the blocks that waited while the ring was full.
        struct Record
        {
            float peakLevel[2] {};
            float sumSquares[2] {};
            int sampleCount = 0;
            bool clipped = false;
            std::uint32_t discards = 0;  // the meter's discard() count when its first block came in

            void merge (const Record& later) noexcept;
        };

        // The longest a meter's tick can leave the ring unread: 30 Hz ticks against 32-sample
        // blocks at 192 kHz need 200 records. Shorter blocks or a late tick fill it; the blocks
        // then wait in `pending` for the next free slot, so nothing is lost.
        static constexpr std::uint32_t ringSize = 256;

        std::atomic<int> channels { 2 };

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

        // One reader only (the meter's message thread). Merges every record published since the
        // previous take, in block order: peaks by their maximum, sums and counts added, clips
        // or-ed. Blocks that wait for a free slot while the ring is full come with a later take.
        Reading take() noexcept;

        // The same reader: drops everything fed so far, including blocks that wait for a free
        // slot (a take would hand those over later, as if they were new).
        void discard() noexcept;

        // Preparation and tests only, while neither the audio thread feeds nor a meter takes:
        // empties the ring and what waits for it, and resets the audio thread's flat-run counters.
        void clear() noexcept;

    private:
        void publish (const Record& block) noexcept;

        Record ring[ringSize];

        // Written by the audio thread only.
        alignas (64) std::atomic<std::uint32_t> written { 0 };
        Record pending;
        bool waiting = false;        // pending holds blocks that found the ring full
        std::uint32_t readSeen = 0;  // the meter's index as last loaded: reloaded only when the ring looks full

        // Written by the meter only.
        alignas (64) std::atomic<std::uint32_t> read { 0 };
        std::atomic<std::uint32_t> discardCount { 0 };
    };
}
