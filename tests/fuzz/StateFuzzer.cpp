// Fuzz target: any block handed to setStateInformation must leave every parameter finite and
// in range, and must never crash.
#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// Created once and never destroyed: a fuzzer process ends without tearing JUCE down.
TarnAudioProcessor& processor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new TarnAudioProcessor();
    juce::ignoreUnused (juce);
    return *instance;
}

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) std::min<std::size_t> (size, (std::size_t) std::numeric_limits<int>::max()));

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float plain = p.ioState().getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        check (std::isfinite (plain), "a parameter is not finite");
        check (plain >= range.start && plain <= range.end, "a parameter is out of range");
    }

    // Whatever was accepted saves and restores to the same block.
    juce::MemoryBlock saved, again;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (again);
    if (saved != again)
    {
        std::fprintf (stderr, "saved: %s\nagain: %s\n", (const char*) saved.getData() + 8, (const char*) again.getData() + 8);
        check (false, "a saved state does not restore to itself");
    }
    return 0;
}
