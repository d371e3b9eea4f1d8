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

    const auto canonical = juce::AudioChannelSet::canonicalChannelSet (channels);
    return canonical.isDisabled() ? juce::AudioChannelSet::discreteChannels (channels) : canonical;
}

void setUpBuses (juce::AudioPluginInstance& plugin, int mainChannels, int sidechainChannels)
{
    auto layout = plugin.getBusesLayout();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        throw Failure ("the plug-in has no main audio input and output, so it is not an effect this host can render through");

    if (sidechainChannels > 0 && layout.inputBuses.size() < 2)
        throw Failure ("the plug-in has no sidechain input; render without --sidechain");

    const auto original = layout;
    layout.inputBuses.getReference (0) = channelSetFor (mainChannels);
    layout.outputBuses.getReference (0) = channelSetFor (mainChannels);

    for (int i = 1; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = (i == 1 && sidechainChannels > 0) ? channelSetFor (sidechainChannels)
                                                                                : juce::AudioChannelSet::disabled();
    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    if (plugin.setBusesLayout (layout))
        return;

    // Some plug-ins cannot switch their extra buses off: leave those as they were.
    for (int i = (sidechainChannels > 0 ? 2 : 1); i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = original.inputBuses[i];
    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = original.outputBuses[i];

    if (plugin.setBusesLayout (layout))
        return;

    if (sidechainChannels > 0)
    {
        auto mainOnly = layout;
        mainOnly.inputBuses.getReference (1) = original.inputBuses[1];
        if (plugin.setBusesLayout (mainOnly))
            throw Failure ("the plug-in does not take a " + describe (sidechainChannels) + " sidechain with "
                           + describe (mainChannels) + " audio");
    }

    throw Failure ("the plug-in does not take " + describe (mainChannels) + " audio on its main bus (input and output)");
}
}
