#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A row of labelled pills of which one is selected; a click inside picks the pill under the
// release point, and a notch of the wheel the next pill along. The right button picks nothing.
class SegmentedSwitch : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    explicit SegmentedSwitch (juce::StringArray labels);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Called when the user has clicked a segment.
    virtual void userPicked (int) {}
    // Called on a press of the right button (a host's menu).
    virtual void userAskedForMenu() {}

    // The segment under a horizontal position; the gaps belong to their neighbours.
    int segmentAt (int x) const noexcept;

    juce::StringArray items;
    int selected = 0;
    int hovered = -1;

private:
    bool menuPress = false;
    juce::Time lastWheelTime;
};

// A segmented switch bound to a choice parameter: shows its choice, sets it with one gesture.
class SegmentedControl : public SegmentedSwitch
{
public:
    SegmentedControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                      juce::StringArray labels);

    void userPicked (int index) override;
    void userAskedForMenu() override;

private:
    void parameterChanged (float value);

    juce::RangedAudioParameter* parameter;
    juce::ParameterAttachment attachment;
};
