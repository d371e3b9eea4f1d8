// `bx-host bench PLUGIN [--set ID=VALUE ...] PLUGIN ...`: the same generated programme through
// each plug-in, turn by turn, timing only the plug-ins' processBlock calls.
#include "BusSetup.h"
#include "Commands.h"
#include "Failure.h"
#include "Levels.h"
#include "ParameterValues.h"
#include "PluginLoading.h"
#include "Programme.h"
#include "RenderLoop.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace bxhost
{
namespace
{
    struct Contender
    {
        juce::String target;
        std::vector<Assignment> assignments;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::vector<double> nsPerFrame;
        Reduction reduction;
    };

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    // Output that lags by the plug-in's latency is compared with the input it came from.
    juce::AudioBuffer<float> alignedOutput (const juce::AudioBuffer<float>& out, int latency)
    {
        const int n = std::max (0, out.getNumSamples() - latency);
        juce::AudioBuffer<float> aligned (out.getNumChannels(), n);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            aligned.copyFrom (ch, 0, out, ch, latency, n);
        return aligned;
    }
}

int runBench (Arguments& args)
{
    std::vector<Contender> contenders;
    double seconds = 20.0, rate = 48000.0;
    int block = 512, rounds = 5;

    while (! args.empty())
    {
        if (! args.nextIsOption())
        {
            contenders.push_back ({ args.take(), {}, nullptr, {}, {} });
            continue;
        }

        const auto option = args.take();
        if (option == "--seconds")      seconds = args.doubleValueOf (option, 0.5, 3600.0);
        else if (option == "--rate")    rate = args.doubleValueOf (option, 8000.0, 768000.0);
        else if (option == "--block")   block = args.intValueOf (option, 1, 65536);
        else if (option == "--rounds")  rounds = args.intValueOf (option, 1, 100);
        else if (option == "--set")
        {
            if (contenders.empty())
                throw UsageError ("--set belongs after the plug-in it sets");
            contenders.back().assignments.push_back (Assignment::parse (args.valueOf (option)));
        }
        else
            throw UsageError ("bench does not take '" + option.toStdString() + "'");
    }

    if (contenders.empty())
        throw UsageError ("bench needs at least one plug-in");

    const auto programme = makeProgramme (rate, seconds);
    const auto inputLevels = windowLevels (programme, rate, 0.02, 0.01);
    PluginLoader loader;

    for (auto& c : contenders)
    {
        c.plugin = loader.load (c.target, rate, block);
        setUpBuses (*c.plugin, 2, 0);
    }

    // One untimed round warms caches and shows what each plug-in does to the level; then the
    // timed rounds take turns, so that a slow moment of the machine hits every plug-in alike.
    for (auto& c : contenders)
    {
        prepareForRender (*c.plugin, rate, block);
        applyAssignments (*c.plugin, c.assignments);   // after preparing: see the render command
        const auto out = renderBuffer (*c.plugin, programme, nullptr, block);
        const auto outputLevels = windowLevels (alignedOutput (out, c.plugin->getLatencySamples()), rate, 0.02, 0.01);
        c.reduction = gainReduction (inputLevels, outputLevels, -50.0f);
        c.plugin->releaseResources();
    }

    for (int round = 0; round < rounds; ++round)
    {
        for (auto& c : contenders)
        {
            prepareForRender (*c.plugin, rate, block);
            double inPlugin = 0.0;
            renderBuffer (*c.plugin, programme, nullptr, block, &inPlugin);
            c.plugin->releaseResources();
            c.nsPerFrame.push_back (1e9 * inPlugin / programme.getNumSamples());
        }
    }

    std::printf ("%.1f s of generated drums and voice, stereo, %.0f Hz, %d-sample blocks; median of %d rounds\n",
                 seconds, rate, block, rounds);
    // Costs are also given as a ratio to the first plug-in named, the yardstick of the run.
    std::printf ("%-34s %12s %10s %14s %12s %12s\n", "plug-in", "ns/frame", "x first", "% of a core", "avg GR dB", "peak GR dB");
    const double first = median (contenders.front().nsPerFrame);

    for (auto& c : contenders)
    {
        const auto d = c.plugin->getPluginDescription();
        const auto name = (d.name + " (" + d.pluginFormatName + ")").substring (0, 34);
        const double ns = median (c.nsPerFrame);
        std::printf ("%-34s %12.1f %10.2f %14.3f %12.1f %12.1f\n", name.toRawUTF8(), ns, first > 0.0 ? ns / first : 0.0,
                     ns * rate / 1e9 * 100.0, c.reduction.average, c.reduction.peak);
    }

    return 0;
}
}
