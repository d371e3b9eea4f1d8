// A host's own on/off switch (LV2's enable port, which reaches the processor as
// processBlockBypassed) against the window's Bypass: what the engine does and what the window's
// Bypass then shows (the editor's timer calls showHostBypass).
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
struct Block
{
    bool hostOn;
    std::optional<float> windowBypass;  // the window's Bypass set before the block
    bool expectShown;                   // the Bypass parameter after the window's timer
};

struct Case
{
    const char* name;
    std::vector<Block> blocks;
};

class HostSwitch : public ::testing::TestWithParam<Case> {};
}

TEST_P (HostSwitch, TheWindowShowsTheLaterOfTheTwo)
{
    bxtest::ProcessorDriver d;
    d.prepare (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    int index = 0;
    for (const auto& b : GetParam().blocks)
    {
        if (b.windowBypass)
            d.set ("bypass", *b.windowBypass);

        block.clear();
        if (b.hostOn)
            d.processor.processBlock (block, midi);
        else
            d.processor.processBlockBypassed (block, midi);

        d.processor.showHostBypass();
        EXPECT_EQ (d.processor.ioState().getRawParameterValue ("bypass")->load() > 0.5f, b.expectShown) << "block " << index++;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, HostSwitch,
    ::testing::Values (
        Case { "HostHeldOnNeverUndoesTheWindow", { { true, {}, false }, { true, 1.0f, true }, { true, {}, true }, { true, 0.0f, false } } },
        Case { "HostOffAndOnShowsInTheWindow", { { true, {}, false }, { false, {}, true }, { false, {}, true }, { true, {}, false } } },
        Case { "WindowAfterHostOffWins", { { false, {}, true }, { false, 0.0f, false }, { false, {}, false }, { true, {}, false } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
