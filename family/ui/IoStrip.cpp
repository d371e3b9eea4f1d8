/*
 * Builds and runs the bar holding the gain knobs, the match toggle with its read-out, and bypass.
 * Attachments tie each control to a parameter in the host's state, while the raw parameter
 * pointers serve the right-click menu and the knobs' key gestures. Theme and match correction are
 * polled: a timer running eight times a second compares the host's theme with the look and
 * repaints the read-out, and painting fetches the current correction. The match controls take part
 * only if the host reports that it has match.
 */
#include "IoStrip.h"

#include "HostMenu.h"

#include "family/dsp/IoStage.h"

#include <cmath>

namespace family
{
namespace
{
    void noFocus (juce::Component& c)
    {
        // This overrides the focus request made in Knob's constructor; the second call keeps a
        // click from taking focus as well.
        c.setWantsKeyboardFocus (false);
        c.setMouseClickGrabsKeyboardFocus (false);
    }
}

IoStrip::IoStrip (IoHost& h) : host (h)
{
    bypassButton.setClickingTogglesState (true);
    noFocus (bypassButton);
    bypassButton.setTooltip ("Bypass: plays the sound as it came in, without this plug-in (it stays in time "
                             "with the other tracks). Your music software's own bypass button for this "
                             "plug-in does the same.");

    auto& state = host.ioState();
    inAttachment = std::make_unique<SliderAttachment> (state, "inGain", inKnob);
    outAttachment = std::make_unique<SliderAttachment> (state, host.ioOutputId(), outKnob);
    inKnob.parameter = state.getParameter ("inGain");
    outKnob.parameter = state.getParameter (host.ioOutputId());

    setLookAndFeel (&look);
    look.setDark (host.ioDark());

    for (auto* knob : { &inKnob, &outKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 16);
        knob->setTextValueSuffix (" dB");
        knob->setNumDecimalPlacesToDisplay (1);
        knob->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
        noFocus (*knob);
        addAndMakeVisible (*knob);
    }

    // The loop gave both knobs 0 dB as their reset value; the input knob goes back to its
    // parameter's default instead. That default is normalised to 0..1, so it is converted to the
    // knob's own units first.
    if (auto* inGain = state.getParameter ("inGain"))
        inKnob.setDoubleClickReturnValue (true, inGain->convertFrom0to1 (inGain->getDefaultValue()),
                                          juce::ModifierKeys::altModifier);

    inKnob.setTooltip ("Input gain: turns the sound up or down before this plug-in hears it. Double-click to "
                       "go back to where it starts.");
    outKnob.setTooltip ("Output gain: turns what comes out of this plug-in up or down. Double-click for 0 dB.");

    // Without match the button is neither attached nor made a child, and its toggle state stays
    // off.
    if (host.ioHasMatch())
    {
        matchButton.setClickingTogglesState (true);
        noFocus (matchButton);
        matchButton.setTooltip ("Gain match: keeps the output as loud as the sound that came in, so that when "
                                "you change settings you hear what they do to the sound and not just a change "
                                "in loudness. It makes up for In and for whatever the plug-in does. Out is "
                                "yours to trim on top.");
        addAndMakeVisible (matchButton);
        matchAttachment = std::make_unique<ButtonAttachment> (state, "gainMatch", matchButton);
        matchButton.parameter = state.getParameter ("gainMatch");
    }

    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<ButtonAttachment> (state, "bypass", bypassButton);
    bypassButton.parameter = state.getParameter ("bypass");

    // Installing the look sent its notice before the theme was set and the children were added, so
    // a second one goes out now.
    sendLookAndFeelChange();
    startTimer (125);
}

IoStrip::~IoStrip()
{
    // The look is a member and is destroyed before the Component base, which must not keep
    // pointing at it.
    setLookAndFeel (nullptr);
}

juce::String IoStrip::matchText (float db)
{
    // The sign is written separately and the number printed from its absolute value, so no ASCII
    // hyphen appears: -2.5 gives "−2.5 dB", and 0 gives "+0.0 dB".
    const auto sign = db >= 0.0f ? juce::String ("+") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    return sign + juce::String (std::abs (db), 1) + " dB";
}

void IoStrip::resized()
{
    const int w = getWidth(), h = getHeight();
    inKnob.setBounds (4, 6, 56, h - 18);
    outKnob.setBounds (w - 60, 6, 56, h - 18);

    // With match, the 258 px are 80 for the button, a gap of 8, 66 for the read-out, a gap of 20
    // and 84 for bypass. In a strip 600 px wide the group starts at 171.
    const int group = host.ioHasMatch() ? 258 : 84;
    const int x = (w - group) / 2, y = (h - 28) / 2;

    if (host.ioHasMatch())
    {
        matchButton.setBounds (x, y, 80, 28);
        matchReadout = { x + 88, y, 66, 28 };
        bypassButton.setBounds (x + 174, y, 84, 28);
    }
    else
    {
        bypassButton.setBounds (x, y, 84, 28);
    }
}

void IoStrip::paint (juce::Graphics& g)
{
    const auto& palette = look.palette;
    g.fillAll (palette.backgroundBottom);
    g.setColour (palette.textDim.withAlpha ((juce::uint8) 41));
    g.fillRect (0, 0, getWidth(), 1);

    if (host.ioHasMatch() && matchButton.getToggleState())
    {
        g.setColour (palette.text.withAlpha ((juce::uint8) 204));
        g.setFont (familyFont (12.0f, true));
        g.drawText (matchText (host.ioStage().matchDb.load()), matchReadout, juce::Justification::centredLeft, true);
    }
}

void IoStrip::timerCallback()
{
    // Only a difference triggers the look change, so an unchanged theme costs no full repaint.
    if (look.dark != host.ioDark())
    {
        look.setDark (host.ioDark());
        sendLookAndFeelChange();  // repaints
    }

    // The correction can move without any notice to the strip, so the read-out is repainted on
    // every tick while it shows.
    const bool shown = host.ioHasMatch() && matchButton.getToggleState();

    // Once more when it goes off, so the read-out clears at once.
    if (shown || readoutShown)
        repaint (matchReadout);

    readoutShown = shown;
}

// Reached from the base class's mouseDown in place of the normal press, so the toggle state stays
// as it was.
void ParameterToggle::rightPressed()
{
    showHostMenu (*this, parameter);
}

// Hovering changes only the outline, so an engaged pill looks the same under the mouse. The 1 px
// inset leaves room for the outer half of the 1.3 px stroke, and a radius of half the height makes
// the ends round.
void BypassToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& palette = familyPalette (*this);
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const float corner = r.getHeight() / 2.0f;

    if (getToggleState())
    {
        g.setColour (palette.alert);
        g.fillRoundedRectangle (r, corner);
    }
    else
    {
        g.setColour (highlighted ? palette.textDim : palette.line);
        g.drawRoundedRectangle (r, corner, 1.3f);
    }

    g.setColour (getToggleState() ? palette.textOnAccent : palette.text.withAlpha ((juce::uint8) 191));
    g.setFont (familyFont (13.0f, false));
    g.drawText ("Bypass", r, juce::Justification::centred, true);
}
}
