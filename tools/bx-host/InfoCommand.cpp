// `bx-host info PLUGIN`: what a host sees of a plug-in.
#include "Commands.h"
#include "Failure.h"
#include "ParameterValues.h"
#include "PluginLoading.h"

#include <iostream>

namespace bxhost
{
namespace
{
    juce::String setName (const juce::AudioChannelSet& set)
    {
        if (set.isDisabled()) return "off";
        if (set == juce::AudioChannelSet::mono()) return "mono";
        if (set == juce::AudioChannelSet::stereo()) return "stereo";
        return set.getDescription();
    }

    void printBuses (juce::AudioPluginInstance& plugin, bool isInput)
    {
        const juce::AudioChannelSet candidates[] = {
            juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(),
            juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::quadraphonic(),
            juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point1()
        };

        for (int i = 0; i < plugin.getBusCount (isInput); ++i)
        {
            auto* bus = plugin.getBus (isInput, i);
            juce::StringArray takes;
            for (const auto& set : candidates)
                if ((i > 0 || ! set.isDisabled()) && bus->isLayoutSupported (set))   // a main bus off is no use
                    takes.add (setName (set));

            std::cout << "  " << (isInput ? "input " : "output ") << i << " \"" << bus->getName() << "\": "
                      << setName (bus->getDefaultLayout()) << (bus->isEnabledByDefault() ? "" : ", off by default")
                      << "; takes " << takes.joinIntoString (", ") << "\n";
        }
    }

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

    PluginLoader loader;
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

    const auto& params = plugin->getParameters();
    std::cout << "parameters (" << params.size() << "; --set takes the ID, the name, or a JUCE plug-in's own ID):\n"
              << "  " << pad ("ID", 12) << pad ("name", 22) << pad ("range", 28) << "default\n";

    for (auto* p : params)
    {
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (p);
        const auto id = hosted != nullptr ? hosted->getParameterID() : juce::String (p->getParameterIndex());
        const auto unit = p->getLabel().isNotEmpty() ? " " + p->getLabel() : juce::String();

        std::cout << "  " << pad (id, 12) << pad (p->getName (64), 22) << pad (describeRange (*p), 28)
                  << p->getText (p->getDefaultValue(), 64).trim() << unit << "\n";
    }

    return 0;
}
}
