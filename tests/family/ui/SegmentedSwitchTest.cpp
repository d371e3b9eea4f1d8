// The segmented switch bound to a choice parameter: clicks as complete gestures, release rules,
// hover and selection as drawn.
#include "UiTestSupport.h"

#include "family/ui/FamilyLookAndFeel.h"
#include "family/ui/SegmentedSwitch.h"

#include <gtest/gtest.h>

using uitest::over;

namespace
{
// Counts the gestures and value changes the host would see.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override        { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }
    int begins = 0, ends = 0, changes = 0;
};

struct SwitchFixture : ::testing::Test
{
    uitest::TestHost host;
    SegmentedControl control { host.state, "mode", { "Compress", "Limit" } };
    GestureCounter counter;

    void SetUp() override
    {
        control.setSize (170, 38);
        host.state.getParameter ("mode")->addListener (&counter);
    }

    void TearDown() override  { host.state.getParameter ("mode")->removeListener (&counter); }

    void click (float x, float y)
    {
        control.mouseDown (uitest::mouseAt (control, x, y));
        control.mouseUp (uitest::mouseAt (control, x, y));
    }
};
}

TEST_F (SwitchFixture, ReleaseInsidePicksTheProportionalSegmentAsOneGesture)
{
    // 170 wide, two labels: pills at 1..82 and 88..169; the gap 82..88 belongs to both sides.
    struct Case { float x, y; int picked; };  // -1: nothing happens
    const Case cases[] = {
        { 0, 0, 0 },   { 40, 20, 0 }, { 84, 20, 0 }, { 85, 20, 1 }, { 86, 37, 1 }, { 169, 20, 1 },
        { 170, 20, -1 }, { 100, 38, -1 }, { -1, 20, -1 }, { 100, -1, -1 },
    };

    for (const auto& c : cases)
    {
        host.set ("mode", 0.0f);
        counter = {};
        click (c.x, c.y);

        const int expected = c.picked < 0 ? 0 : c.picked;
        EXPECT_EQ (host.get ("mode"), (float) expected) << "release at " << c.x << ", " << c.y;
        EXPECT_EQ (control.selected, expected);

        // A change is bracketed by one gesture; picking the choice it already has sends nothing.
        const int gestures = c.picked == 1 ? 1 : 0;
        EXPECT_EQ (counter.begins, gestures) << "release at " << c.x << ", " << c.y;
        EXPECT_EQ (counter.ends, gestures);
        EXPECT_EQ (counter.changes, gestures);
    }
}

TEST_F (SwitchFixture, PressAloneAndDragOutDoNothing)
{
    control.mouseDown (uitest::mouseAt (control, 120, 20));
    EXPECT_EQ (host.get ("mode"), 0.0f);
    control.mouseUp (uitest::mouseAt (control, 200, 20));
    EXPECT_EQ (host.get ("mode"), 0.0f);
    EXPECT_EQ (counter.begins, 0);
}

TEST_F (SwitchFixture, HostChangesMoveTheSelectionWithoutAClick)
{
    host.set ("mode", 1.0f);
    EXPECT_EQ (control.selected, 1);
    host.set ("mode", 0.0f);
    EXPECT_EQ (control.selected, 0);

    // Built on a parameter that already holds a choice, the switch starts there.
    host.set ("mode", 1.0f);
    SegmentedControl second (host.state, "mode", { "Compress", "Limit" });
    EXPECT_EQ (second.selected, 1);
}

TEST_F (SwitchFixture, HoverFollowsTheMouseAndLeaves)
{
    control.mouseMove (uitest::mouseAt (control, 120, 20));
    EXPECT_EQ (control.hovered, 1);
    EXPECT_TRUE (control.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    control.mouseMove (uitest::mouseAt (control, 10, 20));
    EXPECT_EQ (control.hovered, 0);
    control.mouseExit (uitest::mouseAt (control, 200, 20));
    EXPECT_EQ (control.hovered, -1);
}

TEST_F (SwitchFixture, SelectedPillIsTintedHoveredPillRaisedSelectionWinsOverHover)
{
    for (const bool dark : { false, true })
    {
        FamilyLookAndFeel look;
        look.setDark (dark);
        control.setLookAndFeel (&look);
        const auto& p = look.palette;

        // Pills of 81 x 36 at x = 1 and 88; the points are inside them, clear of the labels.
        const juce::Point<int> left { 13, 8 }, right { 100, 8 };
        struct Case { int selected, hovered; juce::Colour left, right; };
        const Case cases[] = {
            { 0, -1, over (p.card, p.accent, 0x2B), p.card },
            { 0, 1, over (p.card, p.accent, 0x2B), over (p.card, p.raised, 0x99) },
            { 1, 1, p.card, over (p.card, p.accent, 0x2B) },
        };

        for (const auto& c : cases)
        {
            control.selected = c.selected;
            control.hovered = c.hovered;
            const auto image = uitest::render (control, p.card);
            EXPECT_PIXEL (image, left.x, left.y, c.left, 2) << "dark " << dark;
            EXPECT_PIXEL (image, right.x, right.y, c.right, 2) << "dark " << dark;

            // The gap between the pills stays empty; the selected pill's outline is full accent
            // on its top edge (1.3 px on y = 1.5 covers row 1).
            EXPECT_PIXEL (image, 85, 19, p.card, 0);
            EXPECT_PIXEL (image, c.selected == 0 ? 41 : 128, 1, p.accent, 2);
        }

        control.setLookAndFeel (nullptr);
    }
}
