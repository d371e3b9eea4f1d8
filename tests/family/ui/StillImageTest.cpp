// The still image against the drawing it stands for: at window scales that put the component
// between pixels, the copy lands on the pixels a direct paint draws, and it is drawn once.
#include "UiTestSupport.h"

#include "family/ui/FamilyLookAndFeel.h"
#include "family/ui/StillImage.h"

#include <gtest/gtest.h>

namespace
{
// Edges, text and a gradient, the kinds of drawing a still picture holds; through the still
// image or directly.
struct Picture : juce::Component
{
    explicit Picture (bool opaque) : still (opaque), coversAll (opaque) {}

    void paint (juce::Graphics& g) override
    {
        if (cached)
            still.draw (g, *this, [this] (juce::Graphics& sg) { draw (sg); });
        else
            draw (g);
    }

    void draw (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFFF8F4EC), 0.0f, juce::Colour (0xFF1F1D1A), (float) getHeight()));
        if (coversAll)
            g.fillAll();
        else
            g.fillRect (getLocalBounds());
        g.setColour (juce::Colour (0x8cfdfbf6));
        g.fillRoundedRectangle (6.5f, 5.0f, 70.0f, 40.0f, 9.0f);
        g.setColour (juce::Colour (0xFFEF7D2D));
        g.drawEllipse (20.0f, 50.0f, 24.0f, 18.0f, 1.5f);
        g.setFont (familyFont (11.0f, true));
        g.drawText ("still water", 10, 12, 80, 20, juce::Justification::centredLeft, false);
    }

    family::StillImage still;
    const bool coversAll;  // an opaque picture fills all it may
    bool cached = false;
};

// A window as the scaling editor builds it: a canvas scaled as a whole, the picture placed in
// it at a position that falls between device pixels at most scales.
struct Window
{
    explicit Window (bool opaque, float scale) : picture (opaque)
    {
        root.setSize (juce::roundToInt (200 * scale), juce::roundToInt (150 * scale));
        root.addAndMakeVisible (canvas);
        canvas.setBounds (0, 0, 200, 150);
        canvas.setTransform (juce::AffineTransform::scale (scale));
        canvas.addAndMakeVisible (picture);
        picture.setBounds (37, 23, 100, 80);
    }

    juce::Image shot (bool cached)
    {
        picture.cached = cached;
        return root.createComponentSnapshot (root.getLocalBounds(), true, 1.0f);
    }

    juce::Component root, canvas;
    Picture picture;
};
}

TEST (StillImage, CopiesThePixelsADirectPaintDrawsAtEveryScale)
{
    for (const bool opaque : { false, true })
        for (const float scale : { 0.7f, 1.0f, 1.3f, 2.5f })
        {
            Window window (opaque, scale);
            const auto direct = window.shot (false);
            const auto copied = window.shot (true);
            window.shot (true);
            EXPECT_EQ (window.picture.still.renders, 1) << "drawn once, scale " << scale;

            int worst = 0, apart = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                {
                    const int d = uitest::distance (direct.getPixelAt (x, y), copied.getPixelAt (x, y));
                    worst = std::max (worst, d);
                    apart += d > 0 ? 1 : 0;
                }

            // The same pixels, give or take a rounding in the last bit where an edge's partial
            // pixel is blended once more.
            EXPECT_LE (worst, 2) << "opaque " << opaque << ", scale " << scale;
            EXPECT_LE (apart, direct.getWidth() + direct.getHeight()) << "opaque " << opaque << ", scale " << scale;
        }
}

TEST (StillImage, DrawsAgainForANewScaleAndAfterForget)
{
    Window window (false, 1.0f);
    window.picture.cached = true;
    window.root.createComponentSnapshot (window.root.getLocalBounds(), true, 1.0f);
    window.root.createComponentSnapshot (window.root.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (window.picture.still.renders, 2);

    window.picture.still.forget();
    window.root.createComponentSnapshot (window.root.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (window.picture.still.renders, 3);
}
