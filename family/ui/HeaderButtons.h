#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header's light / dark switch; the owner sets its onClick.
class ThemeButton : public juce::Button
{
public:
    ThemeButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The pop-up help switch, shared by every instance of the family.
class HelpButton : public juce::Button
{
public:
    HelpButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
