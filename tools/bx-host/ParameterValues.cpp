#include "ParameterValues.h"
#include "Arguments.h"
#include "Failure.h"

#include <cmath>

namespace bxhost
{
namespace
{
    // Discrete parameters with at most this many steps are listed value by value.
    constexpr int maxListedSteps = 64;

    std::string quoted (const juce::String& s) { return "'" + s.toStdString() + "'"; }

    juce::String nameOf (const juce::AudioProcessorParameter& p) { return p.getName (256); }

    bool listsItsValues (const juce::AudioProcessorParameter& p)
    {
        return p.isDiscrete() && p.getNumSteps() >= 2 && p.getNumSteps() <= maxListedSteps;
    }

    float stepValue (const juce::AudioProcessorParameter& p, int index)
    {
        return (float) index / (float) (p.getNumSteps() - 1);
    }

    // The number in a displayed value such as "-6.0" or "120 Hz"; nothing when it has none.
    std::optional<double> displayedNumber (const juce::String& text)
    {
        const auto t = text.trim();
        const auto numberPart = t.initialSectionContainingOnly ("+-0123456789.eE");
        return parseNumber (numberPart);
    }

    // "6", "6dB" and "6 dB" for a parameter whose unit is dB.
    std::optional<double> requestedNumber (const juce::String& value, const juce::String& unit)
    {
        auto t = value.trim();
        if (unit.isNotEmpty() && t.endsWithIgnoreCase (unit))
            t = t.dropLastCharacters (unit.length()).trim();
        return parseNumber (t);
    }

    // For parameters whose display is a number: the normalised value whose text shows `target`,
    // found by bisection on the display (assumes it rises or falls steadily with the value).
    float searchDisplay (const juce::AudioProcessorParameter& p, double target)
    {
        const double atZero = displayedNumber (p.getText (0.0f, 64)).value_or (0.0);
        const double atOne = displayedNumber (p.getText (1.0f, 64)).value_or (1.0);
        const bool rising = atOne >= atZero;
        float lo = 0.0f, hi = 1.0f;

        for (int i = 0; i < 40; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            const double shown = displayedNumber (p.getText (mid, 64)).value_or (target);
            if ((shown < target) == rising)
                lo = mid;
            else
                hi = mid;
        }

        return 0.5f * (lo + hi);
    }

    float valueForNumber (const juce::AudioProcessorParameter& p, const juce::String& value, double x)
    {
        const auto lowText = p.getText (0.0f, 64), highText = p.getText (1.0f, 64);
        const auto low = displayedNumber (lowText), high = displayedNumber (highText);

        if ((! low || ! high) && ! listsItsValues (p))
        {
            // A display with words at an end ("-inf"): only the plug-in can read the number.
            const float v = p.getValueForText (value);
            const auto shown = displayedNumber (p.getText (v, 64));
            if (std::isfinite (v) && shown && std::abs (*shown - x) <= 0.01 * std::abs (x) + 1e-3)
                return juce::jlimit (0.0f, 1.0f, v);

            throw Failure (quoted (value) + " is not a value of " + quoted (nameOf (p)) + " (accepted: "
                           + describeRange (p).toStdString() + ")");
        }

        if (! low || ! high)
        {
            // A choice shown as words: a number is the index of the choice, as a plain value.
            if (x != std::floor (x))
                throw Failure (quoted (value) + " is not a value of " + quoted (nameOf (p)) + " (accepted: "
                               + describeRange (p).toStdString() + ")");

            const int last = p.getNumSteps() - 1;
            const int index = (int) juce::jlimit (0.0, (double) last, x);
            if (index != x)
                warn (nameOf (p).toStdString() + ": " + value.toStdString() + " is outside 0 .. " + std::to_string (last)
                      + "; clamped to " + p.getText (stepValue (p, index), 64).toStdString());
            return stepValue (p, index);
        }

        const double lowest = std::min (*low, *high), highest = std::max (*low, *high);
        const double clamped = juce::jlimit (lowest, highest, x);

        if (clamped != x)
            warn (nameOf (p).toStdString() + ": " + value.toStdString() + " is outside " + describeRange (p).toStdString()
                  + "; clamped to " + juce::String (clamped).toStdString());

        // The plug-in's own reading of the number is what a host uses; a plug-in that cannot read
        // numbers back is found by the inverse of its display instead.
        const float v = juce::jlimit (0.0f, 1.0f, p.getValueForText (juce::String (clamped)));
        const auto shown = displayedNumber (p.getText (v, 64));
        const double tolerance = 0.01 * (highest - lowest);

        if (shown && std::abs (*shown - clamped) <= tolerance)
            return v;

        return searchDisplay (p, clamped);
    }
}

juce::String parameterId (const juce::AudioProcessorParameter& p)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&p))
    {
        // JUCE's LV2 hosting prefixes port symbols with "sym:"; the symbol is what LV2 knows.
        const auto id = hosted->getParameterID();
        return id.startsWith ("sym:") ? id.substring (4) : id;
    }
    return juce::String (p.getParameterIndex());
}

Assignment Assignment::parse (const juce::String& text)
{
    const int eq = text.indexOfChar ('=');
    if (eq <= 0)
        throw UsageError ("--set takes ID=VALUE, not " + quoted (text));
    return { text.substring (0, eq).trim(), text.substring (eq + 1).trim() };
}

juce::AudioProcessorParameter& findParameter (juce::AudioProcessor& plugin, const juce::String& key)
{
    const auto& params = plugin.getParameters();

    for (auto* p : params)
        if (parameterId (*p) == key)
            return *p;

    // JUCE plug-ins publish their string IDs to VST3 as hashes (with and without the top bit,
    // depending on a build option).
    for (auto* p : params)
        for (bool clearTopBit : { true, false })
            if (parameterId (*p) == juce::String (juce::VST3ClientExtensions::convertJuceParameterId (key, clearTopBit)))
                return *p;

    // To LV2 they are parameters whose URI is the plug-in's URI, a colon and the string ID
    // (JUCE's hosting shows them with the prefix "des:").
    if (! key.containsChar (':'))
        for (auto* p : params)
            if (const auto id = parameterId (*p); id.startsWith ("des:") && id.endsWith (":" + key))
                return *p;

    juce::Array<juce::AudioProcessorParameter*> byName;
    for (auto* p : params)
        if (nameOf (*p).equalsIgnoreCase (key))
            byName.add (p);

    if (byName.size() == 1)
        return *byName[0];

    if (byName.size() > 1)
        throw Failure ("parameter name " + quoted (key) + " is ambiguous; use its ID (see bx-host info)");

    throw Failure ("unknown parameter " + quoted (key) + " (bx-host info PLUGIN lists the parameters)");
}

float normalisedValueFor (const juce::AudioProcessorParameter& p, const juce::String& value)
{
    const auto text = value.trim();
    if (text.isEmpty())
        throw Failure ("no value given for " + quoted (nameOf (p)));

    // The parameter's own words for its values ("Limit", "On").
    if (listsItsValues (p))
        for (int i = 0; i < p.getNumSteps(); ++i)
            if (p.getText (stepValue (p, i), 64).trim().equalsIgnoreCase (text))
                return stepValue (p, i);

    if (p.isBoolean())
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
            return 1.0f;
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false") || text.equalsIgnoreCase ("no"))
            return 0.0f;
    }

    if (const auto x = requestedNumber (text, p.getLabel()))
        return valueForNumber (p, text, *x);

    // Any other text the plug-in itself reads back to the same words.
    const float v = p.getValueForText (text);
    if (std::isfinite (v) && p.getText (v, 64).trim().equalsIgnoreCase (text))
        return juce::jlimit (0.0f, 1.0f, v);

    throw Failure (quoted (text) + " is not a value of " + quoted (nameOf (p)) + " (accepted: "
                   + describeRange (p).toStdString() + ")");
}

void applyAssignments (juce::AudioProcessor& plugin, const std::vector<Assignment>& assignments)
{
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> resolved;

    for (const auto& a : assignments)
    {
        auto& p = findParameter (plugin, a.key);
        resolved.emplace_back (&p, normalisedValueFor (p, a.value));
    }

    for (auto [p, v] : resolved)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (v);
        p->endChangeGesture();
    }
}

juce::String describeRange (const juce::AudioProcessorParameter& p)
{
    if (listsItsValues (p) && ! (displayedNumber (p.getText (0.0f, 64)) && displayedNumber (p.getText (1.0f, 64))))
    {
        juce::StringArray words;
        for (int i = 0; i < p.getNumSteps(); ++i)
            words.add (p.getText (stepValue (p, i), 64).trim());
        return words.joinIntoString (" | ");
    }

    auto range = p.getText (0.0f, 64).trim() + " .. " + p.getText (1.0f, 64).trim();
    if (p.getLabel().isNotEmpty())
        range << " " << p.getLabel();
    return range;
}
}
