// `bx-host render PLUGIN --in IN.wav --out OUT.wav ...`: a file through a plug-in, as a host's
// offline render does it.
#include "AudioFiles.h"
#include "BusSetup.h"
#include "Commands.h"
#include "Failure.h"
#include "ParameterValues.h"
#include "PluginLoading.h"
#include "RenderLoop.h"

#include <iostream>

namespace bxhost
{
namespace
{
    // A default-constructed File means the option was not given; parse and runRender test for
    // that.
    struct RenderOptions
    {
        juce::String plugin;
        juce::File input, sidechain, output, state, saveState;
        std::vector<Assignment> assignments;
        int block = 512;
        int bits = 32;
    };

    // juce::File works with absolute paths, so a relative one is resolved against the working
    // directory; an absolute one passes through unchanged.
    juce::File fileArgument (Arguments& args, const juce::String& option)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (args.valueOf (option));
    }

    // The first word is taken as the plug-in whatever it looks like, so options must follow it.
    // Repeating an option replaces its earlier value, except --set, which adds to the list in
    // command-line order.
    RenderOptions parse (Arguments& args)
    {
        RenderOptions o;
        o.plugin = args.take();

        while (! args.empty())
        {
            const auto option = args.take();
            if (option == "--in")                o.input = fileArgument (args, option);
            else if (option == "--sidechain")    o.sidechain = fileArgument (args, option);
            else if (option == "--out")          o.output = fileArgument (args, option);
            else if (option == "--state")        o.state = fileArgument (args, option);
            else if (option == "--save-state")   o.saveState = fileArgument (args, option);
            else if (option == "--set")          o.assignments.push_back (Assignment::parse (args.valueOf (option)));
            else if (option == "--block")        o.block = args.intValueOf (option, 1, 65536);
            else if (option == "--bits")
            {
                o.bits = args.intValueOf (option, 16, 32);
                if (o.bits != 16 && o.bits != 24 && o.bits != 32)
                    throw UsageError ("--bits takes 16, 24 or 32 (float)");
            }
            else
                throw UsageError ("render does not take '" + option.toStdString() + "'");
        }

        // Checked after the loop because the options may come in any order.
        if (o.input == juce::File())
            throw UsageError ("render needs --in IN.wav");
        if (o.output == juce::File())
            throw UsageError ("render needs --out OUT.wav");
        return o;
    }

    juce::MemoryBlock readState (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
            throw Failure ("cannot read the state file " + file.getFullPathName().toStdString() + ": no such file");
        // runRender takes an empty block to mean that no --state was given, so an empty file has
        // to be refused here or it would be ignored without a word.
        if (bytes.isEmpty())
            throw Failure ("the state file " + file.getFullPathName().toStdString() + " is empty");
        return bytes;
    }

    // Three decimals: 66150 frames at 44100 Hz give "1.500 s".
    std::string seconds (juce::int64 frames, double rate)
    {
        return juce::String ((double) frames / rate, 3).toStdString() + " s";
    }
}

int runRender (Arguments& args)
{
    const auto o = parse (args);

    // Everything that can be checked before rendering is checked first: no output on a failure.
    auto input = openAudio (o.input, "input");
    const double rate = input->sampleRate;
    const int mainChannels = (int) input->numChannels;
    const auto frames = input->lengthInSamples;

    std::unique_ptr<juce::AudioFormatReader> sidechain;
    if (o.sidechain != juce::File())
    {
        sidechain = openAudio (o.sidechain, "sidechain");

        // Both files are read at the same frame position and nothing here resamples, so the rates
        // must be equal.
        if (sidechain->sampleRate != rate)
            throw Failure ("the sidechain runs at " + juce::String (sidechain->sampleRate).toStdString() + " Hz but the input at "
                           + juce::String (rate).toStdString() + " Hz; resample one of them");

        // A short sidechain would silently stop the compressor part-way: refuse it.
        if (sidechain->lengthInSamples < frames)
            throw Failure ("the sidechain (" + seconds (sidechain->lengthInSamples, rate) + ") is shorter than the input ("
                           + seconds (frames, rate) + ")");

        if (sidechain->lengthInSamples > frames)
            warn ("the sidechain is longer than the input; its last " + seconds (sidechain->lengthInSamples - frames, rate)
                  + " are not used");
    }

    const auto stateBytes = o.state != juce::File() ? readState (o.state) : juce::MemoryBlock();

    // Nothing is committed until the render has finished: an exception on the way leaves this
    // function before either commit() is reached.
    AtomicFile out (o.output);
    std::unique_ptr<AtomicFile> stateOut;
    if (o.saveState != juce::File())
        stateOut = std::make_unique<AtomicFile> (o.saveState);

    // Declared before the plug-in so that it is destroyed after it; the formats it holds must
    // outlive the instances they made.
    PluginLoader loader;
    auto plugin = loader.load (o.plugin, rate, o.block);
    const int sideChannels = sidechain != nullptr ? (int) sidechain->numChannels : 0;
    // The channel layout is settled before preparing, since JUCE expects bus layouts to change
    // only while a plug-in is not prepared.
    setUpBuses (*plugin, mainChannels, sideChannels);

    // State and values go in after preparing, as a host sets them on a running plug-in: JUCE's
    // LV2 hosting rebuilds the plug-in when it is prepared and would lose them.
    prepareForRender (*plugin, rate, o.block);
    if (! stateBytes.isEmpty())
        plugin->setStateInformation (stateBytes.getData(), (int) stateBytes.getSize());
    // Applied after the state so that a --set value overrides what the state file holds for the
    // same parameter.
    applyAssignments (*plugin, o.assignments);

    {
        auto writer = createWavWriter (out, rate, mainChannels, o.bits);
        // The flag is true for more than a minute of audio, which at 48000 Hz is over 2880000
        // frames.
        ProgressBar progress (frames, frames > (juce::int64) (60.0 * rate));

        // Fills one block in place: the input goes into the first mainChannels channels, the
        // sidechain into those after them. The length comes from the block itself, not from
        // o.block.
        auto fill = [&] (juce::AudioBuffer<float>& block, juce::int64 position) {
            const int n = block.getNumSamples();
            if (! input->read (block.getArrayOfWritePointers(), mainChannels, position, n))
                throw Failure ("reading " + o.input.getFullPathName().toStdString() + " failed");

            // The min keeps the read inside the block when it has fewer sidechain channels than
            // the file: with a stereo input and a three-channel block, only the first channel of a
            // stereo sidechain is read.
            if (sidechain != nullptr && ! sidechain->read (block.getArrayOfWritePointers() + mainChannels,
                                                           std::min (sideChannels, block.getNumChannels() - mainChannels), position, n))
                throw Failure ("reading " + o.sidechain.getFullPathName().toStdString() + " failed");
        };

        // Writes only the first mainChannels channels, so the output has the input's channel count
        // even when the block also carries the sidechain.
        auto sink = [&] (const juce::AudioBuffer<float>& block, juce::int64) {
            if (! writer->writeFromFloatArrays (block.getArrayOfReadPointers(), mainChannels, block.getNumSamples()))
                throw Failure ("cannot write " + o.output.getFullPathName().toStdString() + ": writing failed (disk full?)");
        };

        renderBlocks (*plugin, frames, o.block, fill, sink, &progress);
    }   // the writer completes the WAV header here

    plugin->releaseResources();
    // Must come after the scope above has closed; committed earlier, the file would still lack its
    // finished header.
    out.commit();

    if (stateOut != nullptr)
    {
        // The state is taken after the render, so it reflects the plug-in as the audio left it.
        // The WAV is already committed, so a failure from here on still reports an error but keeps
        // the audio.
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (! stateOut->temporary().replaceWithData (state.getData(), state.getSize()))
            throw Failure ("cannot write " + o.saveState.getFullPathName().toStdString() + ": writing failed");
        stateOut->commit();
    }

    std::cout << "wrote " << o.output.getFullPathName() << ": " << seconds (frames, rate) << ", " << mainChannels
              << (mainChannels == 1 ? " channel, " : " channels, ") << rate << " Hz, "
              << (o.bits == 32 ? "32-bit float" : std::to_string (o.bits) + "-bit") << "\n";
    return 0;
}
}
