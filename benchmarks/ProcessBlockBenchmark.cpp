// Cost of TarnAudioProcessor::processBlock per stereo frame at 48 kHz, at blocks of 1, 8, 32, 64
// and 512 samples (the benchmark's argument), so that a fit gives the fixed cost of a block and
// the cost of a frame (scripts/bench-blocks).
// Run: build/benchmarks/bx_bench_process   (the "per_frame" column is seconds per stereo frame)
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

struct Setup
{
    int sidechainChannels = 0;
    std::vector<std::pair<const char*, float>> params;
    bool truePeak = false;
    float level = 0.5f;   // programme peak level
};

void runBenchmark (benchmark::State& state, const Setup& setup)
{
    const int blockSize = (int) state.range (0);
    const juce::ScopedJuceInitialiser_GUI juce;
    TarnAudioProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (setup.sidechainChannels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    for (const auto& [id, value] : setup.params)
    {
        auto* p = processor.ioState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Disable the settings read in prepareToPlay from mattering: the mode is set afterwards.
    processor.prepareToPlay (rate, blockSize);
    processor.ioStage().truePeak = setup.truePeak;

    // A second of programme: a decaying drum-like burst every 250 ms over a sustained tone.
    const int channels = 2 + setup.sidechainChannels;
    const int seconds = 1;
    juce::AudioBuffer<float> programme (channels, (int) rate * seconds);
    juce::Random random (1);
    for (int i = 0; i < programme.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double burst = std::exp (-std::fmod (t, 0.25) * 30.0) * (random.nextFloat() * 2.0 - 1.0);
        const double toneL = 0.3 * std::sin (2 * M_PI * 220.0 * t), toneR = 0.3 * std::sin (2 * M_PI * 330.0 * t);
        for (int ch = 0; ch < channels; ++ch)
            programme.setSample (ch, i, setup.level * (float) (0.7 * burst + (ch % 2 ? toneR : toneL)));
    }

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, programme, ch, position, blockSize);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position = (position + blockSize) % (programme.getNumSamples() - blockSize);
    }

    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gr_dB"] = processor.history().grNowDb.load();
}
}

// Block sizes as arguments; filter with e.g. --benchmark_filter='/512$'.
#define BX_BLOCKS ->Arg (512)->Arg (64)->Arg (32)->Arg (8)->Arg (1)

BENCHMARK_CAPTURE (runBenchmark, defaults_samplePeak, Setup {}) BX_BLOCKS;
BENCHMARK_CAPTURE (runBenchmark, colour0, Setup { 0, { { "colour", 0.0f } } }) BX_BLOCKS;
BENCHMARK_CAPTURE (runBenchmark, gainMatch_colour100, Setup { 0, { { "gainMatch", 1.0f }, { "colour", 100.0f } } }) BX_BLOCKS;
BENCHMARK_CAPTURE (runBenchmark, colour100_heavyReduction, Setup { 0, { { "colour", 100.0f }, { "peak", 100.0f } }, false, 0.9f }) BX_BLOCKS;
BENCHMARK_CAPTURE (runBenchmark, sidechain_HP, Setup { 2, { { "scFilter", 150.0f } } }) BX_BLOCKS;
BENCHMARK_CAPTURE (runBenchmark, limit, Setup { 0, { { "mode", 1.0f } } }) BX_BLOCKS;
BENCHMARK_CAPTURE (runBenchmark, defaults_truePeak, Setup { 0, {}, true }) BX_BLOCKS;
BENCHMARK_CAPTURE (runBenchmark, gainMatch_colour100_truePeak, Setup { 0, { { "gainMatch", 1.0f }, { "colour", 100.0f }, { "peak", 100.0f } }, true, 0.9f }) BX_BLOCKS;

BENCHMARK_MAIN();
