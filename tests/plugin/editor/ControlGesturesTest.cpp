// The controls as a user handles them in the window a host gets, at 70 %, 100 % and 250 %: the
// right button left to the host, Shift for fine drags, typing into the value boxes, keys and
// the wheel. Mouse gestures go through the window's peer as the windowing system's would, so
// they meet the scaling, the hit testing and the framework's own handlers on the way.
#include "family/ui/UiTestSupport.h"
#include "plugin/editor/EditorTestSupport.h"
#include "support/ProcessorDriver.h"
#include "support/TestEnvironment.h"

#include "family/settings/SharedSettings.h"
#include "family/ui/Knob.h"
#include "family/ui/ScalingEditor.h"
#include "plugin/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef KeyPress  // X11's event number, not juce::KeyPress

namespace
{
using bxtest::ProcessorDriver;
using edtest::childWithTip;

const char* const parameterIds[] = { "peak", "mode", "emphasis", "colour", "mix", "inGain", "outGain",
                                     "gainMatch", "bypass", "scFilter", "scListen", "delta" };

// A host context that offers a menu for every parameter and records what it was asked for.
struct FakeHostContext : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        explicit Menu (int& count) : shown (count) {}
        juce::PopupMenu getEquivalentPopupMenu() const override  { return {}; }
        void showNativeMenu (juce::Point<int>) const override    { ++shown; }
        int& shown;
    };

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
    {
        asked.push_back (p);
        return std::make_unique<Menu> (shown);
    }

    mutable std::vector<const juce::AudioProcessorParameter*> asked;
    mutable int shown = 0;
};

// Counts what a parameter tells its host: value changes and gesture brackets.
struct HostEars : juce::AudioProcessorParameter::Listener
{
    explicit HostEars (juce::AudioProcessorParameter& p) : parameter (p)  { parameter.addListener (this); }
    ~HostEars() override  { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override  { ++changes; }
    void parameterGestureChanged (int, bool starting) override  { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int changes = 0, begins = 0, ends = 0;
};

// The framework sets window-manager atoms that a bare X server may not know.
struct IgnoreXErrors
{
    IgnoreXErrors() : previous (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoreXErrors()  { XSetErrorHandler (previous); }
    XErrorHandler previous;
};

const juce::ModifierKeys noKeys, shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier), right (juce::ModifierKeys::rightButtonModifier);

struct WindowFixture : ::testing::Test
{
    void SetUp() override
    {
        bxtest::clearConfigFolder();
        family::detail::resetHelpCache();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        if (window != nullptr)
            window->removeFromDesktop();
    }

    void open (double scale)
    {
        if (window != nullptr)
            window->removeFromDesktop();
        window.reset();
        family::storeScale (scale);
        window.reset (dynamic_cast<family::ScalingEditor*> (driver.processor.createEditor()));
        ASSERT_NE (window, nullptr);
        window->setHostContext (&host);
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_NE (window->getPeer(), nullptr);
    }

    TarnAudioProcessorEditor& content()  { return dynamic_cast<TarnAudioProcessorEditor&> (*window->content); }
    family::Knob& knob (const char* tip)  { return childWithTip<family::Knob> (content(), tip); }

    std::map<std::string, float> parameters()
    {
        std::map<std::string, float> values;
        for (const char* id : parameterIds)
            values[id] = driver.processor.ioState().getRawParameterValue (id)->load();
        return values;
    }

    float value (const char* id)  { return driver.processor.ioState().getRawParameterValue (id)->load(); }
    juce::RangedAudioParameter& parameter (const char* id)  { return *driver.processor.ioState().getParameter (id); }

    // One mouse event at a point of `c`, with `buttons` and `keys` held, through the peer.
    void mouse (juce::Component& c, juce::Point<float> p, juce::ModifierKeys buttons, juce::ModifierKeys keys)
    {
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons.getRawFlags());
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, window->getLocalPoint (&c, p),
                                             juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, time += 20);
    }

    // Moves to `from`, presses `button`, drags to `to` in ten steps and releases there, with
    // `firstHalf` held over the first five steps and `secondHalf` over the rest. A second
    // apart, so never a double click.
    void gesture (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys button,
                  juce::ModifierKeys firstHalf = {}, juce::ModifierKeys secondHalf = {})
    {
        time += 1000;
        constexpr int steps = 10;
        auto keysAt = [&] (int step) { return step <= steps / 2 ? firstHalf : secondHalf; };
        mouse (c, from, noKeys, firstHalf);
        mouse (c, from, button, firstHalf);
        for (int step = 1; step <= steps; ++step)
            mouse (c, from + (to - from) * ((float) step / (float) steps), button, keysAt (step));
        mouse (c, to, noKeys, secondHalf);
        juce::ModifierKeys::currentModifiers = {};
    }

    void wheel (juce::Component& c, juce::Point<float> at, float deltaY)
    {
        mouse (c, at, noKeys, noKeys);
        juce::MouseWheelDetails notch { 0.0f, deltaY, false, false, false };
        window->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, window->getLocalPoint (&c, at),
                                             time += 100, notch);
    }

    IgnoreXErrors errors;
    ProcessorDriver driver;
    FakeHostContext host;
    std::unique_ptr<family::ScalingEditor> window;
    juce::int64 time = 1000000;
};

const double scales[] = { 0.7, 1.0, 2.5 };
}

// Every control × {right click, right drag}: no parameter moves, no button switches, and the
// host is asked for exactly the control's own parameter (or for nothing, where the control has
// none). The same place with the left button does what it always did, so the gestures arrive.
TEST_F (WindowFixture, TheRightButtonIsTheHostsOnEveryControlAtEveryScale)
{
    enum class LeftDoes { click, drag, nothing };
    struct Control
    {
        const char* name;
        std::function<juce::Component& ()> find;
        juce::Point<float> at;
        const char* parameter;  // the host's menu is for this one; null: no menu
        LeftDoes left;
    };

    auto tip = [this] (const char* start) { return [this, start] () -> juce::Component& { return childWithTip<juce::Component> (content(), start); }; };
    auto valueBox = [this] (const char* start) {
        return [this, start] () -> juce::Component& { return *childWithTip<juce::Slider> (content(), start).getChildComponent (0); };
    };

    const Control controls[] = {
        { "Peak reduction", tip ("How much of the sound"), { 40, 40 }, "peak", LeftDoes::drag },
        { "Emphasis", tip ("Lifts the highs"), { 40, 40 }, "emphasis", LeftDoes::drag },
        { "Color", tip ("A warm"), { 40, 40 }, "colour", LeftDoes::drag },
        { "Mix", tip ("How much of the compressed"), { 40, 40 }, "mix", LeftDoes::drag },
        { "Emphasis value box", valueBox ("Lifts the highs"), { 45, 9 }, "emphasis", LeftDoes::nothing },
        { "Mode, Limit half", tip ("Compress:"), { 130, 19 }, "mode", LeftDoes::click },
        { "DELTA", tip ("Delta:"), { 31, 14 }, "delta", LeftDoes::click },
        { "HP box", tip ("Sidechain:"), { 120, 14 }, "scFilter", LeftDoes::drag },
        { "LISTEN", tip ("Sidechain:"), { 190, 14 }, "scListen", LeftDoes::click },
        { "In", [this] () -> juce::Component& { return window->strip->inKnob; }, { 28, 25 }, "inGain", LeftDoes::drag },
        { "Out", [this] () -> juce::Component& { return window->strip->outKnob; }, { 28, 25 }, "outGain", LeftDoes::drag },
        { "Match", [this] () -> juce::Component& { return window->strip->matchButton; }, { 40, 14 }, "gainMatch", LeftDoes::click },
        { "Bypass", [this] () -> juce::Component& { return window->strip->bypassButton; }, { 42, 14 }, "bypass", LeftDoes::click },
        { "theme", tip ("Switch light"), { 14, 14 }, nullptr, LeftDoes::click },
        { "help", tip ("Pop-up help"), { 14, 14 }, nullptr, LeftDoes::click },
        { "meter mode word", [this] () -> juce::Component& { return *window->inputMeter; }, { 32, 78 }, nullptr, LeftDoes::click },
        { "history view", tip ("What the compressor"), { 200, 100 }, nullptr, LeftDoes::nothing },
    };

    // What a user could see change besides the parameters.
    auto others = [this] {
        return std::make_tuple (driver.processor.themeState().isDark(), family::helpOn(),
                                driver.processor.ioStage().truePeak.load());
    };

    for (const double scale : scales)
    {
        open (scale);

        for (const auto& c : controls)
        {
            auto& component = c.find();
            const auto* expected = c.parameter != nullptr ? driver.processor.ioState().getParameter (c.parameter) : nullptr;
            const std::string where = std::string (c.name) + " at " + std::to_string (scale);

            for (const bool drag : { false, true })
            {
                const auto before = parameters();
                const auto othersBefore = others();
                host.asked.clear();
                host.shown = 0;

                gesture (component, c.at, c.at - juce::Point<float> (0, drag ? 60.0f : 0.0f), right);

                EXPECT_EQ (parameters(), before) << where << (drag ? ", right drag" : ", right click");
                EXPECT_EQ (others(), othersBefore) << where;
                if (expected != nullptr)
                {
                    EXPECT_EQ (host.asked, std::vector<const juce::AudioProcessorParameter*> { expected }) << where;
                    EXPECT_EQ (host.shown, 1) << where;
                }
                else
                {
                    EXPECT_TRUE (host.asked.empty()) << where;
                }
            }

            if (c.left == LeftDoes::nothing)
                continue;

            // The left button still works there: the gestures reach the control.
            if (c.parameter != nullptr)
                parameter (c.parameter).setValueNotifyingHost (c.left == LeftDoes::drag ? 0.5f : 0.0f);
            const auto before = parameters();
            const auto othersBefore = others();
            gesture (component, c.at, c.at - juce::Point<float> (0, c.left == LeftDoes::drag ? 20.0f : 0.0f), left);
            if (c.parameter != nullptr)
                EXPECT_NE (value (c.parameter), before.at (c.parameter)) << where << ", left";
            else
                EXPECT_NE (others(), othersBefore) << where << ", left";
        }
    }
}

// {drag 50 px, Shift-drag 50 px, Shift pressed after 25 px, Shift released after 25 px} on a
// knob of the content, a knob of the strip and the HP box, at every scale (a drag counts in
// the window's own pixels before scaling). A knob's full travel is 250 px, the HP box's 120 px;
// Shift moves a tenth as far, from wherever the drag has got to.
TEST_F (WindowFixture, ShiftDragsAtATenthOfTheSpeedWithoutAJump)
{
    struct Gesture { const char* name; juce::ModifierKeys firstHalf, secondHalf; double pixels; };
    const Gesture gestures[] = {
        { "drag", noKeys, noKeys, 50.0 },
        { "Shift-drag", shift, shift, 5.0 },
        { "Shift pressed mid-drag", noKeys, shift, 25.0 + 2.5 },
        { "Shift released mid-drag", shift, noKeys, 2.5 + 25.0 },
    };

    struct Target { const char* id; std::function<juce::Component& ()> find; juce::Point<float> at; double travel; float start; };
    const Target targets[] = {
        { "emphasis", [this] () -> juce::Component& { return knob ("Lifts the highs"); }, { 40, 40 }, 250.0, 40.0f },
        { "inGain", [this] () -> juce::Component& { return window->strip->inKnob; }, { 28, 25 }, 250.0, -12.0f },
        { "scFilter", [this] () -> juce::Component& { return childWithTip<juce::Component> (content(), "Sidechain:"); }, { 120, 14 }, 120.0, 60.0f },
    };

    for (const double scale : scales)
    {
        open (scale);

        for (const auto& t : targets)
        {
            for (const auto& g : gestures)
            {
                driver.set (t.id, t.start);
                auto& p = parameter (t.id);
                const double from = p.convertTo0to1 (t.start);
                const double expected = p.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, from + g.pixels / t.travel));
                const double halfStep = 0.5 * p.getNormalisableRange().interval + 1e-4;

                gesture (t.find(), t.at, t.at - juce::Point<float> (0, 50), left, g.firstHalf, g.secondHalf);
                EXPECT_NEAR (value (t.id), expected, halfStep) << t.id << ", " << g.name << " at " << scale;
            }
        }
    }
}

// Typed texts {valid, with unit, out of range, garbage}: the value box reads what the parameter
// reads, an out-of-range value stops at the end, and text that reads as no number leaves the
// value as it was and tells the host nothing.
TEST_F (WindowFixture, TypedTextsSetWhatTheParameterReadsAndGarbageNothing)
{
    open (1.0);
    struct Case { const char* id; const char* typed; float expected; };
    const Case cases[] = {
        { "inGain", "-3", -3.0f }, { "inGain", "-3 dB", -3.0f }, { "inGain", "\xe2\x88\x92" "4.5 dB", -4.5f },
        { "inGain", "30", 24.0f }, { "inGain", "loud", 6.0f }, { "inGain", "", 6.0f },
        { "emphasis", "40", 40.0f }, { "emphasis", "40 %", 40.0f }, { "emphasis", "150", 100.0f },
        { "emphasis", "-7", 0.0f }, { "emphasis", "lots", 60.0f }, { "emphasis", "%", 60.0f },
    };

    for (const auto& c : cases)
    {
        juce::Slider& k = juce::String (c.id) == "inGain" ? (juce::Slider&) window->strip->inKnob : knob ("Lifts the highs");
        driver.set (c.id, juce::String (c.id) == "inGain" ? 6.0f : 60.0f);
        HostEars ears (parameter (c.id));

        auto* box = dynamic_cast<juce::Label*> (k.getChildComponent (0));
        ASSERT_NE (box, nullptr);
        box->showEditor();
        auto* field = box->getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        field->setText (juce::CharPointer_UTF8 (c.typed));
        box->hideEditor (false);  // as when the field loses focus: its text is taken

        EXPECT_FLOAT_EQ (value (c.id), c.expected) << c.id << " \"" << c.typed << "\"";
        if (juce::approximatelyEqual (c.expected, juce::String (c.id) == "inGain" ? 6.0f : 60.0f))
            EXPECT_EQ (ears.changes + ears.begins, 0) << c.typed;
        else
            EXPECT_EQ (ears.begins, 1) << c.typed;
        EXPECT_EQ (ears.begins, ears.ends) << c.typed;
    }
}

// Arrow, Shift-arrow, Home and End on a knob with focus: one complete gesture each, so hosts
// record it. A step is a hundredth of the travel (a thousandth with Shift), but never less than
// one of the parameter's own steps.
TEST_F (WindowFixture, KeysStepAKnobAndEachPressIsOneGesture)
{
    open (1.0);
    using Key = juce::KeyPress;
    struct Case { const char* id; const char* tip; float start; Key key; float expected; };
    const Case cases[] = {
        { "peak", "How much of the sound", 28.0f, Key (Key::upKey), 29.0f },
        { "peak", "How much of the sound", 28.0f, Key (Key::rightKey), 29.0f },
        { "peak", "How much of the sound", 28.0f, Key (Key::downKey), 27.0f },
        { "peak", "How much of the sound", 28.0f, Key (Key::leftKey), 27.0f },
        { "peak", "How much of the sound", 28.0f, Key (Key::upKey, shift, 0), 28.1f },
        { "peak", "How much of the sound", 28.0f, Key (Key::homeKey), 0.0f },
        { "peak", "How much of the sound", 28.0f, Key (Key::endKey), 100.0f },
        { "peak", "How much of the sound", 99.5f, Key (Key::upKey), 100.0f },
        { "emphasis", "Lifts the highs", 40.0f, Key (Key::upKey, shift, 0), 41.0f },
        { "emphasis", "Lifts the highs", 40.0f, Key (Key::downKey, shift, 0), 39.0f },
    };

    for (const auto& c : cases)
    {
        driver.set (c.id, c.start);
        HostEars ears (parameter (c.id));
        auto& k = knob (c.tip);
        EXPECT_TRUE (k.getWantsKeyboardFocus());
        EXPECT_TRUE (k.keyPressed (c.key));
        EXPECT_NEAR (value (c.id), c.expected, 1e-4) << c.id << " " << c.key.getTextDescription();
        EXPECT_EQ (ears.begins, 1) << c.key.getTextDescription();
        EXPECT_EQ (ears.ends, 1) << c.key.getTextDescription();
    }

    // Keys the knob does not use go on to the host.
    EXPECT_FALSE (knob ("Lifts the highs").keyPressed (juce::KeyPress ('a')));
}

// One notch on the mode switch picks the next choice (and stops at the ends); one notch on the
// HP box moves it as a notch moves a knob.
TEST_F (WindowFixture, TheWheelMovesTheModeSwitchAndTheHpBox)
{
    const float notch = 50.0f / 256.0f;  // what the framework reports for one notch on X11

    for (const double scale : scales)
    {
        open (scale);
        auto& mode = childWithTip<juce::Component> (content(), "Compress:");
        const struct { float delta; float expected; } modeCases[] = { { notch, 1.0f }, { notch, 1.0f }, { -notch, 0.0f }, { -notch, 0.0f } };
        driver.set ("mode", 0.0f);
        for (const auto& m : modeCases)
        {
            wheel (mode, { 85, 19 }, m.delta);
            EXPECT_EQ (value ("mode"), m.expected) << m.delta << " at " << scale;
        }

        auto& sidechain = childWithTip<juce::Component> (content(), "Sidechain:");
        auto& hp = parameter ("scFilter");
        for (const float delta : { notch, -notch })
        {
            driver.set ("scFilter", 120.0f);
            wheel (sidechain, { 120, 14 }, delta);
            const float expected = hp.convertFrom0to1 (0.5f + 0.15f * delta);
            EXPECT_NEAR (value ("scFilter"), expected, 0.5f + 1e-3f) << delta << " at " << scale;
        }

        // At 20 Hz a notch's proportion moves less than the parameter's 1 Hz step: it takes
        // one step, so the notch is seen; down from there it stays at the end.
        const struct { float from, delta, expected; } steps[] = { { 20.0f, notch, 21.0f }, { 21.0f, -notch, 20.0f }, { 20.0f, -notch, 20.0f } };
        for (const auto& st : steps)
        {
            driver.set ("scFilter", st.from);
            wheel (sidechain, { 120, 14 }, st.delta);
            EXPECT_EQ (value ("scFilter"), st.expected) << st.from << " " << st.delta << " at " << scale;
        }

        // Beside the box the wheel does nothing to it.
        driver.set ("scFilter", 120.0f);
        wheel (sidechain, { 40, 14 }, notch);
        EXPECT_EQ (value ("scFilter"), 120.0f);
    }
}

// The field that opens for typing draws in the palette of either theme, and shows the whole
// of its text at every scale: the ink of the digits lies inside the field, clear of its edges,
// and is as tall as the font's digits.
TEST_F (WindowFixture, TheValueEditorDrawsInTheThemeWithItsWholeText)
{
    for (const bool dark : { false, true })
    {
        if (driver.processor.themeState().isDark() != dark)
            driver.processor.themeState().toggle();

        for (const double scale : scales)
        {
            open (scale);
            content().timerCallback();  // follows the theme
            const auto& p = content().lookAndFeel().palette;
            ASSERT_EQ (content().lookAndFeel().dark, dark);

            auto& k = knob ("Lifts the highs");
            driver.set ("emphasis", 40.0f);
            auto* box = dynamic_cast<juce::Label*> (k.getChildComponent (0));
            box->showEditor();
            auto* field = box->getCurrentTextEditor();
            ASSERT_NE (field, nullptr);
            // The field opens with its text selected: the selected text is the palette's text
            // colour too, on the highlight.
            if (scale >= 1.0)
            {
                const auto selected = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
                const auto inner = window->getLocalArea (field, field->getLocalBounds()).reduced ((int) std::ceil (2.0 * scale));
                int nearest = 255;
                for (int y = inner.getY(); y < inner.getBottom(); ++y)
                    for (int x = inner.getX(); x < inner.getRight(); ++x)
                        nearest = std::min (nearest, uitest::distance (selected.getPixelAt (x, y), p.text));
                EXPECT_LE (nearest, 40) << "selected text, " << (dark ? "dark" : "light") << " at " << scale;
            }

            field->setHighlightedRegion ({});  // no selection: the text on the field's own background
            field->setCaretVisible (false);    // and no caret among the ink

            const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
            const auto area = window->getLocalArea (field, field->getLocalBounds());
            const std::string where = std::string (dark ? "dark" : "light") + " at " + std::to_string (scale);

            // The background, left of the centred text.
            EXPECT_PIXEL (image, area.getX() + area.getWidth() / 8, area.getCentreY(), p.line, 2) << where;

            // The text: ink rows inside the field, clear of the 2-px focus outline along its
            // edges (text pushed out through the top would start right at the outline).
            const int outline = (int) std::ceil (2.0 * scale);
            const int inside = area.getY() + outline, insideBottom = area.getBottom() - 1 - outline;
            int top = -1, bottom = -1;
            for (int y = inside; y <= insideBottom; ++y)
                for (int x = area.getX() + area.getWidth() / 4; x < area.getRight() - area.getWidth() / 4; ++x)
                    if (uitest::distance (image.getPixelAt (x, y), p.line) > 60)
                    {
                        top = top < 0 ? y : top;
                        bottom = y;
                    }

            ASSERT_GE (top, 0) << where;
            EXPECT_GT (top, inside) << where;
            EXPECT_LT (bottom, insideBottom) << where;
            EXPECT_GE (bottom - top + 1, (int) (7.0 * scale)) << where;  // a digit of the 12-point face

            // The darkest ink is the palette's text colour (the light face's strokes are thin,
            // so even the darkest pixel keeps a little of the background).
            int best = 255;
            for (int y = top; y <= bottom; ++y)
                for (int x = area.getX() + 2; x < area.getRight() - 2; ++x)
                    best = std::min (best, uitest::distance (image.getPixelAt (x, y), p.text));
            if (scale >= 1.0)  // smaller, the strokes cover no whole pixel
            {
                EXPECT_LE (best, 40) << where;
            }
            box->hideEditor (true);
        }
    }
}
