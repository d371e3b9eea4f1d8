// Shapes filled with runs blended four pixels at a time against the renderer's own fill of the
// same shapes: every pixel the same, over a background of noise (so every blend's arithmetic
// shows), at the window's scales with the shapes between device pixels and under clips.
#include "family/ui/SolidFill.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A polyline of a level history (jumps, slopes, flat stretches), its area and its stroked
// outline as the history view draws them, and rounded glows.
juce::Path line()
{
    // The fixed seed makes every call return the same polyline, so `area()` and `outline()` follow
    // the same points each time they are built.
    juce::Random random (8);
    juce::Path p;
    float y = 90.0f;
    for (int i = 0; i < 160; ++i)
    {
        // About one point in six jumps to a height from 20 to 120; the others drift by at most 1.5
        // from the one before.
        y = random.nextInt (6) == 0 ? 20.0f + 100.0f * random.nextFloat() : y + 3.0f * (random.nextFloat() - 0.5f);
        const juce::Point<float> at (2.0f + (float) i * 1.225f, y);
        if (i == 0)
            p.startNewSubPath (at);
        else
            p.lineTo (at);
    }
    return p;
}

juce::Path area()
{
    // The last point lies at x = 2 + 159 * 1.225 = 196.775, so the closing edge slants slightly
    // out to 198 before the base runs back at y = 130.
    auto p = line();
    p.lineTo (198.0f, 130.0f);
    p.lineTo (2.0f, 130.0f);
    p.closeSubPath();
    return p;
}

juce::Path outline (float scale)
{
    juce::Path p;
    // The scale only sets how finely the curves are worked out. The path stays in unscaled
    // coordinates, and the transform in `paint` enlarges it.
    juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (p, line(), {}, scale);
    return p;
}

juce::Path glows()
{
    juce::Path p;
    // With its sides at x = 20.5 and 90.5, this shape half covers a pixel column on each side at
    // 100 %.
    p.addRoundedRectangle (juce::Rectangle<float> (20.5f, 10.0f, 70.0f, 110.0f), 12.0f);
    p.addEllipse (120.0f, 20.0f, 60.0f, 40.0f);
    return p;
}

// The offsets are in device pixels because they apply after the scale: at 2.5 with dx = 0.75, x =
// 10 lands at 25.75. An empty `clip` means no clipping.
struct Case
{
    const char* what;
    float scale, dx, dy;
    std::function<void (juce::Graphics&)> clip;
};

juce::Image paint (const juce::Path& shape, juce::Colour colour, const Case& c, bool runs)
{
    // Both fills must start from identical noise, or the comparison would count background
    // differences. The area at 250 % reaches about 496 x 326, so it fits.
    auto image = uitest::noise (juce::Image::ARGB, 520, 340, 1);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.dx, c.dy));
    // Set after the transform, the clip is in the shape's coordinates and scales with it.
    if (c.clip)
        c.clip (g);

    g.setColour (colour);
    // The fill happens inside the expectation, so a refusal fails the test instead of falling back
    // to `fillPath`. True is expected even when the clip leaves nothing.
    if (runs)
        EXPECT_TRUE (family::fillSolid (g, shape)) << c.what;
    else
        g.fillPath (shape);

    return image;
}

}

TEST (SolidFill, DrawsThePixelsOfTheRenderersFill)
{
    const Case cases[] {
        { "100 %", 1.0f, 0.0f, 0.0f, {} },
        { "100 %, between pixels", 1.0f, 0.37f, 0.61f, {} },
        { "70 %, between pixels", 0.7f, 0.2f, 0.45f, {} },
        { "130 %", 1.3f, 0.5f, 0.0f, {} },
        { "250 %, between pixels", 2.5f, 0.75f, 0.25f, {} },
        { "clipped through the middle", 1.0f, 0.0f, 0.0f, [] (juce::Graphics& g) { g.reduceClipRegion (40, 25, 90, 30); } },
        { "clipped around a hole", 2.5f, 0.0f, 0.0f, [] (juce::Graphics& g) { g.excludeClipRegion ({ 30, 20, 40, 15 }); } },
        { "clipped to a round shape", 1.3f, 0.0f, 0.0f, [] (juce::Graphics& g)
          {
              // A curved clip covers the pixels on its rim only partly, so its coverage has to
              // combine with the shape's.
              juce::Path round;
              round.addEllipse (10.0f, 10.0f, 150.0f, 90.0f);
              g.reduceClipRegion (round);
          } },
        { "nothing left to draw", 1.0f, 0.0f, 0.0f, [] (juce::Graphics& g) { g.reduceClipRegion (0, 300, 10, 10); } },
    };
    // Alpha 3 moves a channel by about 3 at most, where rounding matters most; 0xff is the opaque
    // case.
    const juce::Colour colours[] { juce::Colour (0x6b9a9a9a), juce::Colour (0x8cf08a24), juce::Colour (0x03ffffff),
                                   juce::Colour (0xfff08a24) };

    for (const auto& c : cases)
        for (const auto& colour : colours)
            for (const auto& [name, shape] : { std::pair { "area", area() }, std::pair { "outline", outline (c.scale) },
                                               std::pair { "glows", glows() } })
            {
                const auto expected = paint (shape, colour, c, false), actual = paint (shape, colour, c, true);
                EXPECT_EQ (uitest::differences (expected, actual), 0) << c.what << ", " << name << ", colour " << colour.toString();

                // The comparison means something: the shape drew, except where the clip left nothing.
                const bool drew = uitest::differences (expected, uitest::noise (juce::Image::ARGB, 520, 340, 1)) > 50;
                // `std::string` makes this compare characters; two `const char*` would compare
                // addresses.
                EXPECT_EQ (drew, std::string (c.what) != "nothing left to draw") << c.what << ", " << name;
            }
}

TEST (SolidFill, FillsATableAsTheRenderersTableFill)
{
    juce::RectangleList<float> list;
    // From 10.25 to 90.75 and half a pixel high, this gives partial coverage on both ends and
    // along the whole row.
    list.addWithoutMerging ({ 10.25f, 12.0f, 80.5f, 0.5f });
    list.addWithoutMerging ({ 30.0f, 13.0f, 40.0f, 1.0f });
    list.addWithoutMerging ({ 5.5f, 20.0f, 100.0f, 30.0f });
    const juce::EdgeTable table (list);

    // With `runs` false both images use the renderer's table fill, a control showing that the
    // setup itself adds no differences.
    for (const bool runs : { false, true })
        for (const juce::Colour colour : { juce::Colour (0x8cf08a24), juce::Colour (0xfff08a24) })
        {
            auto expected = uitest::noise (juce::Image::ARGB, 120, 60, 2), actual = uitest::noise (juce::Image::ARGB, 120, 60, 2);
            for (auto* image : { &expected, &actual })
            {
                juce::Graphics g (*image);
                // The hole lies inside the largest rectangle and splits its rows 25 to 34 in two.
                g.excludeClipRegion ({ 40, 25, 10, 10 });
                g.setColour (colour);
                auto* state = family::softwareRendererState (g);
                ASSERT_NE (state, nullptr);
                if (image == &actual && runs)
                    family::fillSolid (*state, table);
                else
                    state->fillEdgeTable (table, 0.0f, 0);
            }
            EXPECT_EQ (uitest::differences (expected, actual), 0) << colour.toString();
            // The table touches roughly 3000 pixels outside the hole, so a mostly missing fill
            // fails here.
            EXPECT_GT (uitest::differences (expected, uitest::noise (juce::Image::ARGB, 120, 60, 2)), 2000);
        }
}

// A false return must leave the image untouched, so that a caller can then fill the path normally
// without blending twice.
TEST (SolidFill, LeavesGradientsAndTargetsWithoutAlphaToTheRenderer)
{
    juce::Image argb (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (argb);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::red, 0.0f, juce::Colours::blue, 40.0f));
    EXPECT_FALSE (family::fillSolid (g, glows()));
    // The point (30, 20) is inside the rounded rectangle, so a fill would show there.
    EXPECT_EQ (argb.getPixelAt (30, 20).getAlpha(), 0) << "nothing drawn";

    juce::Image rgb (juce::Image::RGB, 40, 40, true);
    juce::Graphics h (rgb);
    h.setColour (juce::Colours::white);
    EXPECT_FALSE (family::fillSolid (h, glows()));
    // Without an alpha channel, red stands in: white on the cleared black image would read 255.
    EXPECT_EQ (rgb.getPixelAt (30, 20).getRed(), 0) << "nothing drawn";
}
