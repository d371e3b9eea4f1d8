// Palette, look-and-feel colours, fonts and the knob and toggle drawing, checked as pixels.
#include "UiTestSupport.h"

#include "family/ui/FamilyLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using uitest::over;

namespace
{
using Member = juce::Colour FamilyPalette::*;

struct PaletteRow { const char* name; Member member; juce::uint32 light, dark; };

const PaletteRow paletteTable[] = {
    { "backgroundTop", &FamilyPalette::backgroundTop, 0xFFF8F4EC, 0xFF1F1D1A },
    { "backgroundBottom", &FamilyPalette::backgroundBottom, 0xFFEEE9DF, 0xFF151412 },
    { "card", &FamilyPalette::card, 0xFFFDFBF6, 0xFF2A2724 },
    { "text", &FamilyPalette::text, 0xFF26231E, 0xFFEFECE6 },
    { "textDim", &FamilyPalette::textDim, 0xFF8F897E, 0xFF958E83 },
    { "line", &FamilyPalette::line, 0xFFE6E0D4, 0xFF3B3833 },
    { "accent", &FamilyPalette::accent, 0xFFEF7D2D, 0xFFFF9447 },
    { "alert", &FamilyPalette::alert, 0xFFD8444F, 0xFFFF6B7A },
    { "textOnAccent", &FamilyPalette::textOnAccent, 0xFFFFFFFF, 0xFF1F1005 },
    { "thumb", &FamilyPalette::thumb, 0xFFFFFFFF, 0xFFF2F3F5 },
    { "raised", &FamilyPalette::raised, 0xFFFFFFFF, 0xFF403C36 },
    { "leafAccent", &FamilyPalette::leafAccent, 0xFF5F9A48, 0xFF86C065 },
};

// The look-and-feel colour ids and the ARGB each must hold for a palette.
std::vector<std::pair<int, juce::uint32>> expectedIds (const FamilyPalette& p)
{
    return { { juce::Slider::textBoxTextColourId, p.textDim.getARGB() },
             { juce::Slider::textBoxOutlineColourId, 0x00000000 },
             { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
             { juce::Slider::textBoxHighlightColourId, (p.accent.getARGB() & 0xFFFFFF) | 0x40000000 },
             { juce::Label::textColourId, p.textDim.getARGB() },
             { juce::TextEditor::textColourId, p.text.getARGB() },
             { juce::TextEditor::backgroundColourId, p.line.getARGB() },
             { juce::TextEditor::highlightColourId, (p.accent.getARGB() & 0xFFFFFF) | 0x4C000000 },
             { juce::CaretComponent::caretColourId, p.accent.getARGB() } };
}

void expectTheme (const FamilyLookAndFeel& look, bool dark)
{
    EXPECT_EQ (look.dark, dark);
    for (const auto& row : paletteTable)
        EXPECT_EQ ((look.palette.*row.member).getARGB(), dark ? row.dark : row.light) << row.name;
    EXPECT_EQ (look.palette.shadowStrength, dark ? 3.2f : 1.0f);

    for (const auto& [id, argb] : expectedIds (dark ? FamilyPalette::dark() : FamilyPalette::light()))
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << "colour id 0x" << std::hex << id;
}
}

TEST (FamilyLook, ThemesApplyTheirPaletteColumnAndColourIdsBothWays)
{
    FamilyLookAndFeel look;
    expectTheme (look, false);
    look.setDark (true);
    expectTheme (look, true);
    look.setDark (true);
    expectTheme (look, true);
    look.setDark (false);
    expectTheme (look, false);
}

TEST (FamilyLook, PaletteOfAComponentFollowsItsFamilyLookElseStaysLight)
{
    FamilyLookAndFeel look;
    look.setDark (true);

    juce::Component parent, child, stranger;
    parent.addChildComponent (child);
    parent.setLookAndFeel (&look);

    EXPECT_EQ (&familyPalette (child), &look.palette);
    EXPECT_EQ (familyPalette (child).accent.getARGB(), 0xFFFF9447u);

    // Under the framework's default look the light palette applies whatever the theme.
    EXPECT_EQ (familyPalette (stranger).accent.getARGB(), 0xFFEF7D2Du);
    EXPECT_EQ (familyPalette (stranger).backgroundTop.getARGB(), 0xFFF8F4ECu);

    parent.setLookAndFeel (nullptr);
}

TEST (FamilyLook, FontIsTheFamilyFaceInBothStylesAndRendersWithTheFallback)
{
    for (const bool light : { false, true })
    {
        const auto font = familyFont (12.0f, light);
        EXPECT_EQ (font.getTypefaceName(), "Helvetica Neue");
        EXPECT_EQ (font.getTypefaceStyle(), light ? "Light" : "Regular");
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);

        // Where the face is missing the framework's fallback must still draw the text.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "Match", 0.0f, 0.0f);
        EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 20.0f) << "light " << light;

        // The fallback is the face scripts/setup installs, so pictures match across machines.
        const auto face = font.findSuitableFontForText ("Match").getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->getName().startsWith ("DejaVu Sans")) << face->getName() << " " << face->getStyle();
    }

    FamilyLookAndFeel look;
    juce::Label label;
    EXPECT_EQ (look.getLabelFont (label).getTypefaceStyle(), "Light");
    EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 12.0f);
}

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.2f * pi, endAngle = 2.8f * pi;

// An 80 x 92 knob: the rectangle shrunk by 6 is 68 x 80, so the centre is (40, 46) and the
// arcs lie on radius 34 - 2.
constexpr float cx = 40.0f, cy = 46.0f, r = 32.0f;

juce::Point<int> onArc (float proportion, float radius = r)
{
    const float a = startAngle + proportion * (endAngle - startAngle);
    return { (int) std::floor (cx + radius * std::sin (a)), (int) std::floor (cy - radius * std::cos (a)) };
}

juce::Image drawKnob (FamilyLookAndFeel& look, juce::Slider& slider, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, 80, 92, true);
    juce::Graphics g (image);
    g.fillAll (background);
    const float position = (float) slider.valueToProportionOfLength (slider.getValue());
    look.drawRotarySlider (g, 0, 0, 80, 92, position, startAngle, endAngle, slider);
    return image;
}
}

TEST (FamilyLook, KnobArcGrowsFromZeroOrFromTheStartOfItsRange)
{
    // Points of the travel, away from the thumb, that the value arc covers (or not).
    struct Case { double min, max, value; std::vector<float> covered, bare; };
    const Case cases[] = {
        { -24, 24, 0, {}, { 0.1f, 0.35f, 0.65f, 0.9f } },            // centre-zero at 0: no arc
        { -24, 24, 12, { 0.55f, 0.6f }, { 0.1f, 0.35f, 0.45f, 0.9f } }, // clockwise from the middle
        { -24, 24, -12, { 0.4f, 0.45f }, { 0.1f, 0.55f, 0.65f, 0.9f } },// anticlockwise from the middle
        { 0, 100, 0, {}, { 0.2f, 0.5f, 0.8f } },                        // start of a 0-based range
        { 0, 100, 70, { 0.05f, 0.3f, 0.5f }, { 0.9f, 0.97f } },
    };

    for (const bool dark : { false, true })
    {
        FamilyLookAndFeel look;
        look.setDark (dark);
        const auto& p = look.palette;

        for (const bool leaf : { false, true })
        {
            for (const auto& c : cases)
            {
                juce::Slider slider;
                slider.setRange (c.min, c.max);
                slider.setValue (c.value);
                slider.getProperties().set ("leaf", leaf);
                const auto image = drawKnob (look, slider, p.card);
                const auto knobColour = leaf ? p.leafAccent : p.accent;

                for (auto q : c.covered)
                    EXPECT_PIXEL (image, onArc (q).x, onArc (q).y, knobColour, 2) << "value " << c.value << " at " << q;
                for (auto q : c.bare)
                    EXPECT_PIXEL (image, onArc (q).x, onArc (q).y, p.line, 2) << "value " << c.value << " at " << q;

                // The thumb sits on the arc: its dot in the knob colour, its face around it.
                const float pos = (float) slider.valueToProportionOfLength (c.value);
                EXPECT_PIXEL (image, onArc (pos).x, onArc (pos).y, knobColour, 4);
                EXPECT_PIXEL (image, onArc (pos, r - 4.5f).x, onArc (pos, r - 4.5f).y, p.thumb, 4);

                // Nothing is drawn at the centre: no body, pointer or tick.
                EXPECT_PIXEL (image, (int) cx, (int) cy, p.card, 0);
            }
        }
    }
}

TEST (FamilyLook, TogglePillFillsWhenOnAndOnlyOutlinesWhenOff)
{
    for (const bool dark : { false, true })
    {
        FamilyLookAndFeel look;
        look.setDark (dark);
        const auto& p = look.palette;
        juce::ToggleButton button ("Match");
        button.setSize (80, 28);

        for (const bool on : { false, true })
        {
            for (const bool highlighted : { false, true })
            {
                button.setToggleState (on, juce::dontSendNotification);
                juce::Image image (juce::Image::ARGB, 80, 28, true);
                {
                    juce::Graphics g (image);
                    g.fillAll (p.card);
                    look.drawToggleButton (g, button, highlighted, false);
                }

                // Inside the pill, left of the text.
                const auto inside = on ? over (p.card, p.accent, highlighted ? 0x3D : 0x2B) : p.card;
                EXPECT_PIXEL (image, 8, 14, inside, 2) << "on " << on << " highlighted " << highlighted;

                // The top edge: a 1.3 px line on y = 1.5 when on (row 1 fully covered), on y = 1
                // when off (0.65 of rows 0 and 1).
                const auto edge = on ? p.accent : p.card.interpolatedWith (highlighted ? p.textDim : p.line, 0.65f);
                EXPECT_PIXEL (image, 40, 1, edge, on ? 2 : 8) << "on " << on << " highlighted " << highlighted;

                // Outside the pill's rounded corner nothing is drawn.
                EXPECT_PIXEL (image, 0, 27, p.card, 0);
            }
        }
    }
}

TEST (FamilyLook, ThumbShadowScalesWithTheThemeUpToItsCeiling)
{
    // The shadow's darkening just below the thumb is proportional to its opacity:
    // min(0.16 x shadowStrength, 0.6), so dark (3.2) darkens 3.2 times as much as light, and a
    // strength of 10 stops at 0.6 / 0.16 = 3.75 times.
    auto darkening = [] (float strength)
    {
        FamilyLookAndFeel look;
        look.palette.shadowStrength = strength;
        juce::Slider slider;
        slider.setRange (-24, 24);
        slider.setValue (0);  // thumb at twelve o'clock, centre (40, 14), radius 6
        const auto image = drawKnob (look, slider, juce::Colours::white);
        return 255.0f - (float) image.getPixelAt (40, 21).getGreen();
    };

    const float light = darkening (1.0f);
    ASSERT_GT (light, 4.0f);
    EXPECT_NEAR (darkening (3.2f) / light, 3.2f, 0.35f);
    EXPECT_NEAR (darkening (10.0f) / light, 3.75f, 0.4f);
}

// A tip is drawn as the framework draws it, however often it is painted and whatever tip or
// theme came before: its text's layout is kept only while the text and colour stay.
TEST (FamilyLookAndFeel, DrawsEachTipAsTheFrameworkDoes)
{
    FamilyLookAndFeel look;
    const struct { const char* text; bool dark; } steps[] = {
        { "Input level: the sound this plug-in hears (after the In slider).", false },
        { "Input level: the sound this plug-in hears (after the In slider).", false },
        { "Mix: how much of the compressed sound is blended with the original.", false },
        { "Mix: how much of the compressed sound is blended with the original.", true },
        { "Input level: the sound this plug-in hears (after the In slider).", true },
    };

    for (const auto& step : steps)
    {
        look.setDark (step.dark);
        juce::LookAndFeel_V4 framework;
        for (const auto id : { juce::TooltipWindow::backgroundColourId, juce::TooltipWindow::outlineColourId,
                               juce::TooltipWindow::textColourId })
            framework.setColour (id, look.findColour (id));

        auto draw = [&step] (juce::LookAndFeel& l)
        {
            juce::Image image (juce::Image::ARGB, 420, 80, true);
            juce::Graphics g (image);
            l.drawTooltip (g, step.text, 420, 80);
            return image;
        };

        const auto ours = draw (look), theirs = draw (framework);
        int differing = 0, inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 420; ++x)
            {
                differing += ours.getPixelAt (x, y) != theirs.getPixelAt (x, y) ? 1 : 0;
                inked += theirs.getPixelAt (x, y) != look.findColour (juce::TooltipWindow::backgroundColourId) ? 1 : 0;
            }

        EXPECT_GT (inked, 500) << step.text;  // the text is there to compare
        EXPECT_EQ (differing, 0) << step.text << ", dark " << step.dark;
    }
}
