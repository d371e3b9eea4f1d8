// The audio thread allocates nothing and takes no lock, in any configuration.
#include "support/ProcessorDriver.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

using bxtest::ProcessorDriver;

// Proves that the guard counts at all; without that, the zeros demanded in the next test would say
// nothing.
TEST (RealtimeGuard, SeesAllocationsAndLocks)
{
    std::mutex m;
    bxtest::RealtimeGuard guard;
    auto* p = new std::vector<int> (100);
    delete p;
    { const std::lock_guard<std::mutex> lock (m); }
    // The vector object and its buffer of 100 ints are separate allocations, hence at least two.
    EXPECT_GE (guard.allocations(), 2u);
    EXPECT_EQ (guard.locks(), 1u);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesOrLocks)
{
    struct Config { const char* name; int main, side; std::vector<std::pair<const char*, float>> params; bool truePeak; };
    const Config configs[] = {
        { "stereo defaults", 2, 0, {}, false },
        { "mono", 1, 0, {}, false },
        { "stereo, stereo sidechain, HP", 2, 2, { { "scFilter", 300.0f } }, false },
        { "mono, mono sidechain, listen", 1, 1, { { "scListen", 1.0f } }, false },
        { "colour off, delta", 2, 0, { { "colour", 0.0f }, { "delta", 1.0f } }, false },
        { "colour 100, limit, gain match", 2, 2, { { "colour", 100.0f }, { "mode", 1.0f }, { "gainMatch", 1.0f } }, true },
        { "bypass", 2, 1, { { "bypass", 1.0f } }, true },
        { "mix and gains", 2, 0, { { "mix", 40.0f }, { "inGain", 12.0f }, { "outGain", -7.0f } }, false },
    };
    // Sizes run from empty to far beyond the announced 512 and change from call to call, so a
    // buffer that is resized on demand would be caught.
    const int sizes[] = { 512, 1, 7, 0, 333, 4096, 10000, 512 };

    for (const auto& c : configs)
    {
        SCOPED_TRACE (c.name);
        ProcessorDriver d (c.main, c.side);
        for (const auto& [id, value] : c.params)
            d.set (id, value);
        d.prepare (48000.0, 512);
        // Set after prepare(), which copies the user's true peak preference into the stage and
        // would overwrite a value set earlier.
        d.processor.ioStage().truePeak = c.truePeak;

        juce::AudioBuffer<float> buffer (d.totalChannels(), 10000);
        juce::MidiBuffer midi;

        for (int round = 0; round < 4; ++round)
            for (int size : sizes)
            {
                // processBlock works in place, so the input is written afresh each time; otherwise
                // a block would be fed the output of the one before.
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (ch, i, 0.9f * std::sin (0.02f * (float) (i + 7 * ch)));

                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), size);

                // Created after the signal and the view are ready, so that only processBlock is
                // counted, and anew for each block, so that a failure names the size that caused
                // it.
                bxtest::RealtimeGuard guard;
                d.processor.processBlock (block, midi);
                ASSERT_EQ (guard.allocations(), 0u) << "block of " << size;
                ASSERT_EQ (guard.locks(), 0u) << "block of " << size;
            }

        // Releasing bypass and switching delta mid-stream take the other paths.
        d.set ("bypass", 0.0f);
        d.set ("delta", 1.0f);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 512);
        bxtest::RealtimeGuard guard;
        d.processor.processBlock (block, midi);
        EXPECT_EQ (guard.allocations() + guard.locks(), 0u);

        // A host's own switch (LV2's enable port) off and on again: followed without writing
        // the bypass parameter from this thread.
        for (const bool hostOn : { false, false, true })
        {
            bxtest::RealtimeGuard hostGuard;
            if (hostOn)
                d.processor.processBlock (block, midi);
            else
                d.processor.processBlockBypassed (block, midi);
            EXPECT_EQ (hostGuard.allocations() + hostGuard.locks(), 0u) << (hostOn ? "host on" : "host off");
        }
    }
}
