/*
 * Draws two header controls and turns mouse input on them into parameter changes. Neither keeps a
 * second copy of a switch's state: paint reads the parameter itself, and the attachments'
 * callbacks just ask for a repaint, so a change from the host and one from the mouse reach the
 * screen the same way. Writes go out as gestures: a toggle, a wheel notch or a double-click is
 * complete in itself, while a drag opens its gesture in mouseDown and must close it in mouseUp.
 */
#include "HeaderControls.h"

#include "family/ui/FamilyLookAndFeel.h"
#include "family/ui/HostMenu.h"

namespace family
{
namespace
{
    // Both boxes are in the control's own coordinates, which the editor sizes to 232 x 28.
    // Painting and hit-testing share them, so picture and press area move together. HP ends at x =
    // 162 and LISTEN starts at 166: a press in the gap hits neither.
    const juce::Rectangle<float> listenBox (166.0f, 3.0f, 62.0f, 22.0f);
    const juce::Rectangle<float> filterBox (86.0f, 3.0f, 76.0f, 22.0f);

    bool isOn (const juce::RangedAudioParameter& p)  { return p.getValue() > 0.5f; }

    void toggle (juce::ParameterAttachment& attachment, const juce::RangedAudioParameter& p)
    {
        // The attachment takes real units, not the normalised value isOn reads; 0 and 1 suit a
        // parameter whose range is 0 to 1.
        attachment.setValueAsCompleteGesture (isOn (p) ? 0.0f : 1.0f);
    }

    juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        // getParameter gives null for an unknown id, so `id` must exist in the state; the jassert
        // checks this in debug builds.
        auto* p = state.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }
}

// The class declares `parameter` before `attachment`, so the pointer is set by the time the
// attachment's initialiser dereferences it. Keep that order.
DeltaControl::DeltaControl (juce::AudioProcessorValueTreeState& state)
    : parameter (&parameterOf (state, "delta")),
      attachment (*parameter, [this] (float) { repaint(); }, nullptr)
{
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Delta: hear only what the compressor is taking off (the sound that comes in minus the sound that goes out), to check that it is working on the right thing.");
}

void DeltaControl::paint (juce::Graphics& g)
{
    const auto& p = familyPalette (*this);
    const float h = (float) getHeight();
    // Three pixels stay free above and below: a height of 28 gives a pill 22 high with corners of
    // radius 11. The max calls keep the height from going negative in a very small control.
    const float ph = std::max (0.0f, std::max (0.0f, h - 3.0f) - 3.0f);

    if (isOn (*parameter))
    {
        g.setColour (p.accent);
        g.fillRoundedRectangle (0.0f, 3.0f, 62.0f, ph, ph / 2.0f);
        g.setColour (p.textOnAccent);
    }
    else
    {
        g.setColour (p.textDim);
        g.drawRoundedRectangle (0.75f, 3.75f, 60.5f, std::max (0.0f, ph - 1.5f), ph / 2.0f, 1.2f);
        g.setColour (p.text);
    }

    g.setFont (familyFont (11.5f, false));
    g.drawText ("DELTA", 0, 3, 62, juce::roundToInt (ph), juce::Justification::centred, true);
}

void DeltaControl::mouseDown (const juce::MouseEvent& e)
{
    // Asked first, so that a press which opens the menu does not also switch the parameter.
    if (asksForMenu (e))
        showHostMenu (*this, parameter);
    else
        toggle (attachment, *parameter);
}

// `available` is stored here and first called when painting, so it may read a member its owner has
// not initialised yet. Nothing here watches the answer: the owner must repaint this control when
// it changes.
SidechainControl::SidechainControl (juce::AudioProcessorValueTreeState& state, std::function<bool()> available)
    : listenAvailable (std::move (available)),
      filterParameter (&parameterOf (state, "scFilter")),
      listenParameter (&parameterOf (state, "scListen")),
      filterAttachment (*filterParameter, [this] (float) { repaint(); }, nullptr),
      listenAttachment (*listenParameter, [this] (float) { repaint(); }, nullptr)
{
    filterAttachment.sendInitialUpdate();
    listenAttachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Sidechain: choose a track in the Side Chain menu in the plug-in's header and the compressor listens to it instead of its own, so that track decides when the gain comes down. HP takes the low end out of the sidechain (drag it up and down) and Listen plays the sidechain, to set HP by ear. Neither changes the track itself.");
}

juce::String SidechainControl::filterText (float hz)
{
    // The cut is at 21, not 20, so values just above the bottom still read as off: 20.6 gives "HP
    // off", 120.4 gives "HP  120 Hz".
    return hz < 21.0f ? juce::String ("HP  off") : "HP  " + juce::String (juce::roundToInt (hz)) + " Hz";
}

void SidechainControl::paint (juce::Graphics& g)
{
    const auto& p = familyPalette (*this);
    const bool on = active();

    g.setColour (p.textDim.withAlpha ((juce::uint8) (on ? 0x8c : 0x4c)));
    g.drawRoundedRectangle (0.75f, 0.75f, 230.5f, 26.5f, 13.25f, 1.0f);

    g.setColour (on ? p.text : p.textDim);
    g.setFont (familyFont (9.5f, false).withExtraKerningFactor (0.14f));
    g.drawText ("SIDECHAIN", 14, 0, 70, 28, juce::Justification::centredLeft, true);

    const float hz = filterParameter->convertFrom0to1 (filterParameter->getValue());
    g.setColour (p.textDim);
    g.drawRoundedRectangle (filterBox.reduced (0.75f), 11.0f, 1.2f);
    g.setColour (on && hz >= 21.0f ? p.text : p.textDim);
    g.setFont (familyFont (11.5f, false));
    g.drawText (filterText (hz), filterBox, juce::Justification::centred, true);

    // A parameter left on is drawn unlit while no sidechain is available; its value is not
    // touched.
    if (on && isOn (*listenParameter))
    {
        g.setColour (p.accent);
        g.fillRoundedRectangle (listenBox, 11.0f);
        g.setColour (p.textOnAccent);
    }
    else
    {
        g.setColour (p.textDim);
        g.drawRoundedRectangle (listenBox.reduced (0.75f), 11.0f, 1.2f);
        g.setColour (on ? p.text : p.textDim);
    }
    g.drawText ("LISTEN", listenBox, juce::Justification::centred, true);
}

void SidechainControl::mouseDown (const juce::MouseEvent& e)
{
    // Rectangle::contains is half-open: a press on a box's right or bottom edge belongs to
    // what is beside it.
    const bool onListen = listenBox.contains (e.position), onFilter = filterBox.contains (e.position);

    if (asksForMenu (e))
    {
        showHostMenu (*this, onListen ? listenParameter : onFilter ? filterParameter : nullptr);
    }
    else if (onListen)
    {
        toggle (listenAttachment, *listenParameter);
    }
    else if (onFilter)
    {
        // The drag keeps its own normalised value from here on, and the gesture opened here stays
        // open until mouseUp sees `dragging`.
        dragging = true;
        dragLastY = e.position.y;
        dragValue = filterParameter->getValue();
        filterAttachment.beginGesture();
    }
}

void SidechainControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // In floating point, from the position itself: a scaled window moves by fractions of the
    // control's pixels.
    const float speed = e.mods.isShiftDown() ? fineFactor : 1.0f;
    // Up is positive: 12 pixels up add 12 / 120 = 0.1 of the range, or 0.01 with Shift. Clamping
    // at each move drops any overshoot, so turning back at an end takes effect at once.
    dragValue = juce::jlimit (0.0f, 1.0f, dragValue + (dragLastY - e.position.y) * speed / dragRangePixels);
    dragLastY = e.position.y;
    filterAttachment.setValueAsPartOfGesture (filterParameter->convertFrom0to1 (dragValue));
}

void SidechainControl::mouseUp (const juce::MouseEvent&)
{
    // Presses on LISTEN or for the menu opened no gesture here, so there is none to end.
    if (dragging)
        filterAttachment.endGesture();

    dragging = false;
}

void SidechainControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    // 20 Hz is a value that filterText shows as off.
    if (filterBox.contains (e.position) && ! asksForMenu (e))
        filterAttachment.setValueAsCompleteGesture (20.0f);
}

void SidechainControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Hosts may deliver one notch twice; a press in progress keeps the box to itself.
    if (! filterBox.contains (e.position) || dragging || e.eventTime == lastWheelTime)
        return;

    lastWheelTime = e.eventTime;
    // The axis that moved further counts, with the vertical one winning a tie, and a reversed
    // wheel is turned back round.
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    const float speed = e.mods.isShiftDown() ? fineFactor : 1.0f;
    const float now = filterParameter->convertFrom0to1 (filterParameter->getValue());
    // A delta of 0.5 moves 0.5 * 0.15 = 0.075 of the range, or 0.0075 with Shift.
    float hz = filterParameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, filterParameter->getValue() + amount * wheelProportion * speed));

    // Near 20 Hz the skewed range moves by less than the parameter's own step: a notch then
    // moves by one step, so every notch is seen.
    if (const float step = filterParameter->getNormalisableRange().interval; amount != 0.0f && std::abs (hz - now) < step)
        hz = now + (amount > 0.0f ? step : -step);

    const auto& range = filterParameter->getNormalisableRange();
    // Clamped again, because the single step above is added in Hz and can leave the range: a notch
    // down at its start would land one step below it.
    filterAttachment.setValueAsCompleteGesture (juce::jlimit (range.start, range.end, hz));
}
}
