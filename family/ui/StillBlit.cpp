/*
 * Draws an image straight onto the software renderer's target when the placement amounts to a
 * whole-pixel shift and the clip is a list of rectangles. Both blit functions share blitOrigin for
 * the target position, and return true once nothing is left to draw, even if no pixel changed, or
 * false before touching the target so that the caller can fall back. StillImage::draw relies on
 * this, trying the row copy first, then the blended blit, then an ordinary image draw.
 */
#include "StillBlit.h"
#include "SoftwareRendererState.h"

#include <cstring>
#include <optional>

namespace family
{
namespace
{
    using RectangleClip = juce::RenderingHelpers::ClipRegions::RectangleListRegion<SoftwareRendererState>;
    using Region = juce::RenderingHelpers::ClipRegions::EdgeTableRegion<SoftwareRendererState>;

    // Where the renderer puts the picture's origin when it blits it whole-pixel, by its own
    // arithmetic; nothing when it would resample instead.
    std::optional<juce::Point<int>> blitOrigin (const SoftwareRendererState& state, const juce::AffineTransform& placement)
    {
        const auto t = state.transform.getTransformWith (placement);
        if (! SoftwareRendererState::isOnlyTranslationAllowingError (t, 0.002f))
            return {};

        // Positions are in 256ths of a pixel. Unless resampling quality is low, both fractions
        // must be under 32/256: 3.1 gives 793, fraction 25, and passes as pixel 3, while 2.99
        // gives 765, fraction 253, and is refused. At low quality any fraction is rounded to
        // nearest, so 3.6 gives 921 and lands on 4.
        auto tx = (int) (t.getTranslationX() * 256.0f), ty = (int) (t.getTranslationY() * 256.0f);
        if (! (state.interpolationQuality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
            return {};

        return juce::Point<int> ((tx + 128) >> 8, (ty + 128) >> 8);
    }
}

// Neither the picture's alpha nor the context's opacity is tested here; the caller guarantees
// both, as StillImage::draw does by setting opacity to 1 first.
bool copyOpaqueRows (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& placement)
{
    auto* state = softwareRendererState (g);
    if (state == nullptr || ! picture.isValid() || picture.getFormat() != juce::Image::ARGB
        || state->image.getFormat() != juce::Image::ARGB)
        return false;

    if (state->clip == nullptr)
        return true;

    const auto* clip = dynamic_cast<const RectangleClip*> (state->clip.get());
    const auto origin = blitOrigin (*state, placement);
    if (clip == nullptr || ! origin.has_value())
        return false;

    // Limiting the area to picture and target keeps the raw row copies inside both bitmaps.
    const auto area = juce::Rectangle<int> (origin->x, origin->y, picture.getWidth(), picture.getHeight())
                          .getIntersection (state->image.getBounds());
    if (area.isEmpty())
        return true;

    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (state->image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::readWrite);

    for (const auto& r : clip->clip)
    {
        const auto part = r.getIntersection (area);
        const auto bytes = (size_t) part.getWidth() * sizeof (juce::PixelARGB);

        // The target's data starts at the area's corner and the source's at the picture's, hence
        // the different offsets. An empty part has no rows.
        for (int y = part.getY(); y < part.getBottom(); ++y)
            std::memcpy (target.getPixelPointer (part.getX() - area.getX(), y - area.getY()),
                         source.getPixelPointer (part.getX() - origin->x, y - origin->y), bytes);
    }

    return true;
}

bool blitWithinClip (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& placement)
{
    auto* state = softwareRendererState (g);
    if (state == nullptr || ! picture.isValid())
        return false;

    if (state->clip == nullptr || state->fillType.colour.isTransparent())
        return true;

    const auto origin = blitOrigin (*state, placement);
    if (dynamic_cast<const RectangleClip*> (state->clip.get()) == nullptr || ! origin.has_value())
        return false;

    // Every pixel the clip leaves has full coverage, so each is blended alike whatever runs
    // the table cuts it into.
    const auto area = juce::Rectangle<int> (origin->x, origin->y, picture.getWidth(), picture.getHeight())
                          .getIntersection (state->image.getBounds())
                          .getIntersection (state->clip->getClipBounds());
    if (area.isEmpty())
        return true;

    // The result is null when the clip leaves nothing. The fill colour's alpha serves as the
    // picture's opacity.
    if (auto shape = state->clip->applyClipTo (*new Region (area)))
        shape->renderImageUntransformed (*state, picture, state->fillType.colour.getAlpha(), origin->x, origin->y, false);

    return true;
}

juce::Image withFullAlpha (const juce::Image& rgb)
{
    // Left uncleared, since the loop below writes every pixel.
    juce::Image argb (juce::Image::ARGB, rgb.getWidth(), rgb.getHeight(), false);
    const juce::Image::BitmapData source (rgb, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (argb, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < rgb.getHeight(); ++y)
        for (int x = 0; x < rgb.getWidth(); ++x)
            reinterpret_cast<juce::PixelARGB*> (target.getPixelPointer (x, y))
                ->set (*reinterpret_cast<const juce::PixelRGB*> (source.getPixelPointer (x, y)));

    return argb;
}
}
