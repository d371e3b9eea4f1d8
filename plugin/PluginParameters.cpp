/*
 * Builds the parameter layout that the processor's constructor hands to its state tree. The ids
 * tie the code together: the constructor looks up its value pointers by them, and a loaded state
 * is matched to parameters by them, so a renamed id would lose its saved value. The ranges and
 * defaults also decide how a loaded value is repaired when it is out of range or not a number.
 */
#include "PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout TarnAudioProcessor::createLayout()
{
    using Range = juce::NormalisableRange<float>;

    auto percent = juce::AudioParameterFloatAttributes().withLabel ("%");
    auto decibels = juce::AudioParameterFloatAttributes().withLabel ("dB");
    auto hertz = juce::AudioParameterFloatAttributes().withLabel ("Hz");

    // ln 0.5 / ln ((120 - 20) / (1000 - 20)): puts 120 Hz at the middle of the travel.
    constexpr float scFilterSkew = 0.30369460f;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The default 28 is repeated as the fallback in processMain, as are those of mode, emphasis,
    // colour, mix and inGain; change both together.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "peak", 1 }, "Peak Reduction",
                                                             Range (0.0f, 100.0f, 0.1f), 28.0f));
    // The raw value is the index, 0 for Compress and 1 for Limit, so reordering the names would
    // change what saved states mean.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                              juce::StringArray { "Compress", "Limit" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "emphasis", 1 }, "Emphasis",
                                                             Range (0.0f, 100.0f, 1.0f), 0.0f, percent));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "colour", 1 }, "Color",
                                                             Range (0.0f, 100.0f, 1.0f), 25.0f, percent));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                             Range (0.0f, 100.0f, 1.0f), 100.0f, percent));
    // The raw value stays in decibels; the processor gives it both to its input/output stage and
    // to the gain for the sidechain.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "inGain", 1 }, "Input Gain",
                                                             Range (-24.0f, 24.0f, 0.1f), 0.0f, decibels));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "outGain", 1 }, "Output Gain",
                                                             Range (-24.0f, 24.0f, 0.1f), 0.0f, decibels));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "gainMatch", 1 }, "Gain Match", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "scFilter", 1 }, "Sidechain Filter",
                                                             Range (20.0f, 1000.0f, 1.0f, scFilterSkew), 20.0f, hertz));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "scListen", 1 }, "Sidechain Listen", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "delta", 1 }, "Delta", false));
    return layout;
}
