#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace family
{
    // The DELTA pill of the header: switches "delta" with a press.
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
    // high-pass, double-click for off) and the LISTEN toggle. Dimmed while no external
    // sidechain is in use.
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

        // The HP box's text for a frequency: "HP  off" at 20 Hz, else "HP  120 Hz".
        static juce::String filterText (float hz);

        // Pixels of vertical drag that cover the whole HP range.
        static constexpr float dragRangePixels = 120.0f;

    private:
        bool active() const  { return listenAvailable && listenAvailable(); }

        std::function<bool()> listenAvailable;
        juce::RangedAudioParameter* filterParameter;
        juce::RangedAudioParameter* listenParameter;
        juce::ParameterAttachment filterAttachment;
        juce::ParameterAttachment listenAttachment;
        bool dragging = false;
        int dragStartY = 0;
        float dragStartValue = 0.0f;
    };
}
