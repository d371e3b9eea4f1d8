#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace bxhost
{
juce::AudioChannelSet channelSetFor (int channels);

// Puts the plug-in's buses in the shape of the audio it is given: the main input and output
// with `mainChannels`, the second input bus (the sidechain) with `sidechainChannels` or off
// when that is 0, any other bus off. Throws Failure naming what the plug-in refused.
void setUpBuses (juce::AudioPluginInstance& plugin, int mainChannels, int sidechainChannels);
}
