#pragma once

#include "SoftwareRendererState.h"

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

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

    // A point of a row as the renderer's table holds it once sorted and summed: x in 256ths of
    // a pixel, and the level (0...255) from there to the row's next point.
    struct LevelPoint
    {
        int x, level;
    };

    // Rows of such points (each row's points in order of x, distinct, the last with level 0;
    // `rows` holds each row's y and the index of its first point in `points`), filled with the
    // current colour as the renderer fills a table holding them, without building the table.
    // Only where the colour is solid and one rectangle of the clip holds every pixel the rows
    // reach (the table is then drawn unclipped); returns false, having drawn nothing, elsewhere.
    bool fillSolid (SoftwareRendererState& state, const std::vector<std::pair<int, size_t>>& rows,
                    const std::vector<LevelPoint>& points);
}
