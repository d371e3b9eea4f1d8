#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace bxhost
{
// A one-line progress bar on stderr, drawn only when stderr is a terminal and the job is long.
class ProgressBar
{
public:
    ProgressBar (juce::int64 total, bool longJob);
    ~ProgressBar();
    void update (juce::int64 done);

private:
    juce::int64 total;
    bool shown;
    int lastPercent = -1;
};

// Offline processing as a host does it for a render: non-realtime mode, then prepared.
void prepareForRender (juce::AudioPluginInstance& plugin, double rate, int blockSize);

// Runs `total` frames through the plug-in in blocks of at most `blockSize`. `fill` writes a
// block's input (main channels first, then the sidechain's) into cleared channels; `sink`
// receives the processed block, whose first channels are the main output.
// Returns the seconds spent inside the plug-in's processBlock.
using BlockFill = std::function<void (juce::AudioBuffer<float>& block, juce::int64 position)>;
using BlockSink = std::function<void (const juce::AudioBuffer<float>& block, juce::int64 position)>;

double renderBlocks (juce::AudioPluginInstance& plugin, juce::int64 total, int blockSize,
                     const BlockFill& fill, const BlockSink& sink, ProgressBar* progress = nullptr);

// Renders a whole buffer of main input (and optional sidechain) and returns the main output.
juce::AudioBuffer<float> renderBuffer (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& main,
                                       const juce::AudioBuffer<float>* sidechain, int blockSize,
                                       double* secondsInPlugin = nullptr);
}
