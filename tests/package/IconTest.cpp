// The installed icon as the build renders it (256 px from packaging/bx-tarn.svg): the vendor's
// emblem as the editor's header draws it, in the light palette. The SVG's 32-unit grid puts each
// unit at 8 pixels: the peak is the triangle (8,18) (16,5) (24,18), the waves cross x = 16 at
// y = 22 (full accent) and y = 26 (accent at 0.55), on the background's gradient from y = 0.5
// to 31.5, inside a square with corners rounded by 6.
#include "family/ui/FamilyPalette.h"

#include <gtest/gtest.h>

namespace
{
constexpr float unit = 256.0f / 32.0f;

juce::Colour pixelAt (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x * unit - 0.5f), juce::roundToInt (y * unit - 0.5f));
}

void expectNear (juce::Colour actual, juce::Colour expected, const char* where)
{
    const int tolerance = 3;   // the renderer's antialiasing and 8-bit rounding
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << where;
}

// The background's gradient at height y (in units).
juce::Colour backgroundAt (float y)
{
    const auto p = FamilyPalette::light();
    return p.backgroundTop.interpolatedWith (p.backgroundBottom, (y - 0.5f) / 31.0f);
}
}

TEST (Icon, IsTheEmblemInThePalettesColours)
{
    const auto image = juce::ImageFileFormat::loadFrom (juce::File (BX_ICON_PNG_PATH));
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 256);
    ASSERT_EQ (image.getHeight(), 256);

    const auto accent = FamilyPalette::light().accent;
    expectNear (pixelAt (image, 16.0f, (18.0f + 18.0f + 5.0f) / 3.0f), accent, "the peak's centroid");
    expectNear (pixelAt (image, 16.0f, 22.0f), accent, "the first wave");
    const juce::Colour under = backgroundAt (26.0f);
    expectNear (pixelAt (image, 16.0f, 26.0f), under.overlaidWith (accent.withAlpha (0.55f)), "the second wave, fainter");
    expectNear (pixelAt (image, 4.0f, 10.0f), backgroundAt (10.0f), "the background beside the peak");
    expectNear (pixelAt (image, 16.0f, 29.5f), backgroundAt (29.5f), "the background under the waves");
    EXPECT_EQ (pixelAt (image, 0.3f, 0.3f).getAlpha(), 0) << "the rounded corner is transparent";
}
