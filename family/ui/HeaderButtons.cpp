/*
 * Two header buttons drawn as vector shapes in the family palette, so a theme change needs only a
 * repaint. The help button's state lives in the shared settings; the button keeps a copy of what
 * it last showed, and painting reads that copy.
 */
#include "HeaderButtons.h"
#include "FamilyLookAndFeel.h"

#include "family/settings/SharedSettings.h"

namespace
{
    juce::Colour inkOf (const juce::Component& button, bool highlighted, bool down)
    {
        const auto& palette = familyPalette (button);
        return highlighted || down ? palette.text : palette.textDim;
    }
}

ThemeButton::ThemeButton() : LeavesRightButton ("theme")
{
    setTooltip ("Switch light / dark");
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void ThemeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float x = (float) (getWidth() - 16) / 2.0f, y = (float) (getHeight() - 16) / 2.0f;
    g.setColour (inkOf (*this, highlighted, down));
    // Half the 1.5 px stroke lies outside the ellipse, so the 0.75 inset keeps the ring within its
    // 16 px box: 0.75 + 14.5 + 0.75 = 16.
    g.drawEllipse (x + 0.75f, y + 0.75f, 14.5f, 14.5f, 1.5f);

    juce::Path half;
    // Angles run clockwise from the top, so 0 to pi fills the right half.
    half.addPieSegment (x + 2.5f, y + 2.5f, 11.0f, 11.0f, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    g.fillPath (half);
}

HelpButton::HelpButton() : LeavesRightButton ("help"), shownOn (family::helpOn())
{
    setTooltip ("Pop-up help: on or off");
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    onClick = [this]
    {
        family::toggleHelp();
        // Must follow the toggle, since it reads the setting back.
        followHelp();
    };
}

void HelpButton::followHelp()
{
    // Repaints only on a real change, so repeated calls are cheap.
    if (const bool on = family::helpOn(); on != shownOn)
    {
        shownOn = on;
        repaint();
    }
}

void HelpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& palette = familyPalette (*this);
    const float x = (float) (getWidth() - 18) / 2.0f, y = (float) (getHeight() - 18) / 2.0f;
    juce::Colour glyph;

    // While help is on, hover and press change nothing.
    if (shownOn)
    {
        g.setColour (palette.accent);
        g.fillEllipse (x, y, 18.0f, 18.0f);
        glyph = palette.textOnAccent;
    }
    else
    {
        glyph = inkOf (*this, highlighted, down);
        g.setColour (glyph);
        g.drawEllipse (x + 0.75f, y + 0.75f, 16.5f, 16.5f, 1.5f);
    }

    g.setColour (glyph);
    g.setFont (familyFont (13.0f, false));
    g.drawText ("?", juce::Rectangle<int> (juce::roundToInt (x), juce::roundToInt (y), 18, 18),
                juce::Justification::centred, false);
}
