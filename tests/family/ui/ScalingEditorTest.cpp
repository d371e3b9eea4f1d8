// The scaling window: assembly, limits and aspect ratio, the stored scale read at opening and
// written at closing, and a canvas that fits whatever size a host imposes.
#include "UiTestSupport.h"

#include "family/settings/SharedSettings.h"
#include "family/ui/ScalingEditor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

#include <X11/Xlib.h>

using family::ScalingEditor;

namespace
{
struct ScalingFixture : ::testing::Test
{
    uitest::TestHost host;

    void SetUp() override  { bxtest::clearConfigFolder(); }

    std::unique_ptr<ScalingEditor> open()
    {
        auto content = std::make_unique<juce::Component>();
        content->setSize (700, 520);
        return std::make_unique<ScalingEditor> (host, std::move (content));
    }

    static void storeText (const juce::String& text)
    {
        family::updateSettings (family::sharedSettingsOptions(), [&] (auto& f) { f.setValue ("scale", text); });
    }

    static juce::String storedText()
    {
        return family::openSettings (family::sharedSettingsOptions())->getValue ("scale");
    }

    // The canvas as it lands in the window, after its transform.
    static juce::Rectangle<int> canvasInWindow (ScalingEditor& e)
    {
        return e.getLocalArea (&e.canvas, e.canvas.getLocalBounds());
    }
};

// A window of 828 x 598 scaled by s, rounded as the window rounds it.
juce::Point<int> sizeAt (double s)  { return { juce::roundToInt (828 * s), juce::roundToInt (598 * s) }; }
}

TEST_F (ScalingFixture, AssemblesContentMetersAndStripOnOneCanvas)
{
    const auto editor = open();
    EXPECT_EQ (editor->baseWidth, 828);
    EXPECT_EQ (editor->baseHeight, 598);
    EXPECT_EQ (editor->getWidth(), 828);
    EXPECT_EQ (editor->getHeight(), 598);

    using R = juce::Rectangle<int>;
    EXPECT_EQ (editor->content->getBounds(), R (64, 0, 700, 520));
    EXPECT_EQ (editor->inputMeter->getBounds(), R (0, 0, 64, 520));
    EXPECT_EQ (editor->outputMeter->getBounds(), R (764, 0, 64, 520));
    EXPECT_EQ (editor->strip->getBounds(), R (0, 520, 828, 78));
    EXPECT_FALSE (editor->inputMeter->isOutput);
    EXPECT_TRUE (editor->outputMeter->isOutput);

    // A processor that is not an IoHost gets the content alone.
    juce::AudioProcessorGraph plain;
    auto content = std::make_unique<juce::Component>();
    content->setSize (700, 520);
    ScalingEditor bare (plain, std::move (content));
    EXPECT_EQ (bare.strip, nullptr);
    EXPECT_EQ (bare.baseWidth, 700);
    EXPECT_EQ (bare.baseHeight, 520);
    EXPECT_EQ (bare.content->getPosition(), juce::Point<int> (0, 0));
}

TEST_F (ScalingFixture, ConstrainerKeepsTheAspectRatioWithinSeventyToTwoHundredFiftyPercent)
{
    const auto editor = open();
    auto* c = editor->getConstrainer();
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getMinimumWidth(), 579);
    EXPECT_EQ (c->getMinimumHeight(), 418);
    EXPECT_EQ (c->getMaximumWidth(), 2070);
    EXPECT_EQ (c->getMaximumHeight(), 1495);
    EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 828.0 / 598.0);
    EXPECT_TRUE (editor->isResizable());

    // Resizing by the corner goes through the constrainer.
    for (const auto wanted : { juce::Rectangle<int> (0, 0, 5000, 300), juce::Rectangle<int> (0, 0, 100, 100),
                               juce::Rectangle<int> (0, 0, 1200, 1200) })
    {
        editor->setBoundsConstrained (wanted);
        const auto b = editor->getBounds();
        EXPECT_GE (b.getWidth(), 579);
        EXPECT_LE (b.getWidth(), 2070);
        EXPECT_NEAR ((double) b.getWidth() / b.getHeight(), 828.0 / 598.0, 0.005) << b.toString();
        EXPECT_NEAR (canvasInWindow (*editor).getWidth(), b.getWidth(), 1) << b.toString();
    }
}

TEST_F (ScalingFixture, StoredScaleIsReadSoundlyAtOpening)
{
    // The framework parses "nan" and "inf" as numbers; they must not size the window.
    struct Case { const char* text; double scale; };
    const Case cases[] = {
        { "nan", 1.0 }, { "inf", 1.0 }, { "-inf", 1.0 }, { "abc", 0.7 }, { "0.5", 0.7 }, { "3", 2.5 },
        { "1.25", 1.25 }, { "0.7", 0.7 },
    };

    for (const auto& c : cases)
    {
        storeText (c.text);
        const auto editor = open();
        EXPECT_EQ (editor->getWidth(), sizeAt (c.scale).x) << c.text;
        EXPECT_EQ (editor->getHeight(), sizeAt (c.scale).y) << c.text;
    }

    bxtest::clearConfigFolder();
    const auto fresh = open();
    EXPECT_EQ (fresh->getWidth(), 828);
}

TEST_F (ScalingFixture, ClosingStoresTheScaleTheNextWindowOpensAt)
{
    struct Case { int width, height; double stored; int nextWidth, nextHeight; };
    const Case cases[] = {
        { 1035, 748, 1035.0 / 828.0, 1035, 748 },   // 748 / 598 is the larger
        { 579, 418, 418.0 / 598.0, 580, 419 },      // about 0.699, raised to 0.7
        { 2070, 1495, 2070.0 / 828.0, 2070, 1495 },
    };

    for (const auto& c : cases)
    {
        open()->setSize (c.width, c.height);  // closed at once
        EXPECT_NEAR (storedText().getDoubleValue(), c.stored, 1e-9) << c.width;
        const auto next = open();
        EXPECT_EQ (next->getWidth(), c.nextWidth);
        EXPECT_EQ (next->getHeight(), c.nextHeight);
    }
}

TEST_F (ScalingFixture, AnyImposedSizeKeepsTheCanvasInsideAndTheStoredScaleSound)
{
    // Sizes a host or window manager may set without the constrainer.
    struct Case { int width, height; };
    const Case cases[] = { { 0, 0 }, { 1400, 598 }, { 828, 1200 }, { 579, 418 }, { 2070, 1495 }, { 1, 1000 } };

    for (const auto& c : cases)
    {
        storeText ("1.25");
        {
            const auto editor = open();
            editor->setBounds (0, 0, c.width, c.height);
            const auto canvas = canvasInWindow (*editor);
            const double s = std::min (c.width / 828.0, c.height / 598.0);

            if (s > 0.0)
            {
                // Inside the window, and filling it in the tighter direction.
                EXPECT_TRUE (editor->getLocalBounds().contains (canvas)) << canvas.toString() << " in " << c.width << "x" << c.height;
                EXPECT_NEAR (canvas.getWidth(), 828.0 * s, 1.0) << c.width << "x" << c.height;
                EXPECT_NEAR (canvas.getHeight(), 598.0 * s, 1.0) << c.width << "x" << c.height;
            }
            else
            {
                // No area: the transform the window had before stays, nothing degenerates.
                EXPECT_FALSE (editor->canvas.getTransform().isSingularity());
                EXPECT_TRUE (editor->canvas.getTransform() == juce::AffineTransform::scale (1.25f));
            }

            // The content never sees a size change.
            EXPECT_EQ (editor->content->getWidth(), 700);
            EXPECT_EQ (editor->content->getHeight(), 520);
        }

        const double stored = storedText().getDoubleValue();
        const double expected = std::min (c.width / 828.0, c.height / 598.0);
        EXPECT_TRUE (std::isfinite (stored)) << c.width << "x" << c.height;
        EXPECT_NEAR (stored, expected > 0.0 ? expected : 1.25, 1e-9) << c.width << "x" << c.height;
    }
}

// The window is opaque, so a host's wrapper never paints behind it: it paints black itself
// where a window of another shape leaves room beside the canvas, and the canvas shows inside.
TEST_F (ScalingFixture, PaintsBlackWhereTheCanvasDoesNotReach)
{
    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::red); }
    };

    auto content = std::make_unique<Filled>();
    content->setSize (700, 520);
    ScalingEditor editor (host, std::move (content));
    EXPECT_TRUE (editor.isOpaque());

    const struct { int width, height; juce::Point<int> beside; } cases[] = {
        { 1400, 598, { 1100, 300 } },  // wider than the canvas at 100 %
        { 828, 1200, { 400, 900 } },   // taller
    };

    for (const auto& c : cases)
    {
        editor.setBounds (0, 0, c.width, c.height);
        const auto image = uitest::render (editor, juce::Colours::white);
        EXPECT_PIXEL (image, c.beside.x, c.beside.y, juce::Colours::black, 0) << c.width << "x" << c.height;
        EXPECT_PIXEL (image, 400, 300, juce::Colours::red, 0) << c.width << "x" << c.height;
    }
}

namespace
{
// Like a host, keeps X errors from ending the process: a bare virtual display has no window
// manager to have created the atoms the framework sets on its windows.
struct HostLikeXErrors
{
    HostLikeXErrors() : previous (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; })) {}
    ~HostLikeXErrors()  { XSetErrorHandler (previous); }
    XErrorHandler previous;
};
}

TEST_F (ScalingFixture, RealWindowScalesTheCanvasWhenTheHostResizesIt)
{
    const HostLikeXErrors errors;
    const auto editor = open();
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_NE (editor->getPeer(), nullptr);

    // A host resizing its window sets the editor's bounds directly.
    editor->setBounds (0, 0, 1656, 1196);
    EXPECT_EQ (canvasInWindow (*editor), juce::Rectangle<int> (0, 0, 1656, 1196));

    // A point in the output meter's bars is found there at any scale.
    const auto hit = editor->getComponentAt (juce::Point<int> (2 * (764 + 30), 2 * 300));
    EXPECT_EQ (hit, editor->outputMeter.get());

    editor->removeFromDesktop();
}

// The resize corner is drawn in the theme's ink (every pixel a blend of the strip's background
// and `textDim`, none of the framework's light lines), and follows the theme within a tick.
TEST_F (ScalingFixture, ResizeCornerDrawsInTheTheme)
{
    for (const bool dark : { false, true })
    {
        host.dark = false;
        const auto editor = open();
        host.dark = dark;
        editor->timerCallback();

        auto* corner = editor->resizableCorner.get();
        ASSERT_NE (corner, nullptr);
        FamilyLookAndFeel look;
        look.setDark (dark);
        const auto& p = look.palette;
        const auto image = uitest::render (*corner, p.backgroundBottom);

        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                int nearest = 255;
                for (int a = 0; a <= 255; ++a)
                    nearest = std::min (nearest, uitest::distance (pixel, uitest::over (p.backgroundBottom, p.textDim, a)));
                ASSERT_LE (nearest, 3) << x << ", " << y << ": " << pixel.toString() << ", dark " << dark;
                inked += uitest::distance (pixel, p.backgroundBottom) > 20 ? 1 : 0;
            }
        EXPECT_GT (inked, 10) << "dark " << dark;
    }
    host.dark = false;
}

// A tip window of the content moves up to the canvas, so that the help of the strip and of
// the meters opens beside the pointer, over that part of the window.
TEST_F (ScalingFixture, PopUpHelpOpensBesideThePointerAnywhereInTheWindow)
{
    const HostLikeXErrors errors;
    struct Content : juce::Component
    {
        Content()  { setSize (700, 520); }
        juce::TooltipWindow tips { this };
    };

    auto content = std::make_unique<Content>();
    auto& tips = content->tips;
    const auto editor = std::make_unique<ScalingEditor> (host, std::move (content));
    editor->addToDesktop (0);
    editor->setVisible (true);
    EXPECT_EQ (tips.getParentComponent(), &editor->canvas);

    // In the strip, on the input meter, on the output meter, in the content.
    for (const juce::Point<int> pointer : { juce::Point<int> (400, 570), { 30, 300 }, { 800, 450 }, { 300, 200 } })
    {
        tips.displayTip (editor->canvas.localPointToGlobal (pointer), "Help");
        const auto bounds = tips.getBounds();
        EXPECT_TRUE (bounds.expanded (30).contains (pointer)) << pointer.toString() << " " << bounds.toString();
        EXPECT_TRUE (editor->canvas.getLocalBounds().contains (bounds)) << bounds.toString();
    }

    tips.hideTip();
    editor->removeFromDesktop();
}
