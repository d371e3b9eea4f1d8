#pragma once

#include "FamilyLookAndFeel.h"
#include "IoHost.h"
#include "Knob.h"
#include "LeavesRightButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace family
{
    // The strip's own look, installed on the strip for all its children.
    class StripLook : public FamilyLookAndFeel
    {
    };

    // A toggle bound to a parameter that leaves the right button to the host: a press of it
    // opens the host's menu for the parameter and never switches it.
    class ParameterToggle : public LeavesRightButton<juce::ToggleButton>
    {
    public:
        using LeavesRightButton::LeavesRightButton;

        juce::RangedAudioParameter* parameter = nullptr;

    protected:
        void rightPressed() override;
    };

    // "Bypass": a pill that fills with the alert colour while engaged.
    class BypassToggle : public ParameterToggle
    {
    public:
        BypassToggle() : ParameterToggle ("Bypass") {}
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // The bar along the bottom of the window that every plug-in of the family shares: input and
    // output gain, gain match with the correction it applies now, and bypass.
    class IoStrip : public juce::Component,
                    public juce::Timer
    {
    public:
        explicit IoStrip (IoHost& host);
        ~IoStrip() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;

        // The read-out's text for a correction of `db`: sign (U+2212 for minus), one decimal, " dB".
        static juce::String matchText (float db);

        class MatchButton : public ParameterToggle
        {
        public:
            MatchButton() : ParameterToggle ("Match") {}
        };

        IoHost& host;
        StripLook look;
        Knob inKnob, outKnob;
        MatchButton matchButton;
        BypassToggle bypassButton;
        juce::Rectangle<int> matchReadout;

    private:
        using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
        using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

        bool readoutShown = false;

        std::unique_ptr<SliderAttachment> inAttachment, outAttachment;
        std::unique_ptr<ButtonAttachment> matchAttachment, bypassAttachment;
    };
}
