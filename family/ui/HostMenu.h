#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace family
{
    // The right mouse button belongs to the host: controls leave it to these two.

    // Whether the press is one a host would answer with its context menu.
    inline bool asksForMenu (const juce::MouseEvent& e)  { return e.mods.isPopupMenu(); }

    // Shows the host's context menu for `parameter` at the mouse, when the window the control
    // lives in was given a host context that offers one; otherwise does nothing.
    void showHostMenu (juce::Component& control, juce::AudioProcessorParameter* parameter);
}
