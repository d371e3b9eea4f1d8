#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace family
{
    // Fills the union of rectangles with the current colour, giving exactly the pixels that
    // filling one path of them gives (each added with Path::addRectangle, the non-zero rule).
    // The renderer's table for that path holds two edges per rectangle and row and sorts every
    // row; here each row is first reduced, with the renderer's own rounding, to its spans of
    // equal coverage, so a row through a run of overlapping rectangles costs two edges instead
    // of two per rectangle. The rectangles are given left to right (by x); their widths and
    // heights are positive.
    //
    // Works in the software renderer under a transform without rotation or mirroring; returns
    // false, having drawn nothing, anywhere else (the caller then fills the path).
    bool fillRectangleUnion (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rectangles);
}
