#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace bxhost
{
// One "--set ID=VALUE" from the command line.
struct Assignment
{
    juce::String key, value;
    static Assignment parse (const juce::String& text);   // UsageError unless "ID=VALUE"
};

// Finds a parameter by the ID the host sees (a number for VST3, a symbol for LV2), by the
// plug-in's own string ID when it was built with JUCE (its VST3 ID is a hash of that string),
// or by its name. Throws Failure for an unknown or ambiguous key.
juce::AudioProcessorParameter& findParameter (juce::AudioProcessor& plugin, const juce::String& key);

// The normalised value a host would send for VALUE: the parameter's own text for it (e.g.
// "Limit", "On", "-6.0"), or a plain number in the displayed unit, or the index of a choice.
// A number outside the range is clamped with a warning; text the parameter does not know is a
// Failure that lists what it accepts.
float normalisedValueFor (const juce::AudioProcessorParameter& p, const juce::String& value);

// Resolves every assignment first (so a bad one changes nothing), then sets them as a host does.
void applyAssignments (juce::AudioProcessor& plugin, const std::vector<Assignment>& assignments);

// The ID a host sees: a VST3 parameter number, an LV2 port symbol.
juce::String parameterId (const juce::AudioProcessorParameter& p);

// "0.0 .. 100.0 %" or "Compress | Limit": what `info` and the error messages show.
juce::String describeRange (const juce::AudioProcessorParameter& p);
}
