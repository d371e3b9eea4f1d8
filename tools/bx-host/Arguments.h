#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace bxhost
{
// The words after the command, read front to back. Options are "--name value"; every option a
// command does not take is reported, so a typo never goes unnoticed.
class Arguments
{
public:
    explicit Arguments (juce::StringArray words) : rest (std::move (words)) {}

    bool empty() const                       { return rest.isEmpty(); }
    bool nextIsOption() const                { return ! empty() && rest[0].startsWith ("--"); }
    juce::String peek() const                { return rest[0]; }
    juce::String take();                     // the next word; a UsageError when none is left
    juce::String valueOf (const juce::String& option);   // the word after an option just taken

    // Number options with their allowed range; out of range is a UsageError.
    int intValueOf (const juce::String& option, int min, int max);
    double doubleValueOf (const juce::String& option, double min, double max);

private:
    juce::StringArray rest;
};

// Parses a whole decimal number ("12", "-3.5e2"); nothing else on the line is allowed.
std::optional<double> parseNumber (const juce::String& text);
}
