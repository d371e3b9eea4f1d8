#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

// What the compressor publishes for the editor: the current gain reduction and 400 points of
// input peak, output peak and gain reduction, one point every 20 ms. Only the audio thread
// writes; readers load historyWrite with acquire ordering and then copy the points.
struct GainReductionHistory
{
    static constexpr int points = 400;
    static constexpr float floorDb = -120.0f;

    std::atomic<float> grNowDb { 0.0f };
    std::array<std::atomic<float>, points> historyIn {};
    std::array<std::atomic<float>, points> historyOut {};
    std::array<std::atomic<float>, points> historyGr {};
    std::atomic<int> historyWrite { 0 };
    std::atomic<std::uint32_t> blockCounter { 0 };
    int historyStride = 960;

    GainReductionHistory()  { clear(); }

    // Samples per point: 20 ms, at least 64 samples.
    static int strideFor (double sampleRate) noexcept;

    void clear() noexcept
    {
        for (int i = 0; i < points; ++i)
        {
            historyIn[(size_t) i].store (floorDb, std::memory_order_relaxed);
            historyOut[(size_t) i].store (floorDb, std::memory_order_relaxed);
            historyGr[(size_t) i].store (0.0f, std::memory_order_relaxed);
        }

        historyWrite.store (0, std::memory_order_release);
        grNowDb.store (0.0f, std::memory_order_relaxed);
    }

    // Only finite values are ever published. A level that is not finite (it came from a NaN or
    // Inf sample) reads as silence, a reduction that is not finite as none.
    static float publishableLevel (float db) noexcept      { return std::isfinite (db) ? db : floorDb; }
    static float publishableReduction (float db) noexcept  { return std::isfinite (db) ? db : 0.0f; }

    void publishNow (float grDb) noexcept
    {
        grNowDb.store (publishableReduction (grDb), std::memory_order_relaxed);
    }

    // Stores one point and advances the write index after it, so a reader that sees the new
    // index also sees the point.
    void push (float inDb, float outDb, float grDb) noexcept
    {
        const int w = historyWrite.load (std::memory_order_relaxed);
        historyIn[(size_t) w].store (publishableLevel (inDb), std::memory_order_relaxed);
        historyOut[(size_t) w].store (publishableLevel (outDb), std::memory_order_relaxed);
        historyGr[(size_t) w].store (publishableReduction (grDb), std::memory_order_relaxed);
        historyWrite.store ((w + 1) % points, std::memory_order_release);
    }
};
