/*
 * Shows the generic controls in a window of at least 420 by 300 and stretches them to fill it.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"

TarnAudioProcessorEditor::TarnAudioProcessorEditor (TarnAudioProcessor& p)
    : juce::AudioProcessorEditor (p), controls (p)
{
    addAndMakeVisible (controls);
    setSize (std::max (420, controls.getWidth()), std::max (300, controls.getHeight()));
}

void TarnAudioProcessorEditor::resized()
{
    controls.setBounds (getLocalBounds());
}
