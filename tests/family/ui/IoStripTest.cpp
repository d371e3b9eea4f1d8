// The I/O strip: layout, bindings, the match read-out, bypass drawing and the theme tick.
#include "UiTestSupport.h"

#include "family/ui/IoStrip.h"

#include <gtest/gtest.h>

using family::IoStrip;
using uitest::over;

namespace
{
// Builds I/O strips on a test host and checks them against it in both directions: parameters set
// on the host must show in the controls, and a turned knob must reach its parameter. The strip's
// timer is stopped, so anything that depends on a tick, such as following the theme, happens only
// when a test calls timerCallback(). Drawing is checked on rendered images, while repaint requests
// are caught by a recorder installed as the strip's cached image. Positions and pixels hold for
// the 828 x 78 size set here.
std::unique_ptr<IoStrip> makeStrip (uitest::TestHost& host)
{
    auto strip = std::make_unique<IoStrip> (host);
    strip->setSize (828, 78);
    strip->stopTimer();  // the tests drive the ticks
    return strip;
}

// Records what a component asks to have repainted.
struct RepaintRecorder : juce::CachedComponentImage
{
    // Draws nothing, since only the requests count. Returning true from the two invalidate methods
    // lets JUCE pass the request on to the parent as usual.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                           { all = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
    // A repaint of the whole component arrives through invalidateAll() without a rectangle, so it
    // needs its own flag beside the areas.
    bool all = false;
};

bool anyPixelDiffers (const juce::Image& image, juce::Rectangle<int> area, juce::Colour from)
{
    // Right and bottom are exclusive, the comparison is exact, and an empty area gives false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::distance (image.getPixelAt (x, y), from) > 0)
                return true;
    return false;
}
}

TEST (IoStrip, LayoutWithAndWithoutGainMatch)
{
    uitest::TestHost withMatch (true), without (false);
    const auto a = makeStrip (withMatch);
    const auto b = makeStrip (without);

    using R = juce::Rectangle<int>;
    EXPECT_EQ (a->inKnob.getBounds(), R (4, 6, 56, 60));
    EXPECT_EQ (a->outKnob.getBounds(), R (768, 6, 56, 60));
    // "Match", read-out and "Bypass" are centred as one group: 80 + 8 + 66 + 20 + 84 = 258 px, and
    // (828 - 258) / 2 = 285. Vertically (78 - 28) / 2 = 25.
    EXPECT_EQ (a->matchButton.getBounds(), R (285, 25, 80, 28));
    EXPECT_EQ (a->matchReadout, R (373, 25, 66, 28));
    EXPECT_EQ (a->bypassButton.getBounds(), R (459, 25, 84, 28));
    EXPECT_TRUE (a->matchButton.isVisible());

    // Without gain match: no "Match", no read-out, "Bypass" centred.
    EXPECT_FALSE (b->matchButton.isVisible());
    // The button object exists in both cases, but without gain match it is not a child of the
    // strip at all.
    EXPECT_EQ (b->matchButton.getParentComponent(), nullptr);
    EXPECT_EQ (b->bypassButton.getBounds(), R ((828 - 84) / 2, 25, 84, 28));
}

TEST (IoStrip, ControlsCarryHelpTakeNoFocusAndReturnToZeroOnDoubleClick)
{
    uitest::TestHost host;
    // Set before the strip is built, so the knob has to take over the existing value instead of
    // its default.
    host.set ("inGain", 7.0f);
    const auto strip = makeStrip (host);

    EXPECT_EQ (strip->inKnob.getValue(), 7.0);
    EXPECT_EQ (strip->bypassButton.getButtonText(), "Bypass");
    EXPECT_EQ (strip->matchButton.getButtonText(), "Match");

    for (juce::Component* c : { (juce::Component*) &strip->inKnob, (juce::Component*) &strip->outKnob,
                                (juce::Component*) &strip->matchButton, (juce::Component*) &strip->bypassButton })
    {
        EXPECT_FALSE (c->getWantsKeyboardFocus());
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
        // TooltipClient is not a base of Component, so this casts across to the control's other
        // base class; each of the four must have it.
        EXPECT_TRUE (dynamic_cast<juce::TooltipClient*> (c)->getTooltip().isNotEmpty());
    }

    EXPECT_TRUE (strip->inKnob.getTooltip().startsWith ("Input gain: "));
    EXPECT_TRUE (strip->outKnob.getTooltip().endsWith ("Double-click for 0 dB."));
    EXPECT_TRUE (strip->matchButton.getTooltip().startsWith ("Gain match: "));
    EXPECT_TRUE (strip->bypassButton.getTooltip().startsWith ("Bypass: "));

    // The knobs' double-click (or Alt-click) goes back to 0 dB, the input's default.
    for (auto* knob : { &strip->inKnob, &strip->outKnob })
    {
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
        EXPECT_EQ (knob->getDoubleClickReturnValue(), 0.0);
        EXPECT_EQ (knob->getTextBoxWidth(), 56);
        EXPECT_EQ (knob->getTextBoxHeight(), 16);
    }

    // Turning a knob sets its parameter.
    strip->outKnob.setValue (-3.5, juce::sendNotificationSync);
    // The synchronous notification carries the value to the parameter inside setValue, so it can
    // be read at once.
    EXPECT_FLOAT_EQ (host.get ("outGain"), -3.5f);
}

TEST (IoStrip, MatchReadoutUsesATrueMinusAndOneDecimal)
{
    struct Case { float db; const char* text; };
    // The sign comes from the value before rounding: -0.03 gives a minus and 0.0. The literals are
    // split after \x92 because a hex escape would otherwise swallow the digits that follow.
    const Case cases[] = {
        { 0.0f, "+0.0 dB" }, { 1.5f, "+1.5 dB" }, { -3.04f, "\xe2\x88\x92" "3.0 dB" }, { -0.03f, "\xe2\x88\x92" "0.0 dB" },
        { 12.26f, "+12.3 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (IoStrip::matchText (c.db), juce::String (juce::CharPointer_UTF8 (c.text))) << c.db;
}

TEST (IoStrip, ReadoutShowsOnlyWhileMatchIsOnAndClearsAtOnce)
{
    uitest::TestHost host;
    const auto strip = makeStrip (host);
    const auto& p = strip->look.palette;
    // A gain is there from the start, so an empty read-out can only be due to the switch being
    // off.
    host.stage.matchDb = -2.0f;

    EXPECT_FALSE (anyPixelDiffers (uitest::render (*strip, p.card), strip->matchReadout, p.backgroundBottom));

    host.set ("gainMatch", 1.0f);  // the attachment follows the parameter
    EXPECT_TRUE (strip->matchButton.getToggleState());
    // No tick has run since the switch changed: painting goes by the current state.
    EXPECT_TRUE (anyPixelDiffers (uitest::render (*strip, p.card), strip->matchReadout, p.backgroundBottom));

    host.set ("gainMatch", 0.0f);
    EXPECT_FALSE (anyPixelDiffers (uitest::render (*strip, p.card), strip->matchReadout, p.backgroundBottom));
}

TEST (IoStrip, BackgroundHairlineAndBypassPillInBothThemesWithinOneTick)
{
    uitest::TestHost host;
    const auto strip = makeStrip (host);

    // The final false also checks the way back from dark to light.
    for (const bool dark : { false, true, false })
    {
        host.dark = dark;
        strip->timerCallback();
        ASSERT_EQ (strip->look.dark, dark);
        const auto& p = strip->look.palette;
        EXPECT_EQ (p.backgroundBottom.getARGB(), (dark ? FamilyPalette::dark() : FamilyPalette::light()).backgroundBottom.getARGB());

        for (const bool bypass : { false, true })
        {
            host.set ("bypass", bypass ? 1.0f : 0.0f);
            EXPECT_EQ (strip->bypassButton.getToggleState(), bypass);
            // Magenta shows up wherever the strip leaves its own area unpainted.
            const auto image = uitest::render (*strip, juce::Colours::magenta);

            // x = 150 lies in the free space between the input knob, which ends at 60, and "Match"
            // at 285. The hairline is the top row of the same column.
            EXPECT_PIXEL (image, 150, 40, p.backgroundBottom, 0);
            EXPECT_PIXEL (image, 150, 0, over (p.backgroundBottom, p.textDim, 41), 1);

            // Inside the pill (460, 26, 82, 26), left of the text; its edge at y = 26.
            EXPECT_PIXEL (image, 468, 39, bypass ? p.alert : p.backgroundBottom, 2) << "dark " << dark;
            if (! bypass)
            {
                EXPECT_LE (uitest::distance (image.getPixelAt (500, 26), p.backgroundBottom.interpolatedWith (p.line, 0.65f)), 8);
            }

            // "Match" off: a pill outline only, drawn by the family look.
            EXPECT_PIXEL (image, 293, 39, p.backgroundBottom, 0);
        }
    }
}

TEST (IoStrip, TickRedrawsTheReadoutWhileMatchIsOnOnceMoreWhenItGoesOffAndAllOnATheme)
{
    uitest::TestHost host;
    const auto strip = makeStrip (host);
    // JUCE drops repaint requests of an invisible component, and a new component starts invisible;
    // without this the recorder would stay empty.
    strip->setVisible (true);
    auto* recorder = new RepaintRecorder;
    strip->setCachedComponentImage (recorder);  // the strip owns it

    auto tick = [&]
    {
        // Clears what arrived between ticks, for instance from the button when host.set flips it,
        // so the result covers this one tick.
        recorder->areas.clear();
        recorder->all = false;
        strip->timerCallback();
        return recorder->all || recorder->areas.intersects (strip->matchReadout);
    };

    EXPECT_FALSE (tick());
    host.set ("gainMatch", 1.0f);
    EXPECT_TRUE (tick());
    // Nothing has changed since the last tick; while match is on, the read-out is redrawn on every
    // one.
    EXPECT_TRUE (tick());
    host.set ("gainMatch", 0.0f);
    EXPECT_TRUE (tick());   // clears the read-out at once
    EXPECT_FALSE (tick());

    host.dark = true;
    // The result is ignored because a request for the read-out alone would also make it true; a
    // theme change must repaint the whole strip, and only once.
    tick();
    EXPECT_TRUE (recorder->all);
    EXPECT_FALSE (tick());
}
