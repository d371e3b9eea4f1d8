/*
 * Consumes command words from the front of one shared list and turns option values into checked
 * numbers. The number readers fetch text through valueOf, which removes it through take, then pass
 * it to parseNumber and test the range. Bad input ends in a UsageError.
 */
#include "Arguments.h"
#include "Failure.h"

#include <cmath>
#include <cstdlib>

namespace bxhost
{
juce::String Arguments::take()
{
    if (rest.isEmpty())
        throw UsageError ("missing argument");

    auto word = rest[0];
    rest.remove (0);
    return word;
}

juce::String Arguments::valueOf (const juce::String& option)
{
    // Only a double dash marks an option, so a negative value such as -3 passes.
    if (rest.isEmpty() || rest[0].startsWith ("--"))
        throw UsageError (option.toStdString() + " needs a value");

    return take();
}

int Arguments::intValueOf (const juce::String& option, int min, int max)
{
    const auto text = valueOf (option);
    const auto value = parseNumber (text);

    // Whole values in other notation pass: 3e2 becomes 300, while 2.5 fails the floor test.
    if (! value || *value != std::floor (*value) || *value < min || *value > max)
        throw UsageError (option.toStdString() + " takes a whole number from " + std::to_string (min) + " to "
                          + std::to_string (max) + ", not '" + text.toStdString() + "'");

    return (int) *value;
}

double Arguments::doubleValueOf (const juce::String& option, double min, double max)
{
    const auto text = valueOf (option);
    const auto value = parseNumber (text);

    if (! value || *value < min || *value > max)
        throw UsageError (option.toStdString() + " takes a number from " + juce::String (min).toStdString() + " to "
                          + juce::String (max).toStdString() + ", not '" + text.toStdString() + "'");

    return *value;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return std::nullopt;

    char* end = nullptr;
    const double value = std::strtod (trimmed.c_str(), &end);

    // Parsing must reach the end, so 12abc is refused, as is 1e999, which overflows to infinity.
    if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
}
