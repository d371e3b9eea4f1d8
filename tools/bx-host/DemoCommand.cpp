// `bx-host demo`: generated programme through the installed BX Tarn, written as WAV files (the
// output once more with Match on, to compare at equal loudness) and a picture of what the
// compressor did, with a short summary.
#include "AudioFiles.h"
#include "BusSetup.h"
#include "Commands.h"
#include "Failure.h"
#include "LevelPlot.h"
#include "Levels.h"
#include "ParameterValues.h"
#include "PluginLoading.h"
#include "Programme.h"
#include "RenderLoop.h"

#include <cstdio>
#include <iostream>

namespace bxhost
{
namespace
{
    // The summary and the plot's axis label spell out 48 kHz and 20 ms as text, so those words
    // must change together with these constants.
    constexpr double demoRate = 48000.0, demoSeconds = 10.0;
    constexpr int demoBlock = 512;
    constexpr double window = 0.02, hop = 0.005;   // 20 ms RMS windows every 5 ms
    constexpr float gateDb = -50.0f;

    juce::String fixed (double value, int decimals) { return juce::String (value, decimals); }

    // Repeats the assignments as ID=VALUE words for the summary; an empty list is reported as the
    // defaults rather than as a blank.
    juce::String settingsText (const std::vector<Assignment>& assignments)
    {
        juce::StringArray words;
        for (const auto& a : assignments)
            words.add (a.key + "=" + a.value);
        return words.isEmpty() ? juce::String ("the plug-in's defaults") : words.joinIntoString (" ");
    }
}

int runDemo (Arguments& args)
{
    juce::String target = installedTarnBundle().getFullPathName();
    // A relative --out-dir is resolved against the working directory; an absolute one replaces it,
    // as getChildFile does with such paths.
    auto outDir = juce::File::getCurrentWorkingDirectory();
    std::vector<Assignment> assignments;

    while (! args.empty())
    {
        const auto option = args.take();
        if (option == "--plugin")        target = args.valueOf (option);
        else if (option == "--out-dir")  outDir = juce::File::getCurrentWorkingDirectory().getChildFile (args.valueOf (option));
        else if (option == "--set")      assignments.push_back (Assignment::parse (args.valueOf (option)));
        else throw UsageError ("demo does not take '" + option.toStdString() + "'");
    }

    // Only the default location is checked here; another target goes straight to the loader. The
    // comparison is by path, so --plugin naming that same bundle is checked too.
    if (target == installedTarnBundle().getFullPathName() && ! installedTarnBundle().isDirectory())
        throw Failure ("BX Tarn is not installed in ~/.vst3 or /usr/lib/vst3 (scripts/run or the Debian package installs it; or pass --plugin PATH)");

    // Done before the renders, so that a folder that cannot be created stops the command before
    // the long work starts.
    if (! outDir.isDirectory() && ! outDir.createDirectory())
        throw Failure ("cannot create the folder " + outDir.getFullPathName().toStdString());

    PluginLoader loader;
    const auto input = makeProgramme (demoRate, demoSeconds);
    juce::String name;

    // Loads a new instance for each call, so the second render does not reuse the processor that
    // ran the first. Buses are shaped before preparing and parameters set after it, the same order
    // as in the bench command. As a side effect it fills `name`, which the plot title and the
    // summary read later.
    auto render = [&] (const std::vector<Assignment>& settings) {
        auto plugin = loader.load (target, demoRate, demoBlock);
        setUpBuses (*plugin, 2, 0);
        prepareForRender (*plugin, demoRate, demoBlock);
        applyAssignments (*plugin, settings);
        auto output = renderBuffer (*plugin, input, nullptr, demoBlock);
        plugin->releaseResources();
        name = plugin->getPluginDescription().name;
        return output;
    };

    // The same settings with the plug-in's own loudness match on, given last so that it wins.
    auto matchedSettings = assignments;
    matchedSettings.push_back ({ "gainMatch", "On" });

    const auto output = render (assignments);
    const auto matched = render (matchedSettings);

    const auto inLevels = windowLevels (input, demoRate, window, hop);
    const auto outLevels = windowLevels (output, demoRate, window, hop);
    // Measured on the plain output, not the matched one: gain added to restore loudness would be
    // subtracted from the reduction.
    const auto reduction = gainReduction (inLevels, outLevels, gateDb);

    const auto inFile = outDir.getChildFile ("demo-in.wav"), outFile = outDir.getChildFile ("demo-out.wav"),
               matchedFile = outDir.getChildFile ("demo-out-matched.wav"), pngFile = outDir.getChildFile ("demo.png");
    // Writing starts only after both renders have returned, so an exception from either leaves no
    // half-finished set of files.
    writeWav (inFile, input, demoRate);
    writeWav (outFile, output, demoRate);
    writeWav (matchedFile, matched, demoRate);
    savePng (plotLevels (inLevels, outLevels, reduction, name + ": generated drums and voice, input and output level",
                         "level (dBFS, 20 ms RMS)"),
             pngFile);

    // Only the loudness needs the rate, because its filters and block lengths depend on it; RMS
    // and peak work on the samples alone.
    auto describe = [] (const juce::AudioBuffer<float>& audio) {
        return fixed (integratedLoudness (audio, demoRate), 1) + " LUFS integrated (BS.1770: K-weighted, gated), RMS "
               + fixed (rmsDb (audio), 1) + " dBFS, peak " + fixed (peakDb (audio), 1) + " dBFS";
    };

    std::cout << name << " on " << demoSeconds << " s of generated drums and voice (48 kHz stereo)"
              << ", settings: " << settingsText (assignments) << "\n"
              << "  gain reduction: peak " << fixed (reduction.peak, 1) << " dB, average " << fixed (reduction.average, 1)
              << " dB (input minus output level, 20 ms RMS windows, where the input is above " << gateDb << " dBFS)\n"
              << "  input:  " << describe (input) << "\n"
              << "  output: " << describe (output) << "\n"
              << "  output with Match on: " << describe (matched) << "\n"
              << "  files:  " << inFile.getFullPathName() << "\n"
              << "          " << outFile.getFullPathName() << "\n"
              << "          " << matchedFile.getFullPathName() << "\n"
              << "          " << pngFile.getFullPathName() << "\n";
    return 0;
}
}
