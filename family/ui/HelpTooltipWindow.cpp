/*
 * Filters tooltips through the shared help switch and, when BX_TIPS is set, prints an audit of the
 * parent's controls. The tip lookup answers an empty text for a suppressed component, which the
 * framework shows as no tip. The audit starts from a timer set in the constructor, then walks the
 * component tree depth first.
 */
#include "HelpTooltipWindow.h"
#include "HeaderButtons.h"

#include "family/settings/SharedSettings.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#if defined (__GNUC__)
 #include <cxxabi.h>
#endif

namespace family
{
namespace
{
    // The dynamic class name, readable where the compiler's names can be demangled.
    juce::String className (const juce::Component& c)
    {
        const char* name = typeid (c).name();
       #if defined (__GNUC__)
        int status = 0;
        // Given no buffer, __cxa_demangle allocates one with malloc, so the name is copied before
        // free releases it. On failure it returns null and the raw name is used.
        if (char* readable = abi::__cxa_demangle (name, nullptr, nullptr, &status))
        {
            const juce::String result (readable);
            std::free (readable);
            return result;
        }
       #endif
        return name;
    }
}

HelpTooltipWindow::HelpTooltipWindow (juce::Component* parent) : juce::TooltipWindow (parent)
{
    auditor.target = parent;

    if (std::getenv ("BX_TIPS") != nullptr)
        auditor.startTimer (120);
}

bool HelpTooltipWindow::showsTipFor (const juce::Component& component)
{
    // The help button's own tip always shows, so the switch can be found again.
    return family::helpOn() || dynamic_cast<const HelpButton*> (&component) != nullptr;
}

juce::String HelpTooltipWindow::getTipFor (juce::Component& component)
{
    return showsTipFor (component) ? juce::TooltipWindow::getTipFor (component) : juce::String();
}

void HelpTooltipWindow::Auditor::timerCallback()
{
    // Stopped first, so the audit prints once rather than every 120 ms.
    stopTimer();

    // The safe pointer turns null if the parent was deleted before the timer fired.
    if (target == nullptr)
        return;

    std::printf ("--- help text audit of %s (%dx%d)\n", className (*target).toRawUTF8(),
                 target->getWidth(), target->getHeight());
    auditTooltips (*target, 0);
    std::fflush (stdout);
}

void auditTooltips (juce::Component& parent, int depth)
{
    for (auto* child : parent.getChildren())
    {
        // Skipping a child here skips its whole subtree too.
        if (! child->isVisible() || child->getWidth() < 4 || child->getHeight() < 4)
            continue;

        auto* tipClient = dynamic_cast<juce::TooltipClient*> (child);
        auto* button = dynamic_cast<juce::Button*> (child);
        const bool control = tipClient != nullptr || button != nullptr
                             || dynamic_cast<juce::Slider*> (child) != nullptr
                             || dynamic_cast<juce::ComboBox*> (child) != nullptr;

        if (control)
        {
            const auto tip = tipClient != nullptr ? tipClient->getTooltip() : juce::String();

            // The value box inside each knob carries no tip of its own.
            if (tip.isEmpty() && dynamic_cast<juce::Slider*> (&parent) != nullptr)
                continue;

            std::printf ("%s%-28s %4d,%4d  %dx%d  [%s]  %s\n",
                         juce::String::repeatedString ("  ", depth).toRawUTF8(),
                         className (*child).toRawUTF8(), child->getX(), child->getY(),
                         child->getWidth(), child->getHeight(),
                         button != nullptr ? button->getButtonText().toRawUTF8() : "",
                         tip.isEmpty() ? "NO HELP TEXT" : tip.toRawUTF8());
        }

        // Controls are descended into as well as plain containers, and each level indents its
        // lines by two more spaces.
        auditTooltips (*child, depth + 1);
    }
}
}
