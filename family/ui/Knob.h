#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace family
{
    // A rotary knob as users of professional plug-ins expect it: the right button opens the
    // host's menu for its parameter and never moves it; Shift drags at a tenth of the speed from
    // where the knob is; with focus, the arrow keys step it (Shift for fine steps) and Home/End
    // go to its ends, each press one complete gesture; text that reads as no number is ignored.
    class Knob : public juce::Slider
    {
    public:
        Knob();

        // The parameter the knob's attachment drives: asked for by the host menu, and bracketed
        // around each key press. May stay null (a knob without parameter has no menu).
        juce::RangedAudioParameter* parameter = nullptr;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        double getValueFromText (const juce::String&) override;

        // Shift slows a drag, and a key step, by this factor.
        static constexpr double fineFactor = 0.1;
        // A key step, as a proportion of the travel.
        static constexpr double keyStep = 0.01;

    private:
        void startedDragging() override  { dragging = true; }
        void stoppedDragging() override  { dragging = false; }
        void setAsOneGesture (double value);

        bool menuPress = false, dragging = false;
        juce::Point<float> lastDrag;
        double dragProportion = 0.0;
    };
}
