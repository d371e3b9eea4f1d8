#pragma once

#include "FamilyPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The family look: holds the palette of the current theme and draws knobs, pill toggles and
// labels in the family style. Owners call setDark on a theme change and repaint.
class FamilyLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FamilyLookAndFeel();

    void setDark (bool shouldBeDark);

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    // The value box under a knob, whose editing field fits its text and passes the right
    // button on to the knob.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    // As the framework draws a tip, with its text's layout kept while the text and colour stay:
    // a tip stays up over parts that repaint every frame, and each of their repaints paints it
    // again.
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    FamilyPalette palette = FamilyPalette::light();
    bool dark = false;

private:
    juce::String tipText;
    juce::Colour tipColour;
    juce::TextLayout tipLayout;
};

// The palette of the component's look-and-feel, or the light palette when that is not a
// family look (a component under another look is always drawn light).
const FamilyPalette& familyPalette (const juce::Component& component);

// The family typeface at `size` pixels, in its light or its regular style.
juce::Font familyFont (float size, bool light);
