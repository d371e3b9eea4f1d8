#pragma once

#include <juce_graphics/juce_graphics.h>

namespace family
{
    using SoftwareRendererState = juce::RenderingHelpers::SoftwareRendererSavedState;

    // The current state (transform, clip, fill) of the software renderer behind `g`, for
    // drawing in device pixels what the renderer would draw the same but slower; null when
    // `g` draws through another renderer.
    SoftwareRendererState* softwareRendererState (juce::Graphics& g);
}
