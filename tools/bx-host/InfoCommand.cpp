// `bx-host info PLUGIN`: what a host sees of a plug-in.
#include "Commands.h"
#include "Failure.h"
#include "ParameterValues.h"
#include "PluginLoading.h"

#include <algorithm>
#include <iostream>

namespace bxhost
{
namespace
{
    // Short names for the common layouts, JUCE's own description for the rest.
    juce::String setName (const juce::AudioChannelSet& set)
    {
        if (set.isDisabled()) return "off";
        if (set == juce::AudioChannelSet::mono()) return "mono";
        if (set == juce::AudioChannelSet::stereo()) return "stereo";
        return set.getDescription();
    }

    void printBuses (juce::AudioPluginInstance& plugin, bool isInput)
    {
        // Only these seven layouts are probed, so a bus may accept others that the printed list
        // does not show.
        const juce::AudioChannelSet candidates[] = {
            juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(),
            juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::quadraphonic(),
            juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point1()
        };

        for (int i = 0; i < plugin.getBusCount (isInput); ++i)
        {
            auto* bus = plugin.getBus (isInput, i);
            juce::StringArray takes;
            // A default outside the candidates would otherwise be missing from the list. It is
            // added without a support query, being the bus's own choice.
            if (std::find (std::begin (candidates), std::end (candidates), bus->getDefaultLayout()) == std::end (candidates))
                takes.add (setName (bus->getDefaultLayout()));   // e.g. an LV2 plug-in's discrete channels

            for (const auto& set : candidates)
                if ((i > 0 || ! set.isDisabled()) && bus->isLayoutSupported (set))   // a main bus off is no use
                    takes.add (setName (set));

            std::cout << "  " << (isInput ? "input " : "output ") << i << " \"" << bus->getName() << "\": "
                      << setName (bus->getDefaultLayout()) << (bus->isEnabledByDefault() ? "" : ", off by default")
                      << "; takes " << takes.joinIntoString (", ") << "\n";
        }
    }

    // Fills up to a column width with spaces on the right; text already that long still gets one
    // space, so columns do not run together.
    juce::String pad (const juce::String& s, int width)
    {
        return s.length() >= width ? s + " " : s + juce::String::repeatedString (" ", width - s.length());
    }
}

int runInfo (Arguments& args)
{
    const auto target = args.take();
    if (! args.empty())
        throw UsageError ("info takes one plug-in, not '" + args.peek().toStdString() + "'");

    // Declared before the plug-in, so it is destroyed after it.
    PluginLoader loader;
    // The latency line below names this rate in words, so the two must change together.
    auto plugin = loader.load (target, 48000.0, 512);
    const auto d = plugin->getPluginDescription();

    std::cout << d.name << "\n"
              << "  vendor:   " << d.manufacturerName << "\n"
              << "  version:  " << d.version << "\n"
              << "  format:   " << d.pluginFormatName << " (" << d.fileOrIdentifier << ")\n"
              << "  category: " << d.category << (d.isInstrument ? ", instrument" : ", effect") << "\n"
              << "  latency:  " << plugin->getLatencySamples() << " samples at 48 kHz; tail "
              << plugin->getTailLengthSeconds() << " s\n"
              << "buses:\n";

    printBuses (*plugin, true);
    printBuses (*plugin, false);

    struct Row { juce::String id, name, range, value; };
    // The heading is the first row, so it takes part in the width calculation and is printed by
    // the same loop; the parameter count subtracts it again.
    std::vector<Row> rows { { "ID", "name", "range", "default" } };

    for (auto* p : plugin->getParameters())
    {
        // The leading space belongs to the unit, so a parameter without a label gets no trailing
        // blank after its default.
        const auto unit = p->getLabel().isNotEmpty() ? " " + p->getLabel() : juce::String();
        rows.push_back ({ parameterId (*p), p->getName (64), describeRange (*p),
                          p->getText (p->getDefaultValue(), 64).trim() + unit });
    }

    // Each column is as wide as its longest entry plus two: with a longest ID of 9 characters,
    // every name starts 11 characters after its ID does. The value comes last and needs no width.
    int widths[3] = {};
    for (const auto& r : rows)
    {
        widths[0] = std::max (widths[0], r.id.length() + 2);
        widths[1] = std::max (widths[1], r.name.length() + 2);
        widths[2] = std::max (widths[2], r.range.length() + 2);
    }

    std::cout << "parameters (" << rows.size() - 1 << "; --set takes the ID, the name, or a JUCE plug-in's own ID):\n";
    for (const auto& r : rows)
        std::cout << "  " << pad (r.id, widths[0]) << pad (r.name, widths[1]) << pad (r.range, widths[2]) << r.value << "\n";

    return 0;
}
}
