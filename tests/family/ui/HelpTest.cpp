// The theme and help buttons, the help filter of the tooltips and the help-text audit.
#include "UiTestSupport.h"

#include "family/settings/SharedSettings.h"
#include "family/ui/FamilyLookAndFeel.h"
#include "family/ui/HeaderButtons.h"
#include "family/ui/HelpTooltipWindow.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Checks the pop-up help from its two header buttons through to the text dump of the audit.
// Clicks, hover and timer ticks are called by hand, and results are read from the stored setting,
// from rendered pixels or from captured stdout. The on/off switch is shared by the whole process
// and kept in a settings file, so each test here starts from an emptied config folder and a reset
// cache.
struct HelpFixture : ::testing::Test
{
    void SetUp() override
    {
        // Both steps are needed: the switch lives in the settings file and in a process-wide
        // cache. The folder goes first, so that nothing read after the reset can come from an
        // earlier test's file.
        bxtest::clearConfigFolder();
        family::detail::resetHelpCache();
    }

    static bool storedHelp()
    {
        // Opens the settings anew instead of asking helpOn(), so it shows what a click really
        // stored. A missing entry reads as true; only a stored false can give false.
        return family::openSettings (family::helpSettingsOptions())->getBoolValue ("help", true);
    }
};

juce::String captureAudit (juce::Component& parent)
{
    // The audit prints to stdout, so its text is caught there. It starts at depth 0: direct
    // children of the parent are not indented, their children by two spaces.
    testing::internal::CaptureStdout();
    family::auditTooltips (parent, 0);
    std::fflush (stdout);
    return testing::internal::GetCapturedStdout();
}
}

TEST_F (HelpFixture, ButtonsAreNamedCarryTheirHelpAndNeverTakeFocus)
{
    ThemeButton theme;
    HelpButton help;
    EXPECT_EQ (theme.getName(), "theme");
    EXPECT_EQ (help.getName(), "help");
    EXPECT_EQ (theme.getTooltip(), "Switch light / dark");
    EXPECT_EQ (help.getTooltip(), "Pop-up help: on or off");

    for (juce::Button* b : { (juce::Button*) &theme, (juce::Button*) &help })
    {
        EXPECT_FALSE (b->getWantsKeyboardFocus());
        EXPECT_FALSE (b->getMouseClickGrabsKeyboardFocus());
    }
}

TEST_F (HelpFixture, HelpClickFlipsTheSharedSwitchAndTheDiscAtOnce)
{
    FamilyLookAndFeel look;
    HelpButton help;
    help.setLookAndFeel (&look);
    help.setSize (28, 28);
    const auto& p = look.palette;

    // The 18 px circle has its corner at (5, 5); (8, 14) is inside it, left of the "?".
    auto discPixel = [&] { return uitest::render (help, p.card).getPixelAt (8, 14); };

    ASSERT_TRUE (family::helpOn());  // on by default
    EXPECT_LE (uitest::distance (discPixel(), p.accent), 2);

    // Calls the handler directly, so the switch has changed by the time it returns and
    // discPixel(), which renders anew on each call, shows the new state.
    help.onClick();
    EXPECT_FALSE (storedHelp());
    EXPECT_FALSE (family::helpOn());
    // Tolerance 0: with help off nothing may be drawn at this point, so the card colour passed as
    // backdrop comes through unchanged.
    EXPECT_LE (uitest::distance (discPixel(), p.card), 0);

    help.onClick();
    EXPECT_TRUE (storedHelp());
    EXPECT_LE (uitest::distance (discPixel(), p.accent), 2);

    // The button only refers to the look and does not own it, so it is detached before both locals
    // go.
    help.setLookAndFeel (nullptr);
}

TEST_F (HelpFixture, ThemeButtonInkIsDimUntilHoveredInBothThemes)
{
    for (const bool dark : { false, true })
    {
        FamilyLookAndFeel look;
        look.setDark (dark);
        ThemeButton theme;
        theme.setLookAndFeel (&look);
        theme.setSize (28, 28);
        const auto& p = look.palette;

        // The 16 px square's corner is (6, 6); the half disc (8.5 .. 19.5) fills the right half,
        // so (17, 14) is ink and (10, 14) is empty inside the ring.
        const auto idle = uitest::render (theme, p.card);
        EXPECT_PIXEL (idle, 17, 14, p.textDim, 2);
        EXPECT_PIXEL (idle, 10, 14, p.card, 0);

        // Sets the hover state without a mouse; only the ink colour is expected to change.
        theme.setState (juce::Button::buttonOver);
        const auto hovered = uitest::render (theme, p.card);
        EXPECT_PIXEL (hovered, 17, 14, p.text, 2);

        theme.setLookAndFeel (nullptr);
    }
}

TEST_F (HelpFixture, TipsShowOnlyWhileHelpIsOnExceptTheHelpButtonsOwn)
{
    juce::Component parent;
    family::HelpTooltipWindow tips (&parent);
    HelpButton help;
    juce::Slider knob;
    knob.setTooltip ("A knob.");

    // (What the framework then shows also depends on the process being in front, which a
    // virtual display without a window manager never reports.)
    ASSERT_TRUE (family::helpOn());
    EXPECT_TRUE (family::HelpTooltipWindow::showsTipFor (knob));
    EXPECT_TRUE (family::HelpTooltipWindow::showsTipFor (help));

    family::toggleHelp();
    EXPECT_FALSE (family::HelpTooltipWindow::showsTipFor (knob));
    // The exception matters here: with help off, the button that turns it on again still explains
    // itself.
    EXPECT_TRUE (family::HelpTooltipWindow::showsTipFor (help));
    // The knob's own tooltip text is still set; it is the window that answers with an empty
    // string.
    EXPECT_EQ (tips.getTipFor (knob), "");
}

TEST_F (HelpFixture, AuditListsVisibleControlsWithTheirHelpAndSkipsKnobValueBoxes)
{
    juce::Component parent;
    parent.setSize (300, 200);

    juce::Slider knob, bare;
    knob.setTooltip ("Turns it.");
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 16);
    knob.setBounds (10, 20, 80, 92);
    bare.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 16);
    bare.setBounds (100, 20, 80, 92);

    juce::TextButton hidden ("Hidden"), tiny ("Tiny");
    hidden.setBounds (0, 0, 40, 20);
    hidden.setVisible (false);
    // Visible but only 3 px wide, so it is missing from the expected list, as is the hidden
    // button.
    tiny.setBounds (0, 0, 3, 20);

    juce::Component group;  // not a control: only its children are listed, one level deeper
    group.setBounds (200, 150, 100, 50);
    juce::TextButton inner ("Go");
    inner.setTooltip ("Starts.");
    inner.setBounds (5, 6, 40, 20);
    group.addAndMakeVisible (inner);

    // The order of this list is the order of the expected lines. The hidden button is added with
    // addChildComponent below, because addAndMakeVisible would show it again.
    for (auto* c : std::initializer_list<juce::Component*> { &knob, &bare, &group, &tiny })
        parent.addAndMakeVisible (c);
    parent.addChildComponent (hidden);

    // Positions are relative to the direct parent: "Go" appears at 5, 6, not at 205, 156. The
    // value box sits centred at the knob's foot: (80 - 56) / 2 = 12 and 92 - 16 = 76. The second
    // slider has no tip to hand on, so its box is not listed.
    const auto expected =
        juce::String ("juce::Slider                   10,  20  80x92  []  Turns it.\n")
        // The framework hands a knob's tip on to its value box, which is then listed too.
        + "  juce::LookAndFeel_V2::SliderLabelComp   12,  76  56x16  []  Turns it.\n"
        + "juce::Slider                  100,  20  80x92  []  NO HELP TEXT\n"
        + "  juce::TextButton                5,   6  40x20  [Go]  Starts.\n";
    EXPECT_EQ (captureAudit (parent), expected);
}

TEST_F (HelpFixture, AuditRunsOnceWhenBxTipsIsSetEvenEmpty)
{
    juce::Component editor;
    editor.setSize (700, 520);

    ::unsetenv ("BX_TIPS");
    {
        family::HelpTooltipWindow tips (&editor);
        EXPECT_FALSE (tips.auditor.isTimerRunning());
    }

    ::setenv ("BX_TIPS", "", 1);
    // The variable is removed straight after construction and the timer is still set to 120 ms, so
    // the constructor is what reads it. An empty value counts as set.
    family::HelpTooltipWindow tips (&editor);
    ::unsetenv ("BX_TIPS");
    EXPECT_EQ (tips.auditor.getTimerInterval(), 120);

    testing::internal::CaptureStdout();
    // Stands in for the message loop, which does not run here. The callback also has to stop its
    // own timer, which is what makes the audit run once.
    tips.auditor.timerCallback();
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_EQ (juce::String (out).upToFirstOccurrenceOf ("\n", false, false),
               "--- help text audit of juce::Component (700x520)");
    EXPECT_FALSE (tips.auditor.isTimerRunning());

    // With the editor gone the audit prints nothing.
    auto closed = std::make_unique<juce::Component>();
    family::HelpTooltipWindow orphan (closed.get());
    // The window outlives its parent here, so the callback must notice that the component is gone
    // instead of using the old pointer.
    closed.reset();
    testing::internal::CaptureStdout();
    orphan.auditor.timerCallback();
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}
