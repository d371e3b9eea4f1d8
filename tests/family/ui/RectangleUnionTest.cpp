// Rectangles filled as one union through their rows' spans, against the same rectangles
// filled as one path by the renderer: every pixel the same, at the window's scales, with the
// shape between device pixels and under clips that cut through it.
#include "family/ui/RectangleUnion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using Rectangles = std::vector<juce::Rectangle<float>>;

// Bars 1.225 apart and 1.625 wide hanging from y = 18, as the history view draws them, with
// lengths from a fixed random sequence: runs of equal length, bars under a pixel, gaps.
Rectangles bars (bool capsOnly)
{
    juce::Random random (19);
    Rectangles r;
    float length = 20.0f;

    for (int i = 0; i < 150; ++i)
    {
        const int pick = random.nextInt (10);
        if (pick < 3)
            length = 0.6f + 60.0f * random.nextFloat();
        else if (pick == 3)
            continue;  // no bar here

        const float x = (float) i * 1.225f;
        if (capsOnly)
            r.emplace_back (x, 18.0f + length - 1.3f, 1.625f, 1.3f);
        else
            r.emplace_back (x, 18.0f, 1.625f, length);
    }

    return r;
}

// Wider rectangles that overlap several neighbours and each other's ends.
Rectangles piledUp()
{
    juce::Random random (5);
    Rectangles r;
    for (int i = 0; i < 60; ++i)
        r.emplace_back (3.1f * (float) i, 10.0f + 30.0f * random.nextFloat(), 0.3f + 9.0f * random.nextFloat(),
                        0.2f + 40.0f * random.nextFloat());
    return r;
}

struct Case
{
    const char* what;
    float scale, dx, dy;
    std::function<void (juce::Graphics&)> clip;
};

juce::Image paint (const Rectangles& shape, const Case& c, bool spans)
{
    juce::Image image (juce::Image::ARGB, 480, 240, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c2a3a), 0.0f, 0.0f, juce::Colour (0xffe8d8c0), 480.0f, 240.0f, false));
    g.fillAll();
    g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.dx, c.dy));
    if (c.clip)
        c.clip (g);

    g.setColour (juce::Colour (0x8cf08a24));
    if (spans)
    {
        EXPECT_TRUE (family::fillRectangleUnion (g, shape)) << c.what;
    }
    else
    {
        juce::Path path;
        for (const auto& r : shape)
            path.addRectangle (r);
        g.fillPath (path);
    }

    return image;
}
}

TEST (RectangleUnion, DrawsThePixelsOfThePathOfItsRectangles)
{
    const Case cases[] {
        { "100 %", 1.0f, 0.0f, 0.0f, {} },
        { "100 %, moved by whole pixels", 1.0f, 3.0f, 2.0f, {} },
        { "100 %, between pixels", 1.0f, 0.37f, 0.61f, {} },
        { "70 %", 0.7f, 0.0f, 0.0f, {} },
        { "70 %, between pixels", 0.7f, 0.2f, 0.45f, {} },
        { "130 %", 1.3f, 0.5f, 0.0f, {} },
        { "250 %", 2.5f, 0.0f, 0.0f, {} },
        { "250 %, between pixels", 2.5f, 0.75f, 0.25f, {} },
        { "clipped through the middle", 1.0f, 0.0f, 0.0f, [] (juce::Graphics& g) { g.reduceClipRegion (40, 25, 90, 30); } },
        { "clipped around a hole", 2.5f, 0.0f, 0.0f, [] (juce::Graphics& g) { g.excludeClipRegion ({ 30, 20, 40, 15 }); } },
        { "nothing left to draw", 1.0f, 0.0f, 0.0f, [] (juce::Graphics& g) { g.reduceClipRegion (0, 150, 10, 10); } },
    };

    for (const auto& shape : { bars (false), bars (true), piledUp() })
    {
        for (const auto& c : cases)
        {
            const auto expected = paint (shape, c, false), actual = paint (shape, c, true);
            const auto background = paint ({}, c, false);

            int different = 0, covered = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                {
                    different += expected.getPixelAt (x, y) != actual.getPixelAt (x, y);
                    covered += expected.getPixelAt (x, y) != background.getPixelAt (x, y);
                }

            EXPECT_EQ (different, 0) << c.what << ", " << shape.size() << " rectangles";
            // The comparison means something: the shape drew, except where the clip left nothing.
            EXPECT_EQ (covered > 50, std::string (c.what) != "nothing left to draw") << c.what << ": " << covered;
        }
    }
}

TEST (RectangleUnion, LeavesAMirroredTransformToThePath)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (40.0f, 0.0f));
    g.setColour (juce::Colours::white);

    EXPECT_FALSE (family::fillRectangleUnion (g, { { 5.0f, 5.0f, 10.0f, 10.0f } }));
    EXPECT_EQ (image.getPixelAt (30, 10).getAlpha(), 0) << "nothing drawn";
}
