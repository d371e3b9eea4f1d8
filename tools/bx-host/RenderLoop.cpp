/*
 * Feeds audio through a plug-in faster than real time and shows how far the job has got. Callers
 * run prepareForRender first; renderBlocks then walks the frames in order, and for each block
 * calls fill, processBlock and sink on one shared piece of memory. renderBuffer is built on it,
 * with a fill and a sink that copy from and to whole buffers. ProgressBar is optional and is
 * updated after each block.
 */
#include "RenderLoop.h"

#include <chrono>
#include <iostream>
#include <unistd.h>

namespace bxhost
{
// The member total is declared before shown, so it is already set when shown tests it. A total of
// 0 leaves the bar hidden, which keeps update from dividing by zero.
ProgressBar::ProgressBar (juce::int64 totalFrames, bool longJob)
    : total (totalFrames), shown (longJob && total > 0 && ::isatty (STDERR_FILENO) != 0)
{
}

ProgressBar::~ProgressBar()
{
    // lastPercent stays at -1 until the first draw, so a bar that never appeared erases nothing.
    if (shown && lastPercent >= 0)
        std::cerr << "\r\033[K" << std::flush;   // leave the line clean for what follows
}

void ProgressBar::update (juce::int64 done)
{
    if (! shown)
        return;

    // Multiplying first keeps the fraction: 36000 of 96000 frames gives 3600000 / 96000 = 37, and
    // then 37 * 40 / 100 = 14 filled cells and 26 dots.
    const int percent = (int) (100 * done / total);
    if (percent == lastPercent)
        return;

    lastPercent = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    std::cerr << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '.')
              << "] " << percent << "%" << std::flush;
}

void prepareForRender (juce::AudioPluginInstance& plugin, double rate, int blockSize)
{
    // Set before prepareToPlay so that a plug-in which checks the mode while preparing sees the
    // right one.
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (rate, blockSize);
}

double renderBlocks (juce::AudioPluginInstance& plugin, juce::int64 total, int blockSize,
                     const BlockFill& fill, const BlockSink& sink, ProgressBar* progress)
{
    // processBlock works in place, so the buffer needs room for the larger of the input and output
    // sides.
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> storage (std::max (channels, 1), blockSize);
    juce::MidiBuffer midi;
    std::chrono::steady_clock::duration inPlugin {};

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        // The last block may be short: 1000 frames in blocks of 512 run as 512 and then 488.
        const int n = (int) std::min<juce::int64> (blockSize, total - position);
        // This buffer only refers to the memory of storage, so a shorter block costs no
        // allocation.
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), storage.getNumChannels(), n);
        // storage still holds the previous block's output, which would be heard as input on
        // channels that fill leaves alone.
        block.clear();
        fill (block, position);

        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        plugin.processBlock (block, midi);
        inPlugin += std::chrono::steady_clock::now() - start;

        sink (block, position);

        if (progress != nullptr)
            progress->update (position + n);
    }

    return std::chrono::duration<double> (inPlugin).count();
}

juce::AudioBuffer<float> renderBuffer (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& main,
                                       const juce::AudioBuffer<float>* sidechain, int blockSize, double* secondsInPlugin)
{
    const int mainChannels = main.getNumChannels();
    juce::AudioBuffer<float> out (mainChannels, main.getNumSamples());

    auto fill = [&] (juce::AudioBuffer<float>& block, juce::int64 position) {
        const int n = block.getNumSamples();
        for (int ch = 0; ch < mainChannels; ++ch)
            block.copyFrom (ch, 0, main, ch, (int) position, n);

        // The sidechain follows the main channels: with stereo main, its channel 0 goes to block
        // channel 2. Channels that do not fit in the block are dropped.
        if (sidechain != nullptr)
            for (int ch = 0; ch < sidechain->getNumChannels() && mainChannels + ch < block.getNumChannels(); ++ch)
                block.copyFrom (mainChannels + ch, 0, *sidechain, ch, (int) position, n);
    };

    // Output lands at the position its input came from, so any delay the plug-in adds remains in
    // the result.
    auto sink = [&] (const juce::AudioBuffer<float>& block, juce::int64 position) {
        for (int ch = 0; ch < mainChannels; ++ch)
            out.copyFrom (ch, (int) position, block, ch, 0, block.getNumSamples());
    };

    const double seconds = renderBlocks (plugin, main.getNumSamples(), blockSize, fill, sink);
    if (secondsInPlugin != nullptr)
        *secondsInPlugin = seconds;
    return out;
}
}
