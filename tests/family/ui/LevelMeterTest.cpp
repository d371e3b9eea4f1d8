// The level meter fed through a real I/O stage: ballistics tick by tick, clip mark, the number,
// the mode word and its shared preference, and what the painting shows where the geometry fixes it.
#include "UiTestSupport.h"

#include "family/settings/SharedSettings.h"
#include "family/ui/LevelMeter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using family::LevelMeter;
using uitest::over;

namespace
{
// Meter 64 x 520 with the insets the editor uses (58, 14): the bars span y = 106 ... 506, 400 px
// for 60 dB.
constexpr int meterHeight = 520, top = 58, barTop = top + 48, barBottom = meterHeight - 14;

float yOf (float db)  { return (float) barBottom - juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f) * 400.0f; }
float dbOf (float peak)  { return 20.0f * std::log10 (peak); }

struct MeterFixture : ::testing::Test
{
    uitest::TestHost host;

    void SetUp() override  { bxtest::clearConfigFolder(); }

    std::unique_ptr<LevelMeter> makeMeter (bool output = false)
    {
        auto m = std::make_unique<LevelMeter> (host, output, 58, 14);
        m->setSize (64, meterHeight);
        m->stopTimer();  // the tests drive the ticks
        return m;
    }

    // One block into a tap through the stage, as the audio thread feeds it.
    void feed (bool output, int channels, const std::function<float (int)>& sample, int samples = 1600)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                b.setSample (ch, i, sample (i));
        host.stage.feedMeter (output ? host.stage.outputTap : host.stage.inputTap, b);
    }

    // A sine whose peak sample is exactly `peak` (it lands on every 48th sample).
    void feedSine (float peak, bool output = false, int channels = 2)
    {
        feed (output, channels, [peak] (int i) { return peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (i + 12) / 48.0); });
    }

    void click (LevelMeter& m, float y)  { m.mouseDown (uitest::mouseAt (m, 30.0f, y)); }

    static bool storedTruePeak()
    {
        return family::openSettings (family::meterSettingsOptions())->getBoolValue ("truePeak", false);
    }
};
}

TEST_F (MeterFixture, WhatCameBeforeOpeningIsDiscarded)
{
    // While no window was open the tap filled with loud, clipping blocks: one, or so many that
    // the later ones wait for room in the tap and arrive only with the next block.
    for (const int blocks : { 1, 3 * (int) family::MeterTap::ringSize })
    {
        for (int k = 0; k < blocks; ++k)
            feed (false, 2, [] (int) { return 1.5f; }, 64);
        auto meter = makeMeter();

        meter->timerCallback();
        EXPECT_EQ (meter->barDb[0], -120.0f) << blocks;
        EXPECT_EQ (meter->peakSoFar, 0.0f) << blocks;
        EXPECT_EQ (meter->clipTicks, 0) << blocks;

        feedSine (0.5f);
        meter->timerCallback();
        EXPECT_NEAR (meter->barDb[0], dbOf (0.5f), 1e-4) << blocks;
        EXPECT_FLOAT_EQ (meter->peakSoFar, 0.5f) << blocks;
        EXPECT_EQ (meter->clipTicks, 0) << blocks;
    }
}

TEST_F (MeterFixture, BarRisesAtOnceFallsByTicksHoldWaitsThenFalls)
{
    auto meter = makeMeter();
    const float d = dbOf (0.5f);

    // A steady sine keeps bar and line at its peak.
    for (int i = 0; i < 5; ++i)
    {
        feedSine (0.5f);
        meter->timerCallback();
        EXPECT_NEAR (meter->barDb[0], d, 1e-4);
        EXPECT_NEAR (meter->holdDb[1], d, 1e-4);
    }

    // Silence: the bar falls 1.2 dB per tick from the first; the line waits 60 ticks, then
    // falls 0.6 dB per tick; both stop at the floor of -120 dB.
    for (int k = 1; k <= 250; ++k)
    {
        meter->timerCallback();
        const float bar = std::max (d - 1.2f * (float) k, -120.0f);
        const float hold = std::max (d - 0.6f * (float) std::max (0, k - 60), -120.0f);

        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_NEAR (meter->barDb[ch], bar, 5e-3) << "tick " << k;
            ASSERT_NEAR (meter->holdDb[ch], hold, 5e-3) << "tick " << k;
        }
    }
}

TEST_F (MeterFixture, BarTakesItsLevelFromThePeakNotTheAverage)
{
    auto meter = makeMeter();

    // One sample of 0.5 in 1600: its RMS lies 32 dB below its peak.
    feed (false, 1, [] (int i) { return i == 800 ? 0.5f : 0.0f; });
    meter->timerCallback();

    EXPECT_NEAR (meter->barDb[0], dbOf (0.5f), 1e-4);
    EXPECT_EQ (meter->barDb[1], -120.0f);
    EXPECT_FLOAT_EQ (meter->peakSoFar, 0.5f);
}

TEST_F (MeterFixture, ClipMarkLightsForNinetyTicksAndRestarts)
{
    auto meter = makeMeter();
    feed (false, 2, [] (int i) { return i == 100 ? 1.2f : 0.1f; });
    meter->timerCallback();
    EXPECT_EQ (meter->clipTicks, 90);

    for (int k = 1; k <= 50; ++k)
        meter->timerCallback();
    EXPECT_EQ (meter->clipTicks, 40);

    feed (false, 2, [] (int i) { return i == 7 ? -1.01f : 0.0f; });
    meter->timerCallback();
    EXPECT_EQ (meter->clipTicks, 90);

    for (int k = 1; k <= 89; ++k)
        meter->timerCallback();
    EXPECT_EQ (meter->clipTicks, 1);
    meter->timerCallback();
    EXPECT_EQ (meter->clipTicks, 0);
}

TEST_F (MeterFixture, NumberShowsTheLoudestPeakWithOneDecimal)
{
    struct Case { float peak; const char* text; };
    const Case cases[] = { { 0.0f, "-inf" }, { 0.00001f, "-inf" }, { 1.0f, "0.0" }, { 1.12f, "1.0" }, { 0.5f, "-6.0" } };
    for (const auto& c : cases)
        EXPECT_EQ (LevelMeter::numberText (c.peak), c.text) << c.peak;

    auto meter = makeMeter();
    feedSine (0.25f);
    meter->timerCallback();
    feedSine (0.5f);
    meter->timerCallback();
    feedSine (0.1f);
    meter->timerCallback();
    EXPECT_FLOAT_EQ (meter->peakSoFar, 0.5f);
}

TEST_F (MeterFixture, PaintShowsTroughBarHoldLineAndClipMarkWhereTheScalePutsThem)
{
    for (const bool output : { false, true })
    {
        for (const bool dark : { false, true })
        {
            host.dark = dark;
            auto meter = makeMeter (output);
            meter->timerCallback();  // follows the theme

            // A clipping sample, then a wait until its line has sunk below -6 dB (60 ticks and
            // 15 of falling) while the mark is still lit; then a sine at -6 dB and 10 ticks of
            // silence, after which the bar is 12 dB below the line.
            feed (output, 2, [] (int i) { return i == 5 ? 1.3f : 0.0f; });
            meter->timerCallback();
            for (int k = 0; k < 75; ++k)
                meter->timerCallback();
            feedSine (0.5f, output);
            meter->timerCallback();
            for (int k = 0; k < 10; ++k)
                meter->timerCallback();
            ASSERT_GT (meter->clipTicks, 0);

            const auto& p = meter->look.palette;
            const auto image = uitest::render (*meter, juce::Colours::magenta);
            auto background = [&] (int y) { return p.backgroundTop.interpolatedWith (p.backgroundBottom, ((float) y + 0.5f) / (float) meterHeight); };

            const int x0 = output ? 26 : 17;
            const float bar = dbOf (0.5f) - 12.0f;
            const int hold = (int) std::floor (yOf (dbOf (0.5f)));

            for (const int x : { x0 + 4, x0 + 11 + 4 })
            {
                EXPECT_PIXEL (image, x, (int) yOf (bar) + 20, p.accent, 2) << "level, dark " << dark;
                EXPECT_PIXEL (image, x, (int) yOf (bar) - 20, p.line, 2) << "trough, dark " << dark;
                EXPECT_PIXEL (image, x, hold, over (p.line, p.text, 230), 3) << "hold line, dark " << dark;
                EXPECT_PIXEL (image, x, barTop - 5, p.alert, 2) << "clip mark, dark " << dark;
            }

            // Between and beside the bars only the background.
            EXPECT_PIXEL (image, x0 + 9, 300, background (300), 2);
            EXPECT_PIXEL (image, 2, 300, background (300), 2);

            // The mark goes out after its 90 ticks.
            for (int k = 0; k < 90; ++k)
                meter->timerCallback();
            const auto later = uitest::render (*meter, juce::Colours::magenta);
            EXPECT_PIXEL (later, x0 + 4, barTop - 5, over (background (barTop - 5), p.textDim, 64), 3);
        }
    }
    host.dark = false;
}

TEST_F (MeterFixture, OneChannelDrawsOneBar)
{
    auto meter = makeMeter();
    feedSine (0.5f, false, 1);
    meter->timerCallback();
    EXPECT_EQ (meter->channelsShown, 1);

    const auto& p = meter->look.palette;
    const auto image = uitest::render (*meter, juce::Colours::magenta);
    EXPECT_PIXEL (image, 17 + 4, 300, p.accent, 2);
    EXPECT_PIXEL (image, 28 + 4, 300, p.backgroundTop.interpolatedWith (p.backgroundBottom, 300.5f / 520.0f), 2);

    feedSine (0.5f, false, 2);
    meter->timerCallback();
    EXPECT_EQ (meter->channelsShown, 2);
}

TEST_F (MeterFixture, ClicksOnTheWordSwitchModeOnTheNumberResetElsewhereNothing)
{
    struct Case { float y; bool switches, resets; };
    const Case cases[] = {
        { top + 12.0f, false, false }, { top + 13.0f, true, true },  { top + 26.0f, true, true },
        { top + 27.0f, false, true },  { top + 45.0f, false, true }, { top + 46.0f, false, false },
        { 5.0f, false, false },        { 300.0f, false, false },
    };

    auto meter = makeMeter();
    auto other = makeMeter (true);
    bool before = false;

    for (const auto& c : cases)
    {
        // Sample peaks (the mode is set after the blocks are in), one clipping sample.
        host.stage.truePeak.store (false);
        feed (false, 2, [] (int i) { return i == 3 ? 1.5f : 0.5f; });
        feed (true, 2, [] (int) { return 0.5f; });
        meter->timerCallback();
        other->timerCallback();
        before = ! before;
        host.stage.truePeak.store (before);

        click (*meter, c.y);

        EXPECT_EQ (host.stage.truePeak.load(), c.switches ? ! before : before) << "y " << c.y;
        if (c.switches)
        {
            EXPECT_EQ (storedTruePeak(), ! before) << "y " << c.y;
        }

        EXPECT_EQ (meter->peakSoFar, c.resets ? 0.0f : 1.5f) << "y " << c.y;
        EXPECT_EQ (meter->clipTicks, c.resets ? 0 : 90) << "y " << c.y;
        EXPECT_EQ (meter->holdDb[0], c.resets ? -70.0f : dbOf (1.5f)) << "y " << c.y;

        // The other meter of the instance shares the mode but keeps its readings.
        EXPECT_FLOAT_EQ (other->peakSoFar, 0.5f);
    }
}

TEST_F (MeterFixture, ModeFollowsTheSharedPreferenceEveryTwentyTicks)
{
    uitest::TestHost otherInstance;
    auto meter = makeMeter();
    family::LevelMeter otherMeter (otherInstance, false, 58, 14);
    otherMeter.stopTimer();

    click (*meter, top + 20.0f);
    ASSERT_TRUE (host.stage.truePeak.load());
    ASSERT_TRUE (storedTruePeak());

    // The other instance picks the change up on its 20th tick, not before.
    for (int k = 1; k <= 19; ++k)
        otherMeter.timerCallback();
    EXPECT_FALSE (otherInstance.stage.truePeak.load());
    otherMeter.timerCallback();
    EXPECT_TRUE (otherInstance.stage.truePeak.load());

    // A change made elsewhere reaches this meter too.
    family::setTruePeakPreferred (false);
    for (int k = 1; k <= 20; ++k)
        meter->timerCallback();
    EXPECT_FALSE (host.stage.truePeak.load());
}

TEST_F (MeterFixture, ModeClickSticksWhenTheSettingsFileCannotBeWritten)
{
    // A folder where the file should be: every write fails, every read finds nothing.
    const auto file = family::settingsFileFor (family::meterSettingsOptions());
    ASSERT_TRUE (file.createDirectory());

    auto meter = makeMeter();
    for (int k = 1; k <= 25; ++k)
        meter->timerCallback();
    ASSERT_FALSE (host.stage.truePeak.load());

    click (*meter, top + 20.0f);
    EXPECT_TRUE (host.stage.truePeak.load());
    EXPECT_FALSE (storedTruePeak());

    for (int k = 1; k <= 60; ++k)
        meter->timerCallback();
    EXPECT_TRUE (host.stage.truePeak.load());
}

TEST_F (MeterFixture, ThemeFollowsTheHostWithinOneTick)
{
    auto meter = makeMeter();
    EXPECT_FALSE (meter->look.dark);
    host.dark = true;
    meter->timerCallback();
    EXPECT_TRUE (meter->look.dark);
    EXPECT_EQ (meter->look.palette.accent.getARGB(), FamilyPalette::dark().accent.getARGB());
    host.dark = false;
}

TEST (LevelMeterScale, PictureModeCompressesLevelsAboveMinus14)
{
    // -14 + 10 (1 - e^(-(d + 14) / 10)) above -14 dB; unchanged below.
    struct Case { float peak; float expected; };
    const Case cases[] = {
        { 1.0f, -14.0f + 10.0f * (1.0f - std::exp (-1.4f)) },
        { 0.5f, -14.0f + 10.0f * (1.0f - std::exp (-(dbOf (0.5f) + 14.0f) / 10.0f)) },
        { 0.1f, -20.0f },
        { 0.0f, -120.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (LevelMeter::displayDb (c.peak, true), c.expected, 1e-4) << c.peak;
        EXPECT_NEAR (LevelMeter::displayDb (c.peak, false), std::max (dbOf (c.peak), -120.0f), 1e-4) << c.peak;
    }
    EXPECT_NEAR (LevelMeter::displayDb (1.0f, true), -6.47f, 0.005f);
}

// Run by a second CTest entry with BX_PICTURE set (the mode is fixed per process).
TEST_F (MeterFixture, PictureModeDrawsCalmLevelsAndNeverMarksClips)
{
    if (! LevelMeter::pictureMode())
        GTEST_SKIP() << "needs BX_PICTURE in the environment";

    auto meter = makeMeter();
    feed (false, 2, [] (int i) { return i == 9 ? 1.0f : 0.0f; });
    feed (false, 2, [] (int i) { return i == 9 ? 2.0f : 0.0f; });  // a clip
    meter->timerCallback();

    EXPECT_EQ (meter->clipTicks, 0);
    EXPECT_NEAR (meter->barDb[0], -14.0f + 10.0f * (1.0f - std::exp (-(dbOf (2.0f) + 14.0f) / 10.0f)), 1e-3);
    EXPECT_LT (meter->barDb[0], -4.0f);

    feed (false, 2, [] (int i) { return i == 9 ? 1.0f : 0.0f; });
    auto calm = makeMeter();
    feed (false, 2, [] (int i) { return i == 9 ? 1.0f : 0.0f; });
    calm->timerCallback();
    EXPECT_EQ (LevelMeter::numberText (calm->peakSoFar), "-6.5");
}

// The scale's ticks run their whole length: right of the input meter's bars from x0 + 19 to
// x0 + 22, left of the output meter's from x0 - 4 up to the first bar at x0.
TEST_F (MeterFixture, ScaleTicksRunFromTheirStartToTheirEnd)
{
    const struct { bool output; int firstInk, lastInk, clear; } cases[] = {
        { false, 17 + 19, 17 + 22 - 1, 17 + 22 },
        { true, 26 - 4, 26 - 1, 26 - 5 },
    };

    for (const auto& c : cases)
    {
        auto meter = makeMeter (c.output);
        const auto& p = meter->look.palette;
        const auto image = uitest::render (*meter, juce::Colours::magenta);

        // The -6 tick lies on a pixel boundary, so its 1-px line covers two rows by half.
        const int y = (int) yOf (-6.0f);
        const auto background = p.backgroundTop.interpolatedWith (p.backgroundBottom, ((float) y + 0.5f) / (float) meterHeight);
        const auto tick = uitest::over (background, p.textDim, 89 / 2);

        for (int x = c.firstInk; x <= c.lastInk; ++x)
            EXPECT_PIXEL (image, x, y, tick, 3) << (c.output ? "output" : "input");
        EXPECT_PIXEL (image, c.clear, y, background, 2) << (c.output ? "output" : "input");
    }
}

TEST_F (MeterFixture, TheRightButtonNeitherSwitchesTheModeNorResets)
{
    auto meter = makeMeter();
    feedSine (0.5f);
    meter->timerCallback();
    const float peak = meter->peakSoFar;

    // The mode word, then the number.
    for (const float y : { 58.0f + 20.0f, 58.0f + 35.0f })
        meter->mouseDown (uitest::mouseAt (*meter, 30.0f, y, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));

    EXPECT_FALSE (host.stage.truePeak.load());
    EXPECT_FALSE (storedTruePeak());
    EXPECT_EQ (meter->peakSoFar, peak);
}

// Each tick asks to repaint only what it moved, and nothing when nothing moved: the pixels
// outside the areas it asked for are the same before and after the tick, in every step.
TEST_F (MeterFixture, ATickRepaintsOnlyWhatItMoved)
{
    auto meter = makeMeter();
    auto& log = uitest::logRepaints (*meter);
    meter->timerCallback();
    EXPECT_EQ (log.areas.getBounds(), meter->getLocalBounds()) << "the first tick draws it all";

    struct Step
    {
        const char* what;
        std::function<void()> before;
        int ticks;           // ticked without a check first, to reach the state to test
        bool bars, header;   // what the step and its tick must repaint
    };

    const Step steps[] {
        { "silence at the floor", [] {}, 0, false, false },
        { "a sine: bar, line and number rise", [&] { feedSine (0.5f); }, 0, true, true },
        { "the bar falls, the number stays", [] {}, 0, true, false },
        { "both at the floor again", [] {}, 200, false, false },
        { "a louder sine", [&] { feedSine (0.9f); }, 0, true, true },
        { "the mode word", [&] { click (*meter, (float) top + 20.0f); }, 0, true, true },
        { "the same again", [] {}, 200, false, false },
        { "the theme", [&] { host.dark = true; }, 0, true, true },
    };

    for (const auto& step : steps)
    {
        for (int i = 0; i < step.ticks; ++i)
            meter->timerCallback();

        const auto before = uitest::render (*meter, juce::Colours::black);
        log.clear();
        step.before();
        meter->timerCallback();
        const auto after = uitest::render (*meter, juce::Colours::black);

        EXPECT_EQ (log.areas.intersects (meter->barArea()), step.bars) << step.what;
        // The header's foot and the clip marks' row overlap; above the bars' area is header alone.
        EXPECT_EQ (log.areas.intersects (meter->headerArea().withBottom (meter->barArea().getY())), step.header) << step.what;

        int changedOutside = 0;
        for (int y = 0; y < meterHeight; ++y)
            for (int x = 0; x < 64; ++x)
                if (! log.areas.containsPoint ({ x, y }) && before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    ++changedOutside;
        EXPECT_EQ (changedOutside, 0) << step.what;
    }
}
