// A still picture's blits against the renderer's own: an opaque one copied a row at a time
// against the renderer's blit of the same picture kept without alpha, and a translucent one
// blitted over the clip's bounds only against the renderer's blit of it; every pixel the same,
// at the window's scales with the picture between device pixels, under clips of several
// rectangles, and partly outside the target.
#include "family/ui/StillBlit.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

struct Case
{
    const char* what;
    float scale;
    juce::Point<float> at;  // the picture's place in the canvas, before the scale
    std::function<void (juce::Graphics&)> clip;
};

// The target as a host's window holds it (something under the copy already), with the picture
// drawn as a still picture is: through the scale, back by its sub-pixel offset.
enum class Blit { renderer, opaqueRows, withinClip };

juce::Image paint (const Case& c, const juce::Image& picture, Blit blit)
{
    juce::Image target = uitest::noise (juce::Image::RGB, 300, 200, 3).convertedToFormat (juce::Image::ARGB);
    target.multiplyAllAlphas (0.6f);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (c.scale));
    g.addTransform (juce::AffineTransform::translation (c.at));
    if (c.clip)
        c.clip (g);

    const auto device = c.at * c.scale;
    const juce::Point<float> frac (device.x - std::floor (device.x), device.y - std::floor (device.y));
    const auto placement = juce::AffineTransform::translation (-frac).scaled (1.0f / c.scale);

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    if (blit == Blit::opaqueRows)
        EXPECT_TRUE (family::copyOpaqueRows (g, family::withFullAlpha (picture), placement)) << c.what;
    else if (blit == Blit::withinClip)
        EXPECT_TRUE (family::blitWithinClip (g, picture, placement)) << c.what;
    else
        g.drawImageTransformed (picture, placement);

    return target;
}

const Case cases[] {
    { "100 %", 1.0f, { 20.0f, 30.0f }, {} },
    { "100 %, partly outside", 1.0f, { 230.0f, -40.0f }, {} },
    { "70 %, between pixels", 0.7f, { 37.0f, 23.0f }, {} },
    { "130 %, between pixels", 1.3f, { 37.0f, 23.0f }, {} },
    { "250 %, between pixels, partly outside", 2.5f, { 46.3f, 17.0f }, {} },
    { "repainted areas", 1.0f, { 20.0f, 30.0f }, [] (juce::Graphics& g)
      {
          g.excludeClipRegion ({ 30, 10, 40, 20 });
          g.excludeClipRegion ({ -10, 50, 300, 7 });
      } },
    { "one area at 130 %", 1.3f, { 37.0f, 23.0f }, [] (juce::Graphics& g) { g.reduceClipRegion (12, 9, 61, 40); } },
    { "nothing left to draw", 1.0f, { 20.0f, 30.0f }, [] (juce::Graphics& g) { g.reduceClipRegion (-100, 0, 10, 10); } },
};

void expectTheRenderersPixels (const juce::Image& picture, Blit blit)
{
    for (const auto& c : cases)
    {
        const auto expected = paint (c, picture, Blit::renderer), actual = paint (c, picture, blit);
        EXPECT_EQ (uitest::differences (expected, actual), 0) << c.what;

        // The comparison means something: the copy changed the target, where anything was left.
        juce::Image before = uitest::noise (juce::Image::RGB, 300, 200, 3).convertedToFormat (juce::Image::ARGB);
        before.multiplyAllAlphas (0.6f);
        EXPECT_EQ (uitest::differences (before, expected) > 1000, std::string (c.what) != "nothing left to draw") << c.what;
    }
}
}

TEST (StillBlit, StoresThePixelsTheRenderersBlitStores)
{
    expectTheRenderersPixels (uitest::noise (juce::Image::RGB, 170, 110, 11), Blit::opaqueRows);
}

TEST (StillBlit, BlendsATranslucentPictureAsTheRenderersBlitWithinTheClip)
{
    expectTheRenderersPixels (uitest::noise (juce::Image::ARGB, 170, 110, 12), Blit::withinClip);
}

TEST (StillBlit, LeavesWhatItCannotBlitSoToTheRenderer)
{
    const auto picture = family::withFullAlpha (uitest::noise (juce::Image::RGB, 40, 40, 2));
    const std::pair<const char*, std::function<void (juce::Graphics&)>> cases[] {
        { "a clip that is not rectangles", [] (juce::Graphics& g)
          {
              juce::Path round;
              round.addEllipse (0.0f, 0.0f, 50.0f, 50.0f);
              g.reduceClipRegion (round);
          } },
        { "a transform that resamples", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f)); } },
        { "a scale left in the placement", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); } },
    };

    for (const auto& [what, set] : cases)
    {
        juce::Image target (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (target);
        set (g);
        EXPECT_FALSE (family::copyOpaqueRows (g, picture, {})) << what;
        EXPECT_FALSE (family::blitWithinClip (g, picture, {})) << what;
        EXPECT_EQ (target.getPixelAt (20, 20).getAlpha(), 0) << what << ": nothing drawn";
    }

    juce::Image rgbTarget (juce::Image::RGB, 60, 60, true);
    juce::Graphics g (rgbTarget);
    EXPECT_FALSE (family::copyOpaqueRows (g, picture, {})) << "an RGB target";
}

TEST (StillBlit, KeepsEachPixelWithFullAlpha)
{
    const auto rgb = uitest::noise (juce::Image::RGB, 9, 7, 4);
    const auto argb = family::withFullAlpha (rgb);

    ASSERT_EQ (argb.getFormat(), juce::Image::ARGB);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ (argb.getPixelAt (x, y).getARGB(), rgb.getPixelAt (x, y).getARGB() | 0xff000000u);
}
