#include "Knob.h"
#include "HostMenu.h"

#include <utility>

namespace family
{
namespace
{
    // U+2212, the minus sign of printed values, as the parameters read it.
    juce::String withPlainMinus (const juce::String& text)
    {
        return text.replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-");
    }

    // Whether typed text reads as a number at all (a sign, U+2212 included, and a digit first);
    // the parameter's own conversion would read anything else as 0.
    bool readsAsNumber (const juce::String& text)
    {
        auto t = withPlainMinus (text).trim();
        if (t.startsWithChar ('+') || t.startsWithChar ('-'))
            t = t.substring (1).trimStart();
        if (t.startsWithChar ('.'))
            t = t.substring (1);
        return t.isNotEmpty() && juce::CharacterFunctions::isDigit (t[0]);
    }
}

Knob::Knob()
{
    setWantsKeyboardFocus (true);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    menuPress = asksForMenu (e);

    if (menuPress)
    {
        showHostMenu (*this, parameter);
        return;
    }

    juce::Slider::mouseDown (e);
    lastDrag = e.position;
    dragProportion = valueToProportionOfLength (getValue());
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (menuPress || ! dragging || ! isEnabled())
        return;

    // Each move counts from the last one, so pressing or releasing Shift mid-drag changes the
    // speed from where the knob is, without a jump. Right and up turn it up.
    const double moved = (double) (e.position.x - lastDrag.x) + (double) (lastDrag.y - e.position.y);
    const double speed = e.mods.isShiftDown() ? fineFactor : 1.0;
    lastDrag = e.position;
    dragProportion = juce::jlimit (0.0, 1.0, dragProportion + moved * speed / getMouseDragSensitivity());
    setValue (proportionOfLengthToValue (dragProportion), juce::sendNotificationSync);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (menuPress, false))
        return;

    juce::Slider::mouseUp (e);
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! asksForMenu (e))
        juce::Slider::mouseDoubleClick (e);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown() || ! isEnabled())
        return false;

    if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        setAsOneGesture (code == juce::KeyPress::homeKey ? getMinimum() : getMaximum());
        return true;
    }

    const int direction = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey ? 1
                        : code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey ? -1 : 0;
    if (direction == 0)
        return false;

    const double step = keyStep * (mods.isShiftDown() ? fineFactor : 1.0);
    const double from = getValue();
    double to = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (from) + direction * step));

    // A step finer than the parameter's own moves it by one of those instead, so every press
    // moves the knob until it reaches an end.
    if (const double interval = getInterval(); interval > 0.0 && std::abs (to - from) < interval)
        to = from + direction * interval;

    setAsOneGesture (juce::jlimit (getMinimum(), getMaximum(), to));
    return true;
}

void Knob::setAsOneGesture (double value)
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();

    setValue (value, juce::sendNotificationSync);

    if (parameter != nullptr)
        parameter->endChangeGesture();
}

double Knob::getValueFromText (const juce::String& text)
{
    // The value stays, so nothing reaches the host.
    return readsAsNumber (text) ? juce::Slider::getValueFromText (withPlainMinus (text)) : getValue();
}
}
