#pragma once

#include "family/ui/FamilyLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace family
{
    // Remembers which component a press started on, so that a caption stays with the control
    // being dragged even when the mouse wanders off it.
    class HoldTracker : public juce::MouseListener
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override  { pressed = e.originalComponent; }
        void mouseUp (const juce::MouseEvent&) override      { pressed = nullptr; }

        // While a press is held: whether it started on `c` or inside it. Otherwise: whether
        // the mouse is over `c` or one of its children.
        bool on (juce::Component& c) const;

    private:
        juce::Component::SafePointer<juce::Component> pressed;
    };

    // "NAME  value", the live caption of a control.
    juce::String guideText (const juce::String& name, const juce::String& value);

    // A section caption in small capitals, in a band 14 high at the top of `area`.
    void drawCaption (juce::Graphics& g, const FamilyLookAndFeel& look, const juce::String& text,
                      juce::Rectangle<int> area);

    // Buttons of the window never take keyboard focus, by Tab or by click.
    void noKeysOnButtons (juce::Component& root);
}
