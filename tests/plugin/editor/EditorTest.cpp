// The editor as a user meets it: where things are, what the captions say while a control is
// pressed, the live readings as audio runs and stops, the theme button, the header controls
// and the window the host gets.
#include "family/ui/UiTestSupport.h"
#include "plugin/editor/EditorTestSupport.h"
#include "support/ProcessorDriver.h"
#include "support/TestEnvironment.h"

#include "family/settings/SharedSettings.h"
#include "family/ui/HelpTooltipWindow.h"
#include "family/ui/ScalingEditor.h"
#include "plugin/editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
using bxtest::ProcessorDriver;

using edtest::childWithTip;

juce::Slider& knob (juce::Component& e, const char* tipStart)  { return childWithTip<juce::Slider> (e, tipStart); }

struct EditorFixture : public ::testing::Test
{
    void SetUp() override  { bxtest::clearConfigFolder(); }

    ProcessorDriver driver;
    std::unique_ptr<TarnAudioProcessorEditor> editor = std::make_unique<TarnAudioProcessorEditor> (driver.processor);

    juce::Slider& peak()   { return knob (*editor, "How much"); }
    juce::Slider& mix()    { return knob (*editor, "How much of the compressed"); }
    juce::Slider& colour() { return knob (*editor, "A warm"); }

    void press (juce::Component& c)  { editor->pressTracker().mouseDown (uitest::mouseAt (c, 2.0f, 2.0f)); }
    void release (juce::Component& c)  { editor->pressTracker().mouseUp (uitest::mouseAt (c, 2.0f, 2.0f)); }
    const family::GrView& view() const  { return editor->historyView(); }
};
}

TEST_F (EditorFixture, LaysOutTheWindowAsDesigned)
{
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 700, 520));

    const struct { juce::Component* c; juce::Rectangle<int> bounds; } expected[] = {
        { &childWithTip<juce::Button> (*editor, "Switch light"), { 648, 20, 28, 28 } },
        { &childWithTip<juce::Button> (*editor, "Pop-up help"), { 614, 20, 28, 28 } },
        { &childWithTip<juce::Component> (*editor, "Delta:"), { 206, 17, 62, 28 } },
        { &childWithTip<juce::Component> (*editor, "Sidechain:"), { 280, 17, 232, 28 } },
        { &childWithTip<juce::Component> (*editor, "What the compressor"), { 46, 74, 608, 238 } },
        { &childWithTip<juce::Component> (*editor, "Compress:"), { 56, 394, 170, 38 } },
        { &peak(), { 260, 364, 80, 92 } },
        { &knob (*editor, "Lifts the highs"), { 364, 364, 80, 92 } },
        { &colour(), { 468, 364, 80, 92 } },
        { &mix(), { 572, 364, 80, 92 } },
    };

    for (const auto& e : expected)
        EXPECT_EQ (e.c->getBounds(), e.bounds) << e.bounds.toString();
}

TEST_F (EditorFixture, KnobsReturnToTheirDefaultsAndReadAsDesigned)
{
    const struct { const char* tip; double value; const char* text; } knobs[] = {
        { "How much", 28.0, "28.0" }, { "Lifts the highs", 0.0, "0 %" }, { "A warm", 25.0, "25 %" },
        { "How much of the compressed", 100.0, "100 %" },
    };

    for (const auto& k : knobs)
    {
        auto& s = knob (*editor, k.tip);
        EXPECT_EQ (s.getDoubleClickReturnValue(), k.value) << k.tip;
        EXPECT_EQ (s.getTextFromValue (k.value), k.text) << k.tip;
    }
    EXPECT_TRUE ((bool) colour().getProperties()["leaf"]);
}

TEST_F (EditorFixture, CaptionsFollowThePressedControl)
{
    editor->timerCallback();
    EXPECT_EQ (view().focus, 0);
    EXPECT_TRUE (view().caption.isEmpty());

    press (peak());
    editor->timerCallback();
    EXPECT_EQ (view().caption, "PEAK REDUCTION  28.0  (threshold -16 dB)");
    EXPECT_TRUE (view().showThreshold);
    EXPECT_FLOAT_EQ (view().thresholdMarkDb, -16.0f);

    peak().setValue (27.5);
    editor->timerCallback();
    EXPECT_EQ (view().caption, "PEAK REDUCTION  27.5  (threshold -15.75 dB)");
    release (peak());

    driver.set ("mode", 1.0f);
    press (childWithTip<juce::Component> (*editor, "Compress:"));
    editor->timerCallback();
    EXPECT_EQ (view().focus, 5);
    EXPECT_EQ (view().caption, "MODE  Limit");

    press (mix());
    editor->timerCallback();
    EXPECT_EQ (view().focus, 4);
    EXPECT_FLOAT_EQ (view().mixShown, 1.0f);
    EXPECT_FLOAT_EQ (view().colourShown, -1.0f);
    EXPECT_EQ (view().caption, "MIX  100 %");

    press (colour());
    editor->timerCallback();
    EXPECT_EQ (view().focus, 4);
    EXPECT_FLOAT_EQ (view().colourShown, 0.25f);
    EXPECT_FLOAT_EQ (view().mixShown, 1.0f);
}

TEST_F (EditorFixture, APressKeepsItsCaptionWhereverTheMouseGoes)
{
    press (peak());
    editor->timerCallback();
    ASSERT_EQ (view().focus, 1);

    // The mouse is now nowhere near the knob (this test never moves it), and Mix is not
    // pressed: the caption stays with the knob the press began on.
    EXPECT_FALSE (editor->pressTracker().on (mix()));
    editor->timerCallback();
    EXPECT_EQ (view().focus, 1);

    // A press on the history view shows no caption at all.
    press (childWithTip<juce::Component> (*editor, "What the compressor"));
    editor->timerCallback();
    EXPECT_EQ (view().focus, 0);
}

TEST_F (EditorFixture, LiveWhileBlocksArriveAndDecaysAfterSixStalledTicks)
{
    driver.set ("peak", 80.0f);
    driver.prepare();

    for (int tick = 0; tick < 10; ++tick)
    {
        driver.run (0.033, bxtest::sine (0.9, 200.0));
        editor->timerCallback();
    }
    EXPECT_TRUE (view().live);
    EXPECT_GT (view().grHoldDb, 3.0f);

    for (int tick = 1; tick <= 6; ++tick)
    {
        editor->timerCallback();
        EXPECT_EQ (view().live, tick < 6) << tick;
    }

    driver.run (0.033, bxtest::sine (0.9, 200.0));
    editor->timerCallback();
    EXPECT_TRUE (view().live);
}

// A window opened on an instance that ran before and then stopped (a bypassed one, say) shows
// no activity from before: the counter stands still from the first tick on.
TEST_F (EditorFixture, AWindowOpenedOnAStoppedInstanceIsNotLive)
{
    driver.set ("peak", 80.0f);
    driver.prepare();
    driver.run (2.0, bxtest::sine (0.9, 200.0));
    ASSERT_GT (driver.grNow(), 5.0f);

    editor = std::make_unique<TarnAudioProcessorEditor> (driver.processor);
    for (int tick = 0; tick < 10; ++tick)
        editor->timerCallback();

    EXPECT_FALSE (view().live);
    EXPECT_EQ (view().grHoldDb, 0.0f);
}

TEST_F (EditorFixture, ThemeButtonFlipsTheWindowWithinOneTickAndIsRemembered)
{
    auto& theme = childWithTip<juce::Button> (*editor, "Switch light");
    ASSERT_TRUE (theme.onClick != nullptr);
    theme.onClick();

    EXPECT_TRUE (driver.processor.ioState().state.getProperty ("darkMode"));
    EXPECT_TRUE (family::openSettings (family::sharedSettingsOptions())->getBoolValue ("darkMode", false));
    EXPECT_FALSE (editor->lookAndFeel().dark);
    editor->timerCallback();
    EXPECT_TRUE (editor->lookAndFeel().dark);

    theme.onClick();
    editor->timerCallback();
    EXPECT_FALSE (editor->lookAndFeel().dark);
}

TEST_F (EditorFixture, ButtonsNeverTakeKeyboardFocus)
{
    int buttons = 0;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* b = dynamic_cast<juce::Button*> (child))
            {
                ++buttons;
                EXPECT_FALSE (b->getWantsKeyboardFocus()) << b->getName();
                EXPECT_FALSE (b->getMouseClickGrabsKeyboardFocus()) << b->getName();
            }
            walk (*child);
        }
    };
    walk (*editor);
    EXPECT_GE (buttons, 2);
}

TEST_F (EditorFixture, SidechainGroupLightsWithinATickAndDimsFourTicksAfterTheKeyGoes)
{
    auto& group = childWithTip<juce::Component> (*editor, "Sidechain:");
    driver.set ("scListen", 1.0f);
    auto listenLit = [&] {
        const auto image = uitest::render (group, editor->lookAndFeel().palette.card);
        return uitest::distance (image.getPixelAt (197, 8), editor->lookAndFeel().palette.accent) <= 2;
    };

    auto& flag = driver.processor.sidechainStage().sidechainActive;
    flag.store (true);
    editor->timerCallback();
    EXPECT_TRUE (listenLit());

    flag.store (false);
    for (int tick = 1; tick <= 4; ++tick)
    {
        editor->timerCallback();
        EXPECT_EQ (listenLit(), tick < 4) << tick;
    }
}

TEST (HeaderControls, HpDragCoversTheRangeIn120PixelsAndDoubleClickTurnsItOff)
{
    ProcessorDriver d;
    auto& state = d.processor.ioState();
    family::SidechainControl control (state, [] { return true; });
    control.setBounds (0, 0, 232, 28);
    auto hz = [&] { return state.getRawParameterValue ("scFilter")->load(); };

    // 120 Hz sits at the middle of the travel, so the plain value at a proportion v is
    // 20 + 980 v^k with 0.5^k = 100 / 980. A 30-pixel drag is v = 0.25 (an integer division
    // of the pixels would make it 0).
    const double k = std::log (980.0 / 100.0) / std::log (2.0);
    const struct { float dragUp; double expectedHz; } drags[] = {
        { 60.0f, 120.0 }, { 200.0f, 1000.0 }, { -40.0f, 20.0 }, { 30.0f, 20.0 + 980.0 * std::pow (0.25, k) },
    };

    for (const auto& drag : drags)
    {
        d.set ("scFilter", 20.0f);
        control.mouseDown (uitest::mouseAt (control, 120.0f, 14.0f));
        control.mouseDrag (uitest::mouseAt (control, 120.0f, 14.0f - drag.dragUp));
        control.mouseUp (uitest::mouseAt (control, 120.0f, 14.0f - drag.dragUp));

        EXPECT_NEAR (hz(), drag.expectedHz, 0.5 + 1e-3) << drag.dragUp;  // the parameter's 1 Hz steps
    }

    control.mouseDoubleClick (uitest::mouseAt (control, 120.0f, 14.0f));
    EXPECT_FLOAT_EQ (hz(), 20.0f);

    // Between the boxes nothing happens.
    d.set ("scFilter", 300.0f);
    control.mouseDown (uitest::mouseAt (control, 163.0f, 14.0f));
    control.mouseDrag (uitest::mouseAt (control, 163.0f, -100.0f));
    control.mouseUp (uitest::mouseAt (control, 163.0f, -100.0f));
    EXPECT_NEAR (hz(), 300.0f, 0.5f);

    EXPECT_EQ (family::SidechainControl::filterText (20.0f), "HP  off");
    EXPECT_EQ (family::SidechainControl::filterText (21.0f), "HP  21 Hz");
    EXPECT_EQ (family::SidechainControl::filterText (119.6f), "HP  120 Hz");
}

TEST (HeaderControls, DeltaAndListenToggleWithEachPress)
{
    ProcessorDriver d;
    auto& state = d.processor.ioState();
    family::DeltaControl delta (state);
    family::SidechainControl sidechain (state, {});
    delta.setBounds (0, 0, 62, 28);
    sidechain.setBounds (0, 0, 232, 28);

    delta.mouseDown (uitest::mouseAt (delta, 30.0f, 14.0f));
    EXPECT_EQ (state.getRawParameterValue ("delta")->load(), 1.0f);
    delta.mouseDown (uitest::mouseAt (delta, 30.0f, 14.0f));
    EXPECT_EQ (state.getRawParameterValue ("delta")->load(), 0.0f);

    sidechain.mouseDown (uitest::mouseAt (sidechain, 190.0f, 14.0f));
    EXPECT_EQ (state.getRawParameterValue ("scListen")->load(), 1.0f);  // switches even with no key
}

TEST (EditorWindow, OpensAtTheStoredScaleWithinItsLimits)
{
    const struct { const char* stored; int width, height; } cases[] = {
        { nullptr, 828, 598 }, { "0.5", 580, 419 }, { "3", 2070, 1495 }, { "2", 1656, 1196 },
    };

    for (const auto& c : cases)
    {
        bxtest::clearConfigFolder();
        if (c.stored != nullptr)
            family::updateSettings (family::sharedSettingsOptions(), [&] (auto& f) { f.setValue ("scale", c.stored); });

        ProcessorDriver d;
        std::unique_ptr<juce::AudioProcessorEditor> window (d.processor.createEditor());
        EXPECT_EQ (window->getWidth(), c.width) << (c.stored ? c.stored : "none");
        EXPECT_EQ (window->getHeight(), c.height) << (c.stored ? c.stored : "none");
    }
}

// In the window the host gets, the editor's timer paces the meters: one tick of it moves the
// history and both meters, so their repaints are asked for together and drawn in one pass; the
// meters run no timer of their own.
TEST (EditorWindow, OneTickOfTheEditorMovesTheHistoryAndBothMeters)
{
    bxtest::clearConfigFolder();
    ProcessorDriver d;
    d.prepare();
    std::unique_ptr<juce::AudioProcessorEditor> window (d.processor.createEditor());
    auto* scaling = dynamic_cast<family::ScalingEditor*> (window.get());
    ASSERT_NE (scaling, nullptr);
    auto* editor = dynamic_cast<TarnAudioProcessorEditor*> (scaling->content.get());
    ASSERT_NE (editor, nullptr);

    family::LevelMeter* meters[] { scaling->inputMeter.get(), scaling->outputMeter.get() };
    std::vector<uitest::RepaintLog*> logs;
    for (auto* meter : meters)
    {
        EXPECT_FALSE (meter->isTimerRunning());
        logs.push_back (&uitest::logRepaints (*meter));
    }
    auto& viewLog = uitest::logRepaints (edtest::childWithTip<family::GrView> (*editor, "What the compressor"));

    editor->timerCallback();
    for (int tick = 0; tick < 3; ++tick)
    {
        for (auto* log : logs)
            log->clear();
        viewLog.clear();

        // Louder each tick, so that every bar rises.
        d.run (0.033, bxtest::sine (0.15 * (tick + 1), 200.0));
        editor->timerCallback();

        EXPECT_GE (viewLog.requests, 1) << "tick " << tick;
        for (size_t m = 0; m < 2; ++m)
            EXPECT_TRUE (logs[m]->areas.intersects (meters[m]->barArea())) << "meter " << m << ", tick " << tick;
    }
}

// The help-text audit of the whole window lists every control a user can reach, each with its
// help, and none without.
TEST_F (EditorFixture, HelpAuditFindsHelpOnEveryControl)
{
    testing::internal::CaptureStdout();
    family::auditTooltips (*editor, 0);
    std::fflush (stdout);
    const auto audit = juce::String (testing::internal::GetCapturedStdout());

    EXPECT_FALSE (audit.contains ("NO HELP TEXT")) << audit;
    for (const char* help : { "How much of the sound is held down", "Lifts the highs", "A warm saturation",
                              "How much of the compressed sound", "Compress: a gentle ratio", "What the compressor is doing",
                              "Delta: hear only", "Sidechain: choose a track", "Switch light / dark", "Pop-up help: on or off" })
        EXPECT_TRUE (audit.contains (help)) << help << "\n" << audit;
}

// Help switched in one window shows on the help button of every other open window at its
// editor's next tick (the shared switch is read through a cache of at most half a second).
TEST_F (EditorFixture, EveryOpenWindowsHelpButtonFollowsTheSharedSwitch)
{
    family::detail::resetHelpCache();
    ProcessorDriver otherDriver;
    TarnAudioProcessorEditor other (otherDriver.processor);
    auto& here = childWithTip<juce::Button> (*editor, "Pop-up help");
    auto& there = childWithTip<juce::Button> (other, "Pop-up help");
    const auto& p = editor->lookAndFeel().palette;

    // The 18 px circle has its corner at (5, 5); (8, 14) is inside it, left of the "?".
    auto disc = [&] (juce::Component& b) { return uitest::render (b, p.card).getPixelAt (8, 14); };
    ASSERT_LE (uitest::distance (disc (there), p.accent), 2);

    here.onClick();
    EXPECT_LE (uitest::distance (disc (here), p.card), 0);

    other.timerCallback();
    EXPECT_LE (uitest::distance (disc (there), p.card), 0);

    here.onClick();
    other.timerCallback();
    EXPECT_LE (uitest::distance (disc (there), p.accent), 2);
}

TEST_F (EditorFixture, TheFirstFrameOfANewHistoryViewShowsSilence)
{
    // Before any tick: no input area anywhere in the level zone (which starts at 0.38 of the
    // view's height), only the window's background that the view draws behind itself (the
    // gradient at the view's height in the window, 74 px down, under the card's veil; the
    // input area's grey would lie 10 or more away).
    const auto& p = editor->lookAndFeel().palette;
    const auto image = uitest::render (childWithTip<juce::Component> (*editor, "What the compressor"), juce::Colours::black);
    for (const int y : { 100, 160, 230 })
    {
        const auto under = p.backgroundTop.interpolatedWith (p.backgroundBottom, (float) (74 + y) / 520.0f);
        EXPECT_PIXEL (image, 200, y, uitest::over (under, p.card, 0x8c), 2) << "y " << y;
    }
}

// The history view asks for a repaint only when a block arrived or the guide changed; once
// the audio stops and its readings have settled, ticks cost nothing.
TEST_F (EditorFixture, TheHistoryViewRepaintsOnlyWhenSomethingInItMoved)
{
    driver.set ("peak", 80.0f);
    driver.prepare();
    auto& log = uitest::logRepaints (childWithTip<family::GrView> (*editor, "What the compressor"));

    editor->timerCallback();
    log.clear();
    for (int tick = 0; tick < 5; ++tick)
        editor->timerCallback();
    EXPECT_EQ (log.requests, 0) << "no audio yet";

    for (int tick = 0; tick < 5; ++tick)
    {
        log.clear();
        driver.run (0.033, bxtest::sine (0.9, 200.0));
        editor->timerCallback();
        // One request for each part that moved: the bars' rows, the levels' rows, the glows, the number.
        EXPECT_GE (log.requests, 1) << "a block arrived, tick " << tick;
        EXPECT_LE (log.requests, 4) << "a block arrived, tick " << tick;
    }

    // The light cell and its number settle within a few seconds of ticks, then nothing moves.
    for (int tick = 0; tick < 300; ++tick)
        editor->timerCallback();
    log.clear();
    for (int tick = 0; tick < 30; ++tick)
        editor->timerCallback();
    EXPECT_EQ (log.requests, 0) << "the audio stopped";

    press (peak());
    editor->timerCallback();
    EXPECT_EQ (log.requests, 1) << "the threshold guide appears";
    editor->timerCallback();
    EXPECT_EQ (log.requests, 1) << "held still";
    peak().setValue (60.0);
    editor->timerCallback();
    EXPECT_EQ (log.requests, 2) << "the guide moves";
    release (peak());
    editor->timerCallback();
    EXPECT_EQ (log.requests, 3) << "the guide goes";
}

// What does not move is drawn once, at the window's scale, and a theme change draws it again;
// a picture of the window is the same as the palette's colours where the geometry fixes them.
TEST_F (EditorFixture, TheStillPictureIsDrawnOnceAndFollowsTheTheme)
{
    for (const bool dark : { false, true })
    {
        if (dark)
        {
            childWithTip<juce::Button> (*editor, "Switch light").onClick();
            editor->timerCallback();
        }

        const auto& p = editor->lookAndFeel().palette;
        const int rendersBefore = editor->stillImage().renders;
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        editor->createComponentSnapshot ({ 40, 60, 100, 100 }, true, 1.0f);
        EXPECT_EQ (editor->stillImage().renders, rendersBefore + 1) << "dark " << dark;

        // The background's gradient at the top left, the card's veil inside its left edge, and
        // the same veil behind the history view, which draws it itself.
        const auto top = p.backgroundTop.interpolatedWith (p.backgroundBottom, 5.0f / 520.0f);
        EXPECT_PIXEL (image, 5, 5, top, 2);
        const auto atCard = p.backgroundTop.interpolatedWith (p.backgroundBottom, 200.0f / 520.0f);
        EXPECT_PIXEL (image, 30, 200, uitest::over (atCard, p.card, 0x8c), 2);
        const auto atView = p.backgroundTop.interpolatedWith (p.backgroundBottom, 100.0f / 520.0f);
        EXPECT_PIXEL (image, 300, 100, uitest::over (atView, p.card, 0x8c), 2);

        // The light cell's body, which the view leaves to that picture, in the 3 px between its
        // outline and the outermost glow (the view's cell is 104 px wide at its right, the body
        // 76 px wide about the cell's middle, so its left edge is 518 px into the view).
        const auto atBody = p.backgroundTop.interpolatedWith (p.backgroundBottom, 174.0f / 520.0f);
        const auto body = uitest::over (atBody, p.card, 0x8c).overlaidWith (p.line);
        EXPECT_PIXEL (image, 46 + 519, 174, body, 2) << "dark " << dark;

        // Drawn larger, it is drawn again, and at the same places shows the same colours.
        const auto big = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.5f);
        EXPECT_EQ (editor->stillImage().renders, rendersBefore + 2) << "dark " << dark;
        EXPECT_PIXEL (big, 75, 500, uitest::over (atCard, p.card, 0x8c), 2);
        EXPECT_PIXEL (big, 750, 250, uitest::over (atView, p.card, 0x8c), 2);
        EXPECT_PIXEL (big, (46 + 519) * 5 / 2, 174 * 5 / 2, body, 2) << "dark " << dark;
    }
}
