#pragma once

#include "LeavesRightButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The header's light / dark switch; the owner sets its onClick.
class ThemeButton : public family::LeavesRightButton<juce::Button>
{
public:
    ThemeButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The pop-up help switch, shared by every instance of the family.
class HelpButton : public family::LeavesRightButton<juce::Button>
{
public:
    HelpButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // Repaints when the shared switch has changed since the button last showed it (from another
    // window); the owner's timer calls it.
    void followHelp();

private:
    bool shownOn = true;
};
