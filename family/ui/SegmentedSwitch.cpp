/*
 * Draws a row of pills and turns mouse input into picks, which leave through the virtual
 * userPicked and userAskedForMenu. The handlers here change only the hover and press state, never
 * the selection. In the bound subclass a pick goes to the parameter's attachment, whose callback
 * then sets the selected pill and repaints, so clicks and host automation take the same path.
 */
#include "SegmentedSwitch.h"
#include "FamilyLookAndFeel.h"
#include "HostMenu.h"

#include <cmath>
#include <utility>

SegmentedSwitch::SegmentedSwitch (juce::StringArray labels) : items (std::move (labels))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int SegmentedSwitch::segmentAt (int x) const noexcept
{
    // Three items over 300 pixels: x = 150 gives 3 * 150 / 300 = 1, and x = 300 would give 3 but
    // is held to 2. The max calls keep the limits ordered for an empty list and the divisor above
    // zero before the component has a size.
    const int n = items.size();
    return juce::jlimit (0, std::max (n - 1, 0), n * x / std::max (getWidth(), 1));
}

void SegmentedSwitch::mouseMove (const juce::MouseEvent& e)
{
    const int index = segmentAt (e.x);

    if (index != hovered)
    {
        hovered = index;
        repaint();
    }
}

void SegmentedSwitch::mouseExit (const juce::MouseEvent&)
{
    if (hovered != -1)
    {
        hovered = -1;
        repaint();
    }
}

void SegmentedSwitch::mouseDown (const juce::MouseEvent& e)
{
    // Kept until the release, where mouseUp reads and clears it, so that letting go after a menu
    // press picks nothing.
    menuPress = family::asksForMenu (e);
    if (menuPress)
        userAskedForMenu();
}

void SegmentedSwitch::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged out and released outside is no click, nor is the right button.
    if (! std::exchange (menuPress, false) && getLocalBounds().contains (e.getPosition()))
        userPicked (segmentAt (e.x));
}

void SegmentedSwitch::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // One notch, one pill: up or right picks the next, down or left the one before; hosts may
    // deliver a notch twice.
    if (e.eventTime == lastWheelTime)
        return;

    lastWheelTime = e.eventTime;
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    const int step = amount > 0.0f ? 1 : amount < 0.0f ? -1 : 0;
    // On the last of three pills a step up gives 3, held to 2; that equals the selection, so no
    // needless gesture is sent.
    const int index = juce::jlimit (0, std::max (items.size() - 1, 0), selected + step);

    if (step != 0 && index != selected)
        userPicked (index);
}

void SegmentedSwitch::paint (juce::Graphics& g)
{
    const int n = items.size();
    if (n <= 0)
        return;

    const auto& palette = familyPalette (*this);
    const float w = (float) std::max (getWidth() - 2, 0);
    const float h = (float) std::max (getHeight() - 2, 0);
    // The n pills share what n - 1 gaps of 6 leave: at width 200 with three items, (198 - 12) / 3
    // = 62, so they start at 1, 69 and 137.
    const float s = (w - 6.0f * (float) (n - 1)) / (float) n;

    g.setFont (familyFont (12.0f, false));

    for (int i = 0; i < n; ++i)
    {
        const float x = 1.0f + (float) i * (s + 6.0f);
        const juce::Rectangle<float> pill (x, 1.0f, s, h);

        if (i == selected)
        {
            g.setColour (palette.accent.withAlpha (0.17f));
            g.fillRoundedRectangle (pill, 9.0f);
        }
        else if (i == hovered)
        {
            g.setColour (palette.raised.withAlpha (0.6f));
            g.fillRoundedRectangle (pill, 9.0f);
        }

        const juce::Rectangle<float> edge (x + 0.5f, 1.5f, std::max (s - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));

        if (i == selected)
        {
            g.setColour (palette.accent);
            g.drawRoundedRectangle (edge, 9.0f, 1.3f);
        }
        else
        {
            g.setColour (palette.textDim.withAlpha (0.45f));
            g.drawRoundedRectangle (edge, 9.0f, 1.0f);
        }

        g.setColour (palette.text);
        g.drawText (items[i], pill, juce::Justification::centred, true);
    }
}

SegmentedControl::SegmentedControl (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                    juce::StringArray labels)
    : SegmentedSwitch (std::move (labels)),
      parameter (state.getParameter (parameterID)),
      attachment (*parameter, [this] (float v) { parameterChanged (v); }, nullptr)
{
    // Runs parameterChanged with the present value; without it the first pill would show as
    // selected until the parameter next changed.
    attachment.sendInitialUpdate();
}

void SegmentedControl::userPicked (int index)
{
    attachment.setValueAsCompleteGesture ((float) index);
}

void SegmentedControl::userAskedForMenu()
{
    family::showHostMenu (*this, parameter);
}

void SegmentedControl::parameterChanged (float value)
{
    // Rounded before the cast, since a value such as 1.9999 would otherwise truncate to 1.
    selected = juce::jlimit (0, std::max (items.size() - 1, 0), (int) std::nearbyint (value));
    repaint();
}
