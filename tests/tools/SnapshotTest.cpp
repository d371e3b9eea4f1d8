// The snapshot tool's picture: the window createEditor() builds, with the strip and both meters
// in the theme asked for, the meters showing the audio fed, at the scale asked for.
#include "Snapshot.h"

#include "family/ui/FamilyPalette.h"

#include <gtest/gtest.h>

namespace
{
int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}
}

TEST (Snapshot, WindowShowsStripAndFedMetersInTheThemeAndScaleAsked)
{
    for (const bool dark : { false, true })
    {
        for (const double scale : { 1.0, 2.0 })
        {
            juce::String error;
            const auto image = snapshot::render ({ scale, dark, 1.0, {} }, error);
            ASSERT_TRUE (image.isValid()) << error;
            const auto palette = dark ? FamilyPalette::dark() : FamilyPalette::light();
            const auto s = [scale] (int v) { return juce::roundToInt (v * scale); };
            const auto at = [&] (int x, int y) { return image.getPixelAt (s (x), s (y)); };

            ASSERT_EQ (image.getWidth(), s (828));
            ASSERT_EQ (image.getHeight(), s (598));

            // The strip along the bottom (its canvas rectangle starts at y = 520).
            EXPECT_LE (distance (at (150, 560), palette.backgroundBottom), 1) << "dark " << dark << " scale " << scale;

            // Bars of both meters (input at x 17 and 28, output at 790 and 801) filled from the
            // bottom of the -60 dB scale at y = 506.
            for (const int x : { 21, 32, 794, 805 })
                EXPECT_LE (distance (at (x, 500), palette.accent), 2) << "x " << x << " dark " << dark << " scale " << scale;

            // Beside the input meter's bars, its own background gradient.
            EXPECT_LE (distance (at (5, 300), palette.backgroundTop.interpolatedWith (palette.backgroundBottom, 300.5f / 520.0f)), 2);
        }
    }
}
