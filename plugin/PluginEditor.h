#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TarnAudioProcessor;

// The plug-in window. Until the full editor lands it shows every parameter with the
// framework's generic controls, so the plug-in is usable in any host.
class TarnAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TarnAudioProcessorEditor (TarnAudioProcessor& processor);

    void resized() override;

private:
    juce::GenericAudioProcessorEditor controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnAudioProcessorEditor)
};
