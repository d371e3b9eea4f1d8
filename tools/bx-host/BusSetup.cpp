/*
 * Fits a plug-in's buses to the audio it will be given, by offering a series of layouts until the
 * plug-in accepts one. Every candidate starts from a copy of the layout found on entry, so changes
 * made for a refused attempt do not carry over into the next. When all are refused, the original
 * layout may still serve for audio without a sidechain; otherwise an exception says what was
 * refused.
 */
#include "BusSetup.h"
#include "Failure.h"

namespace bxhost
{
namespace
{
    std::string describe (int channels)
    {
        return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string (channels) + "-channel";
    }
}

juce::AudioChannelSet channelSetFor (int channels)
{
    if (channels == 1) return juce::AudioChannelSet::mono();
    if (channels == 2) return juce::AudioChannelSet::stereo();

    // Larger counts take JUCE's usual speaker layout, 6 channels becoming 5.1. Where that set
    // comes back disabled, discrete channels stand in, so the result still has the count asked
    // for.
    const auto canonical = juce::AudioChannelSet::canonicalChannelSet (channels);
    return canonical.isDisabled() ? juce::AudioChannelSet::discreteChannels (channels) : canonical;
}

void setUpBuses (juce::AudioPluginInstance& plugin, int mainChannels, int sidechainChannels)
{
    const auto original = plugin.getBusesLayout();

    // Checked before anything indexes bus 0, which the code below does on both sides.
    if (original.inputBuses.isEmpty() || original.outputBuses.isEmpty())
        throw Failure ("the plug-in has no main audio input and output, so it is not an effect this host can render through");

    if (sidechainChannels > 0 && original.inputBuses.size() < 2)
        throw Failure ("the plug-in has no sidechain input; render without --sidechain");

    // A bus that already has the right number of channels keeps its own layout (LV2 plug-ins
    // show theirs as discrete channels); otherwise mono or stereo, then discrete channels.
    auto shaped = [] (const juce::AudioChannelSet& current, int channels, bool discrete) {
        if (current.size() == channels)
            return current;
        return discrete ? juce::AudioChannelSet::discreteChannels (channels) : channelSetFor (channels);
    };

    // Offers one complete layout and returns whether the plug-in took it. Input bus 1 is handled
    // apart from the other extras: with no sidechain it goes off even when extrasOff is false, so
    // only inputs from 2 and outputs from 1 follow that flag.
    auto attempt = [&] (bool discrete, bool extrasOff) {
        auto layout = original;
        layout.inputBuses.getReference (0) = shaped (original.inputBuses[0], mainChannels, discrete);
        layout.outputBuses.getReference (0) = shaped (original.outputBuses[0], mainChannels, discrete);

        if (original.inputBuses.size() > 1)
            layout.inputBuses.getReference (1) = sidechainChannels > 0
                                                     ? shaped (original.inputBuses[1], sidechainChannels, discrete)
                                                     : juce::AudioChannelSet::disabled();

        // Some plug-ins cannot switch their extra buses off: then those stay as they were.
        for (int i = 2; i < layout.inputBuses.size() && extrasOff; ++i)
            layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();
        for (int i = 1; i < layout.outputBuses.size() && extrasOff; ++i)
            layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        return plugin.setBusesLayout (layout);
    };

    // Four tries at most: named layouts with the extras off, then with the extras kept, then the
    // same pair with discrete channels. The first success returns with that layout in force.
    for (bool discrete : { false, true })
        for (bool extrasOff : { true, false })
            if (attempt (discrete, extrasOff))
                return;

    // LV2 plug-ins may carry their sidechain as extra channels of the main input: those get
    // silence, and the plug-in runs on its own signal.
    if (sidechainChannels == 0 && original.outputBuses[0].size() == mainChannels
        && original.inputBuses[0].size() > mainChannels && plugin.setBusesLayout (original))
    {
        warn ("the plug-in's main input has " + std::to_string (original.inputBuses[0].size())
              + " channels; the ones past the audio's " + std::to_string (mainChannels) + " get silence");
        return;
    }

    if (sidechainChannels > 0 && original.inputBuses.size() > 1)
    {
        // Only a probe to word the error: if the main audio passes with the sidechain off, the
        // sidechain was what the plug-in refused. Success here still throws, since a sidechain was
        // asked for.
        auto mainOnly = original;
        mainOnly.inputBuses.getReference (0) = channelSetFor (mainChannels);
        mainOnly.outputBuses.getReference (0) = channelSetFor (mainChannels);
        mainOnly.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
        if (plugin.setBusesLayout (mainOnly))
            throw Failure ("the plug-in does not take a " + describe (sidechainChannels) + " sidechain with "
                           + describe (mainChannels) + " audio");
    }

    throw Failure ("the plug-in does not take " + describe (mainChannels) + " audio on its main bus (input and output)");
}
}
