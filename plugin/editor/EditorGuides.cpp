/*
 * Small editor helpers for hover and press tracking, guide and caption text, and keyboard focus.
 */
#include "EditorGuides.h"

namespace family
{
bool HoldTracker::on (juce::Component& c) const
{
    // While something is pressed it alone decides, so dragging across another component does not
    // switch to that one.
    if (auto* p = pressed.getComponent())
        return p == &c || c.isParentOf (p);

    return c.isMouseOverOrDragging (true);
}

juce::String guideText (const juce::String& name, const juce::String& value)
{
    return name.toUpperCase() + "  " + value;
}

void drawCaption (juce::Graphics& g, const FamilyLookAndFeel& look, const juce::String& text,
                  juce::Rectangle<int> area)
{
    g.setColour (look.palette.textDim);
    g.setFont (familyFont (10.5f, false).withExtraKerningFactor (0.12f));
    g.drawText (text.toUpperCase(), juce::Rectangle<float> ((float) area.getX(), (float) area.getY(), (float) area.getWidth(), 14.0f),
                juce::Justification::centred, true);
}

void noKeysOnButtons (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            // Two settings are needed: this one refuses focus altogether, the next stops a click
            // from grabbing it.
            button->setWantsKeyboardFocus (false);
            button->setMouseClickGrabsKeyboardFocus (false);
        }

        // Buttons added after this walk are not covered.
        noKeysOnButtons (*child);
    }
}
}
