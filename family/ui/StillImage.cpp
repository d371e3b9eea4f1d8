#include "StillImage.h"
#include "StillBlit.h"

#include <cmath>

namespace family
{
namespace
{
    // Where the component's origin falls between device pixels: its position in the top-level
    // component, in that component's device pixels, less the whole pixels.
    juce::Point<float> subPixelOffset (const juce::Component& owner, float physicalScale)
    {
        const auto* top = owner.getTopLevelComponent();
        const auto origin = top->getLocalPoint (&owner, juce::Point<float>());
        const auto unit = top->getLocalPoint (&owner, juce::Point<float> (1.0f, 0.0f)).getDistanceFrom (origin);
        const auto device = origin * (unit > 0.0f ? physicalScale / unit : physicalScale);
        return { device.x - std::floor (device.x), device.y - std::floor (device.y) };
    }
}

void StillImage::draw (juce::Graphics& g, const juce::Component& owner, const Painter& paintStill)
{
    const float k = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();

    if (! (std::isfinite (k) && k > 0.0f) || bounds.isEmpty())
    {
        paintStill (g);
        return;
    }

    const auto frac = subPixelOffset (owner, k);

    if (image.isNull() || k != scale || frac != offset || bounds != size)
    {
        scale = k;
        offset = frac;
        size = bounds;
        // A size that the scale's float error lifts a hair over a whole pixel (520 x 0.7) ends
        // on that pixel: the row beyond it is not the component's.
        auto pixels = [k] (int length, float start) { return (int) std::ceil ((float) length * k + start - 1.0e-3f); };
        image = juce::Image (format, pixels (bounds.getWidth(), frac.x), pixels (bounds.getHeight(), frac.y), true);
        {
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (k).translated (frac));
            paintStill (ig);
        }
        // Drawn without alpha, kept with full alpha: the pixels an RGB picture's copy stores,
        // now copied a row at a time.
        if (format == juce::Image::RGB)
            image = withFullAlpha (image);
        ++renders;
    }

    // Back through the same scale and offset: the copy is a whole-pixel blit (the resampling
    // quality makes the renderer round the last float error away instead of filtering).
    const auto placement = juce::AffineTransform::translation (-frac).scaled (1.0f / k);
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    if ((format == juce::Image::RGB && copyOpaqueRows (g, image, placement)) || blitWithinClip (g, image, placement))
        return;

    g.drawImageTransformed (image, placement);
}
}
