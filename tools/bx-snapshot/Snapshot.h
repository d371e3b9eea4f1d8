#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace snapshot
{
    struct Request
    {
        double scale = 1.0;  // of the window's base size
        bool dark = false;
        double seconds = 2.0;  // of audio fed before the picture is taken
        juce::StringPairArray parameters;  // plain values by parameter ID, set before the audio
        juce::String focus;  // a control held pressed, as while dragging it: its help text's first words
    };

    // Builds a processor and its window, plays audio through it while ticking every timer of
    // the window once per 33 ms of audio, and renders the window at a scale factor of 1.
    // Fails (with the reason in `error`) for a parameter ID the plug-in does not have, or a
    // focus that names no control.
    juce::Image render (const Request& request, juce::String& error);
}
