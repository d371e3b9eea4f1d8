#include "FamilyLookAndFeel.h"

namespace
{
    // The framework's value box, with an editing field that shows its whole text, and that
    // hands the right button to its knob.
    class ValueBox : public juce::Label
    {
    public:
        juce::TextEditor* createEditorComponent() override
        {
            auto* field = juce::Label::createEditorComponent();

            // Where the family face is missing, the fallback face draws the label, but the
            // face's metrics read as no ascent, and the field would set its text above itself:
            // the field takes the fallback face by name, with real metrics.
            if (const auto labelFont = getLookAndFeel().getLabelFont (*this); labelFont.getTypefacePtr() == nullptr)
                field->applyFontToAllText (juce::Font (juce::FontOptions (labelFont.getHeight())));

            // No border or top indent: 12-point text fits a box 16 or 18 high, centred.
            field->setBorder ({});
            field->setIndents (2, 0);
            field->setJustification (getJustificationType());
            return field;
        }

        // As the framework's box: screen readers read the knob, not its box.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return createIgnoredAccessibilityHandler (*this);
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            if (auto* knob = getParentComponent(); knob != nullptr && e.mods.isPopupMenu())
                knob->mouseDown (e.getEventRelativeTo (knob));
            else
                juce::Label::mouseDown (e);
        }

        void mouseUp (const juce::MouseEvent& e) override
        {
            if (auto* knob = getParentComponent(); knob != nullptr && e.mods.isPopupMenu())
                knob->mouseUp (e.getEventRelativeTo (knob));
            else
                juce::Label::mouseUp (e);
        }
    };
}

FamilyLookAndFeel::FamilyLookAndFeel()
{
    setDark (false);
}

void FamilyLookAndFeel::setDark (bool shouldBeDark)
{
    dark = shouldBeDark;
    palette = dark ? FamilyPalette::dark() : FamilyPalette::light();

    // The value boxes under the knobs copy the slider ids when they are created.
    setColour (juce::Slider::textBoxTextColourId, palette.textDim);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, palette.accent.withAlpha (0.25f));
    setColour (juce::Label::textColourId, palette.textDim);
    setColour (juce::TextEditor::textColourId, palette.text);
    setColour (juce::TextEditor::backgroundColourId, palette.line);
    setColour (juce::TextEditor::highlightColourId, palette.accent.withAlpha (0.3f));
    setColour (juce::CaretComponent::caretColourId, palette.accent);

    // The field that opens for typing into a value box takes these over the box's own.
    setColour (juce::Label::backgroundWhenEditingColourId, palette.line);
    setColour (juce::Label::textWhenEditingColourId, palette.text);
    setColour (juce::Label::outlineWhenEditingColourId, palette.accent);
    setColour (juce::TextEditor::highlightedTextColourId, palette.text);
}

void FamilyLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto h = (float) button.getHeight();
    const juce::Rectangle<float> pill (1.0f, 1.0f, std::max ((float) button.getWidth() - 2.0f, 0.0f),
                                       std::max (h - 2.0f, 0.0f));
    juce::Colour textColour;

    if (button.getToggleState())
    {
        g.setColour (palette.accent.withAlpha (highlighted ? 0.24f : 0.17f));
        g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);

        const auto edge = pill.reduced (0.5f);
        g.setColour (palette.accent);
        g.drawRoundedRectangle (edge, edge.getHeight() / 2.0f, 1.3f);
        textColour = palette.text;
    }
    else
    {
        g.setColour (highlighted ? palette.textDim : palette.line);
        g.drawRoundedRectangle (pill, pill.getHeight() / 2.0f, 1.3f);
        textColour = palette.text.withAlpha (0.75f);
    }

    g.setColour (textColour);
    g.setFont (familyFont (13.0f, false));
    g.drawText (button.getButtonText(), pill, juce::Justification::centred, true);
}

juce::Font FamilyLookAndFeel::getLabelFont (juce::Label&)
{
    return familyFont (12.0f, true);
}

void FamilyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    const bool leaf = slider.getProperties().getWithDefault ("leaf", false);
    const auto knobColour = leaf ? palette.leafAccent : palette.accent;

    const auto area = juce::Rectangle<int> (x, y, width, height).reduced (6).toFloat();
    const auto centre = area.getCentre();
    const float radius = std::min (area.getWidth(), area.getHeight()) / 2.0f - 2.0f;
    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    auto arc = [&] (float from, float to)
    {
        juce::Path p;
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        return p;
    };

    g.setColour (palette.line);
    g.strokePath (arc (startAngle, endAngle), stroke);

    // A range through 0 grows its arc from the proportion of 0, in either direction.
    const auto& range = slider.getRange();
    const float origin = range.getStart() < 0.0 && range.getEnd() > 0.0
                             ? (float) slider.valueToProportionOfLength (0.0) : 0.0f;
    const float travel = endAngle - startAngle;
    const float from = startAngle + std::min (position, origin) * travel;
    const float to = startAngle + std::max (position, origin) * travel;

    if (to - from > 0.001f)
    {
        g.setColour (knobColour);
        g.strokePath (arc (from, to), stroke);
    }

    const float angle = startAngle + position * travel;
    const juce::Point<float> thumbCentre (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle));

    juce::Path thumb;
    thumb.addEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (thumbCentre));
    juce::DropShadow (juce::Colours::black.withAlpha (std::min (0.16f * palette.shadowStrength, 0.6f)), 5, { 0, 1 })
        .drawForPath (g, thumb);
    g.setColour (palette.thumb);
    g.fillPath (thumb);
    g.setColour (knobColour);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (thumbCentre));
}

juce::Label* FamilyLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The framework's box gives the colours and the justification; ours the behaviour.
    const std::unique_ptr<juce::Label> framework (juce::LookAndFeel_V4::createSliderTextBox (slider));
    auto* box = new ValueBox();
    framework->copyAllExplicitColoursTo (*box);
    box->setJustificationType (framework->getJustificationType());
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    return box;
}

void FamilyLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Three diagonal lines in the theme's dim ink, stronger while the corner is in use.
    const float thickness = (float) std::min (w, h) * 0.075f;
    g.setColour (isMouseOver || isMouseDragging ? palette.text : palette.textDim);

    for (float i = 0.0f; i < 1.0f; i += 0.3f)
        g.drawLine ((float) w * i, (float) h + 1.0f, (float) w + 1.0f, (float) h * i, thickness);
}

const FamilyPalette& familyPalette (const juce::Component& component)
{
    static const FamilyPalette fallback = FamilyPalette::light();

    if (auto* look = dynamic_cast<const FamilyLookAndFeel*> (&component.getLookAndFeel()))
        return look->palette;

    return fallback;
}

juce::Font familyFont (float size, bool light)
{
    auto options = juce::FontOptions().withName ("Helvetica Neue").withStyle ("Regular").withHeight (size);
    return juce::Font (light ? options.withStyle ("Light") : options);
}

void FamilyLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f, 0.5f), 5.0f, 1.0f);

    // The framework's layout of a tip: bold 13 px, centred, lines balanced within 400 px.
    if (const auto colour = findColour (juce::TooltipWindow::textColourId); text != tipText || colour != tipColour || tipLayout.getNumLines() == 0)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::centred);
        s.append (text, juce::FontOptions (13.0f, juce::Font::bold).withMetricsKind (getDefaultMetricsKind()), colour);
        tipLayout.createLayoutWithBalancedLineLengths (s, 400.0f);
        tipText = text;
        tipColour = colour;
    }

    tipLayout.draw (g, bounds);
}
