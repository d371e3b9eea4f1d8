#pragma once

#include "SoftwareRendererState.h"

#include <juce_graphics/juce_graphics.h>

namespace family
{
    // Fills a shape with the current colour as the software renderer does (its own table of
    // edges, clipped by its own clip, each pixel blended by its own arithmetic), but blends a
    // run of translucent pixels four at a time where the renderer goes pixel by pixel: the
    // same pixels, in a fraction of the time for shapes of long runs (areas, bars, glows).
    // Anywhere else (another renderer, a gradient, a target without alpha) it leaves the
    // shape to the renderer; fillSolid then returns false, having drawn nothing.
    bool fillSolid (juce::Graphics& g, const juce::Path& shape);

    // A table in the target's pixels, as the renderer's fillEdgeTable (table, 0, 0) fills it.
    void fillSolid (SoftwareRendererState& state, const juce::EdgeTable& table);
}
