#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace family
{
    // The DELTA pill of the header: switches "delta" with a press; the right button opens the
    // host's menu for "delta".
    class DeltaControl : public juce::Component,
                         public juce::SettableTooltipClient
    {
    public:
        explicit DeltaControl (juce::AudioProcessorValueTreeState& state);

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        juce::RangedAudioParameter* parameter;
        juce::ParameterAttachment attachment;
    };

    // The SIDECHAIN group of the header: the HP box (drag up and down for the sidechain
    // high-pass, Shift for a tenth of the speed, the wheel, double-click for off) and the LISTEN
    // toggle. The right button opens the host's menu for the box under it. Dimmed while no
    // external sidechain is in use.
    class SidechainControl : public juce::Component,
                             public juce::SettableTooltipClient
    {
    public:
        SidechainControl (juce::AudioProcessorValueTreeState& state, std::function<bool()> listenAvailable);

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

        // The HP box's text for a frequency: "HP  off" at 20 Hz, else "HP  120 Hz".
        static juce::String filterText (float hz);

        // Pixels of vertical drag that cover the whole HP range.
        static constexpr float dragRangePixels = 120.0f;
        // Shift slows the drag by this factor.
        static constexpr float fineFactor = 0.1f;
        // One notch of the wheel (a delta of 1 / 0.15 moves the whole range), as the knobs, but
        // never less than one of the parameter's steps.
        static constexpr float wheelProportion = 0.15f;

    private:
        bool active() const  { return listenAvailable && listenAvailable(); }

        std::function<bool()> listenAvailable;
        juce::RangedAudioParameter* filterParameter;
        juce::RangedAudioParameter* listenParameter;
        juce::ParameterAttachment filterAttachment;
        juce::ParameterAttachment listenAttachment;
        bool dragging = false;
        // The drag counts from the last move, so Shift changes its speed without a jump.
        float dragLastY = 0.0f;
        float dragValue = 0.0f;
        juce::Time lastWheelTime;
    };
}
