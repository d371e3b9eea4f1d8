#pragma once

#include <juce_graphics/juce_graphics.h>

namespace family
{
    // Copies an opaque picture (an ARGB image whose every pixel has full alpha) onto the
    // software renderer's ARGB target through `placement`, a row at a time, where the renderer
    // itself would blit it whole-pixel through a clip of rectangles at full opacity: the pixels
    // it stores are the picture's, as the renderer's own copy stores them, without its
    // per-pixel conversion. Returns false, having drawn nothing, anywhere else (another
    // renderer or target format, a clip that is not rectangles, a transform that resamples).
    bool copyOpaqueRows (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& placement);

    // Blits a picture through `placement` as the renderer does where it would blit it
    // whole-pixel through a clip of rectangles, but over the clip's bounds only: the renderer
    // makes its table for the whole picture and cuts away what the clip leaves out, row by
    // row, which for a narrow repaint of a tall picture is most of the work. Returns false,
    // having drawn nothing, where it would not blit so.
    bool blitWithinClip (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& placement);

    // The picture of an RGB image as copyOpaqueRows takes it: each pixel with full alpha, as
    // the renderer stores an RGB pixel in an ARGB target.
    juce::Image withFullAlpha (const juce::Image& rgb);
}
