// The gain-reduction history view, read back from its pixels where the geometry fixes them.
#include "UiTestSupport.h"

#include "family/ui/GrView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
// At 608 x 250: y0 = 95, the level zone runs 155 px down to 250, grMax = 69, so bars hang
// from y = 18 to 87 and their caps cover 85.7 to 87.
struct GrViewFixture : public ::testing::Test
{
    GrViewFixture()
    {
        view.look = &look;
        view.setBounds (0, 0, 608, 250);
        view.inLevels.fill (-120.0f);
        view.outLevels.fill (-120.0f);
        view.grLevels.fill (0.0f);
    }

    juce::Image render()  { return uitest::render (view, look.palette.card); }

    FamilyLookAndFeel look;
    family::GrView view;
};
}

TEST_F (GrViewFixture, ReductionBarsHangFromTheTopAndStopAtTheirFullLength)
{
    // Points are 490 / 400 = 1.225 px apart; bar 40 starts exactly at x = 49 and is 1.625 px
    // wide, so alone it covers pixel column 49 completely.
    for (bool dark : { false, true })
    {
        look.setDark (dark);
        const auto& p = look.palette;
        view.grLevels.fill (0.0f);
        view.grLevels[40] = 30.0f;  // more than the 20 dB range: a full bar
        const auto image = render();

        EXPECT_PIXEL (image, 49, 50, uitest::over (p.card, p.accent, 0x8c), 2);
        EXPECT_PIXEL (image, 49, 86, p.accent, 2);   // the cap
        EXPECT_PIXEL (image, 49, 88, p.card, 2);     // below the longest bar
        EXPECT_PIXEL (image, 49, 17, p.card, 2);     // above where bars hang from
    }
}

TEST_F (GrViewFixture, ARunOfReductionReadsAsAContinuousBand)
{
    // Bars overlap their neighbours by 0.4 px: no column of the plot is lighter than one bar.
    const auto& p = look.palette;
    view.grLevels.fill (30.0f);
    const auto image = render();
    const int single = uitest::distance (uitest::over (p.card, p.accent, 0x8c), p.card);

    for (int x = 0; x < 490; ++x)
        ASSERT_GE (uitest::distance (image.getPixelAt (x, 50), p.card), single - 2) << x;
}

TEST_F (GrViewFixture, ReductionOfHalfAPixelOrLessDrawsNothing)
{
    view.grLevels.fill (20.0f * 0.5f / 69.0f);  // exactly 0.5 px
    const auto image = render();
    for (int y = 17; y < 22; ++y)
        EXPECT_PIXEL (image, 100, y, look.palette.card, 0);
}

TEST_F (GrViewFixture, InputLevelFillsDownToTheBottomAndSilenceHasNoArea)
{
    const auto& p = look.palette;
    auto silent = render();
    EXPECT_PIXEL (silent, 100, 240, p.card, 3);

    view.inLevels.fill (-24.0f);  // half way up the 155-px zone: y = 172.5
    view.outLevels.fill (-120.0f);
    const auto image = render();
    EXPECT_PIXEL (image, 100, 200, uitest::over (p.card, p.line, 0x6b), 3);
    EXPECT_PIXEL (image, 100, 160, p.card, 3);

    // Above 0 dBFS the area stops at y0 = 95.
    view.inLevels.fill (12.0f);
    const auto loud = render();
    EXPECT_PIXEL (loud, 100, 100, uitest::over (p.card, p.line, 0x6b), 3);
    EXPECT_PIXEL (loud, 100, 80, p.card, 3);
}

TEST_F (GrViewFixture, ValuesThatAreNotFiniteDrawAsSilence)
{
    view.inLevels.fill (std::numeric_limits<float>::quiet_NaN());
    view.grLevels.fill (std::numeric_limits<float>::infinity());
    const auto image = render();
    EXPECT_PIXEL (image, 100, 240, look.palette.card, 3);
    EXPECT_PIXEL (image, 100, 50, look.palette.card, 3);
}

TEST_F (GrViewFixture, ARunOfEqualReductionIsOneEvenColourAlongARow)
{
    // Each pass of bars is one shape: where neighbours overlap by 0.4 px nothing is drawn
    // twice, so a row through the bars of a run of 10 dB (34.5 px long) is one colour.
    for (const bool dark : { false, true })
    {
        look.setDark (dark);
        const auto& p = look.palette;
        view.grLevels.fill (10.0f);
        const auto image = render();

        const auto band = uitest::over (p.card, p.accent, 0x8c);
        for (int x = 1; x < 489; ++x)
            ASSERT_LE (uitest::distance (image.getPixelAt (x, 40), band), 1)
                << "x " << x << ": " << image.getPixelAt (x, 40).toString() << ", dark " << dark;
    }
}

TEST (GrView, AFreshViewShowsSilenceInItsFirstFrame)
{
    // Before the editor's first copy the levels read as silence: no input area, and the output
    // line on the bottom edge, not a block at full scale.
    FamilyLookAndFeel look;
    family::GrView view;
    view.look = &look;
    view.setBounds (0, 0, 608, 250);
    const auto& p = look.palette;
    const auto image = uitest::render (view, p.card);

    for (const int y : { 100, 180, 240 })
        EXPECT_PIXEL (image, 200, y, p.card, 0) << "y " << y;
}

// A tick repaints the history, the light cell's glows or its number alone when only one of
// them moved, and nothing when nothing did: the pixels outside the area it asked for are the
// same before and after, in every step. At 608 x 250 the history ends at x = 490, the light
// cell's outer glow spans 521 to 591 across and 29 to 185 down, and its number's box runs from
// 194 to 224 down. Without a guide, the history's rows between the longest bar (87 at most) and
// the highest level (95 at most) stay as they are.
TEST_F (GrViewFixture, ATickRepaintsOnlyThePartThatMoved)
{
    auto& log = uitest::logRepaints (view);
    view.refresh();
    EXPECT_EQ (log.areas.getBounds(), view.getLocalBounds()) << "the first tick draws it all";

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool history, glow, number, wholeHistory = false;
    };

    const Step steps[] {
        { "nothing", [] {}, false, false, false },
        { "the held number", [this] { view.live = true; view.grHoldDb = 6.0f; }, false, false, true },
        { "the glow", [this] { view.grQuickDb = 9.0f; view.grSlowFallDb = 4.0f; }, false, true, false },
        { "the glow and the number", [this] { view.grQuickDb = 3.0f; view.grHoldDb = 6.5f; }, false, true, true },
        { "the input level", [this] { view.inLevels[399] = -12.0f; }, true, false, false },
        { "a bar and its cap", [this] { view.grLevels[399] = 8.0f; }, true, false, false },
        { "the output line at its right end", [this] { view.outLevels[399] = -3.0f; }, true, false, false },
        { "the caption", [this] { view.focus = family::GrView::mode; view.caption = "Mode: Limit"; }, true, false, false, true },
        { "the caption gone", [this] { view.focus = family::GrView::none; view.caption = {}; }, true, false, false, true },
        { "a bar and the number together", [this] { view.grLevels[0] = 12.0f; view.grHoldDb = 7.5f; }, true, false, true },
        { "the same again", [] {}, false, false, false },
    };

    for (const auto& step : steps)
    {
        const auto before = render();
        log.clear();
        step.change();
        view.refresh();
        const auto after = render();

        // At most one request for each part: the bars' rows, the levels' rows, the glows, the number.
        EXPECT_LE (log.requests, 4) << step.what;
        EXPECT_EQ (log.areas.containsPoint ({ 300, 150 }), step.history) << step.what;
        EXPECT_EQ (log.areas.containsPoint ({ 300, 90 }), step.wholeHistory) << step.what;
        EXPECT_EQ (log.areas.containsPoint ({ 556, 150 }), step.glow) << step.what;
        EXPECT_EQ (log.areas.containsPoint ({ 556, 210 }), step.number) << step.what;

        int changedOutside = 0;
        for (int y = 0; y < view.getHeight(); ++y)
            for (int x = 0; x < view.getWidth(); ++x)
                if (! log.areas.containsPoint ({ x, y }) && before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    ++changedOutside;
        EXPECT_EQ (changedOutside, 0) << step.what;
    }
}

// While audio plays the history scrolls, and a tick repaints only the rows its shapes reach in
// the frame before and the frame after: at the window's scales, with the view between device
// pixels, every pixel outside what was asked for stays as it was.
TEST_F (GrViewFixture, ScrollingRepaintsEveryPixelThatChanges)
{
    juce::Random random (23);
    auto next = [&random] (float last, float low, float high)
    {
        return random.nextInt (8) == 0 ? low + (high - low) * random.nextFloat()
                                       : juce::jlimit (low, high, last + 2.0f * (random.nextFloat() - 0.5f));
    };

    view.live = true;
    for (int i = 0; i < family::GrView::points; ++i)
    {
        view.inLevels[(size_t) i] = next (i > 0 ? view.inLevels[(size_t) i - 1] : -20.0f, -60.0f, -3.0f);
        view.grLevels[(size_t) i] = next (i > 0 ? view.grLevels[(size_t) i - 1] : 3.0f, 0.0f, 9.0f);
        view.outLevels[(size_t) i] = view.inLevels[(size_t) i] - view.grLevels[(size_t) i];
    }

    auto& log = uitest::logRepaints (view);
    view.refresh();

    for (const float scale : { 0.7f, 1.0f, 1.3f, 2.5f })
    {
        const juce::Point<float> offset (0.37f, 0.61f);
        auto renderAt = [&]
        {
            juce::Image image (juce::Image::ARGB, (int) std::ceil (608.0f * scale) + 1, (int) std::ceil (250.0f * scale) + 1, true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
            g.fillAll (look.palette.card);
            view.paintEntireComponent (g, false);
            return image;
        };

        for (int tick = 0; tick < 6; ++tick)
        {
            const auto before = renderAt();
            log.clear();

            // One or two new points, as 33 ms of audio brings at 20 ms a point.
            for (int step = 0; step < 1 + tick % 2; ++step)
            {
                std::rotate (view.inLevels.begin(), view.inLevels.begin() + 1, view.inLevels.end());
                std::rotate (view.outLevels.begin(), view.outLevels.begin() + 1, view.outLevels.end());
                std::rotate (view.grLevels.begin(), view.grLevels.begin() + 1, view.grLevels.end());
                view.inLevels.back() = next (view.inLevels[398], -60.0f, -3.0f);
                view.grLevels.back() = tick == 3 ? 0.0f : next (view.grLevels[398], 0.0f, 9.0f);
                view.outLevels.back() = view.inLevels.back() - view.grLevels.back();
            }

            view.refresh();
            const auto after = renderAt();
            EXPECT_GE (log.requests, 1) << "scale " << scale << ", tick " << tick;
            EXPECT_FALSE (log.areas.containsPoint ({ 300, 91 })) << "the rows between bars and levels stay";

            juce::RectangleList<int> asked;
            for (const auto& r : log.areas)
                asked.add (r.toFloat().transformedBy (juce::AffineTransform::scale (scale).translated (offset)).getSmallestIntegerContainer());

            int changed = 0, changedOutside = 0;
            for (int y = 0; y < before.getHeight(); ++y)
                for (int x = 0; x < before.getWidth(); ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    {
                        ++changed;
                        changedOutside += asked.containsPoint ({ x, y }) ? 0 : 1;
                    }

            EXPECT_GT (changed, 500) << "scale " << scale << ", tick " << tick;
            EXPECT_EQ (changedOutside, 0) << "scale " << scale << ", tick " << tick;
        }
    }
}
