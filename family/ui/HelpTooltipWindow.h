#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace family
{
    // The framework's tooltips, shown only while pop-up help is on (the help button's own tip
    // always shows, so the switch can be found again). With BX_TIPS set in the environment it
    // prints every visible control and its help text once, shortly after opening.
    class HelpTooltipWindow : public juce::TooltipWindow
    {
    public:
        explicit HelpTooltipWindow (juce::Component* parent);

        juce::String getTipFor (juce::Component&) override;

        // Whether pop-up help lets the component's tip show at all.
        static bool showsTipFor (const juce::Component&);

        struct Auditor : public juce::Timer
        {
            void timerCallback() override;
            juce::Component::SafePointer<juce::Component> target;
        };

        Auditor auditor;
    };

    // Prints the audit lines of the controls below `parent` to standard output.
    void auditTooltips (juce::Component& parent, int depth);
}
